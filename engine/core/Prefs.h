// Key-value preferences (int, float, string) in prefs.json in the data folder. Every change is
// kept in memory; Save() writes the whole file atomically (temporary file, then rename). A file
// that can't be read is moved aside before anything replaces it; when even that fails it is left
// alone, and Save() refuses to write over it.
#pragma once

#include <string>

namespace Engine
{
class Prefs
{
public:
    static int GetInt(const std::string& key, int fallback = 0);
    static float GetFloat(const std::string& key, float fallback = 0.0f);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // False (and an error naming the file) when the file could not be written.
    static bool Save();
    // Forgets the in-memory copy; the next read loads the file again (tests, data-dir changes).
    static void Unload();
};
} // namespace Engine
