// `run --scene N`: the UI test scene runs headless without errors; a scene the index lacks is a
// failed start, and a negative index a command-line error.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct SceneRun
{
    int code;
    std::string out;
};

SceneRun RunScene(const std::string& args)
{
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("tollbrook_scene_" + std::to_string(::getpid()))).string();
    const std::string cmd = std::string("env -u DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
                            TOLLBROOK_BINARY_DIR + "/tollbrook " + args + " --data-dir " + dataDir + " 2>&1";
    SceneRun r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::remove_all(dataDir);
    return r;
}
} // namespace

TEST(RunSceneOption, UITestSceneRunsWithoutErrors)
{
    const SceneRun r = RunScene("run --frames 90 --scene 2");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\"scene\":2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"errors\":0"), std::string::npos) << r.out;
}

TEST(RunSceneOption, MissingOrNegativeSceneIsRefused)
{
    const SceneRun missing = RunScene("run --frames 5 --scene 99");
    EXPECT_EQ(missing.code, 1) << missing.out;
    EXPECT_NE(missing.out.find("can't load scene 99"), std::string::npos) << missing.out;
    const SceneRun negative = RunScene("run --frames 5 --scene -1");
    EXPECT_EQ(negative.code, 2) << negative.out;
    EXPECT_NE(negative.out.find("--scene"), std::string::npos) << negative.out;
}
