/*
 * Serves preferences from one in-memory JSON object that mirrors the file. Each public call except
 * Unload first goes through EnsureLoaded, which reads the file once; changes then stay in memory
 * until Save. A file that fails to load is renamed out of the way and the run starts with empty
 * values. If the rename fails too, s_leftAlone blocks Save until Unload resets it.
 */
#include "engine/core/Prefs.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine
{
namespace
{
nlohmann::json s_values = nlohmann::json::object();
bool s_loaded = false;

std::string FilePath()
{
    return Application::DataDir() + "/prefs.json";
}

// True once the file could neither be read nor moved aside: it is left alone, and this run
// writes no preferences over it.
bool s_leftAlone = false;

// Moves an unreadable file to "<path>.damaged-<ticks>[-n]", never over an earlier one. "" and
// `error` when the move failed.
std::string MoveAside(const std::string& path, std::string& error)
{
    const std::string base = path + ".damaged-" + std::to_string(Time::WallClockUtcTicks());
    for (int attempt = 1; attempt < 1000; ++attempt)
    {
        // Names run base, base-2, base-3 and so on up to base-999.
        const std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        struct stat st
        {
        };
        // rename would silently replace an existing target, so a taken name is skipped; lstat also
        // counts a dangling symlink as taken.
        if (::lstat(target.c_str(), &st) == 0) continue;
        if (::rename(path.c_str(), target.c_str()) != 0)
        {
            error = std::strerror(errno);
            return {};
        }
        return target;
    }
    error = "too many damaged files beside it";
    return {};
}

// "" when the file read and parsed into `out`; otherwise why not.
std::string ReadValues(const std::string& path, nlohmann::json& out)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) return std::string("can't open it: ") + std::strerror(errno);
    // Checked before opening, since opening a FIFO with no writer would block.
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // Cleared so that a failed open can't report the reason of some earlier error.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::string("can't open it: ") + (errno ? std::strerror(errno) : "unknown error");
    try
    {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return "read error";
        nlohmann::json j = nlohmann::json::parse(text);
        if (!j.is_object()) return "not a JSON object";
        // Assigned only after every check has passed, so a failure leaves `out` as it was.
        out = std::move(j);
        return {};
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
}

void EnsureLoaded()
{
    if (s_loaded) return;
    // Set before the read, so a failed load is handled and logged once, not on every access.
    s_loaded = true;
    s_leftAlone = false;
    s_values = nlohmann::json::object();
    const std::string path = FilePath();
    struct stat st
    {
    };
    // lstat doesn't follow links: a dangling symlink is not taken for a new install but goes on to
    // the unreadable path.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return; // no file yet: a new install
    const std::string why = ReadValues(path, s_values);
    if (why.empty()) return;
    // Keep the unreadable file for inspection, out of the way of the next save; if it can't be
    // moved, leave it alone and save nothing over it.
    s_values = nlohmann::json::object();
    std::string error;
    const std::string aside = MoveAside(path, error);
    if (!aside.empty())
    {
        Log::Warning("Preferences file {0} is unreadable ({1}); moved to {2}", path, why, aside);
        return;
    }
    s_leftAlone = true;
    Log::Error("Preferences file {0} is unreadable ({1}) and can't be moved aside ({2}); it is left "
               "alone and preferences are not saved this run",
               path, why, error);
}
} // namespace

int Prefs::GetInt(const std::string& key, int fallback)
{
    EnsureLoaded();
    auto it = s_values.find(key);
    // A value of another type counts as absent: a stored 1.5 or "3" gives the fallback, with no
    // conversion.
    return it != s_values.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback)
{
    EnsureLoaded();
    auto it = s_values.find(key);
    // Accepts integers too, so a value stored with SetInt reads back as a float.
    return it != s_values.end() && it->is_number() ? it->get<float>() : fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback)
{
    EnsureLoaded();
    auto it = s_values.find(key);
    return it != s_values.end() && it->is_string() ? it->get<std::string>() : fallback;
}

void Prefs::SetInt(const std::string& key, int value)
{
    EnsureLoaded();
    s_values[key] = value;
}

void Prefs::SetFloat(const std::string& key, float value)
{
    EnsureLoaded();
    s_values[key] = value;
}

void Prefs::SetString(const std::string& key, const std::string& value)
{
    EnsureLoaded();
    s_values[key] = value;
}

bool Prefs::HasKey(const std::string& key)
{
    EnsureLoaded();
    return s_values.contains(key);
}

void Prefs::DeleteKey(const std::string& key)
{
    EnsureLoaded();
    s_values.erase(key);
}

void Prefs::DeleteAll()
{
    EnsureLoaded();
    // Clears memory only; the file keeps its old content until Save.
    s_values = nlohmann::json::object();
}

bool Prefs::Save()
{
    // Load before anything is written: otherwise a Save as the first call would replace the
    // existing file with an empty object, and s_leftAlone would not be known yet.
    EnsureLoaded();
    const std::string path = FilePath();
    if (s_leftAlone)
    {
        Log::Error("Not saving the preferences: {0} is unreadable and left alone", path);
        return false;
    }
    const std::string tmp = path + ".tmp";
    const std::string text = s_values.dump(2);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    // A short write counts as failure, so a truncated file is never renamed into place.
    if (ok) ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Flushed before the rename, so that after a crash the final name doesn't point at data that
    // never reached the disk.
    if (ok) ok = ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        Log::Error("Can't write the preferences file {0}", path);
        // The previous preferences file is still intact here, since only a successful rename
        // replaces it; just the temporary file has to go.
        std::remove(tmp.c_str());
    }
    return ok;
}

void Prefs::Unload()
{
    // Unsaved changes are dropped with the copy; call Save first to keep them.
    s_loaded = false;
    s_leftAlone = false;
    s_values = nlohmann::json::object();
}
} // namespace Engine
