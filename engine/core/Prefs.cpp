#include "engine/core/Prefs.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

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

void EnsureLoaded()
{
    if (s_loaded) return;
    s_loaded = true;
    s_values = nlohmann::json::object();
    const std::string path = FilePath();
    std::ifstream in(path);
    if (!in) return; // no file yet: a new install
    try
    {
        nlohmann::json j = nlohmann::json::parse(in);
        if (!j.is_object()) throw std::runtime_error("not an object");
        s_values = std::move(j);
    }
    catch (const std::exception& e)
    {
        // Keep the damaged file for inspection instead of overwriting it on the next save.
        const std::string aside = path + ".damaged-" + std::to_string(Time::WallClockUtcTicks());
        std::error_code ec;
        fs::rename(path, aside, ec);
        Log::Warning("Preferences file {0} is unreadable ({1}); moved to {2}", path, e.what(), aside);
    }
}
} // namespace

int Prefs::GetInt(const std::string& key, int fallback)
{
    EnsureLoaded();
    auto it = s_values.find(key);
    return it != s_values.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback)
{
    EnsureLoaded();
    auto it = s_values.find(key);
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
    s_values = nlohmann::json::object();
}

bool Prefs::Save()
{
    EnsureLoaded();
    const std::string path = FilePath();
    const std::string tmp = path + ".tmp";
    const std::string text = s_values.dump(2);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    if (ok) ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (ok) ok = ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        Log::Error("Can't write the preferences file {0}", path);
        std::remove(tmp.c_str());
    }
    return ok;
}

void Prefs::Unload()
{
    s_loaded = false;
    s_values = nlohmann::json::object();
}
} // namespace Engine
