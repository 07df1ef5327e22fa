// Runs the built tollbrook binary as a user would (no display, dummy audio, a scratch data
// folder) and collects its exit code and everything it printed.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport
{
struct ProgramResult
{
    int code;
    std::string out; // stdout and stderr together
};

// With `dataDir` given, the run uses that folder and leaves it (a test that runs twice on one
// save removes it itself); else a scratch folder that goes with the run.
inline ProgramResult RunTollbrook(const std::string& args, const std::string& keptDataDir = {})
{
    const std::string dataDir =
        !keptDataDir.empty()
            ? keptDataDir
            : (std::filesystem::temp_directory_path() / ("tollbrook_cli_" + std::to_string(::getpid())))
                  .string();
    const std::string cmd = std::string("env -u DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                            TOLLBROOK_BINARY_DIR + "/tollbrook " + args + " --data-dir " + dataDir + " 2>&1";
    ProgramResult r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p))
        r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (keptDataDir.empty()) std::filesystem::remove_all(dataDir);
    return r;
}

// A fresh folder for one test's files, named with the process id, removed when it goes.
struct ScratchDir
{
    explicit ScratchDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// Replaces the save file of `dataDir` by the save given as `save dump` JSON text (through `save write`).
inline ProgramResult WriteSaveJson(const std::string& text, const std::string& dataDir)
{
    const std::string json = dataDir + "/edited.json";
    FILE* f = std::fopen(json.c_str(), "w");
    if (!f) return {-1, "cannot write " + json};
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return RunTollbrook("save write " + json + " " + dataDir + "/Tollbrook.dat", dataDir);
}
} // namespace TestSupport
