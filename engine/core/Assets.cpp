/*
 * Turns asset paths into files below one root folder, reads them whole, caches loaded assets and
 * checks a folder for problems. ReadJson builds on ReadText and that on ReadBytes, so the path
 * rules of Resolve and the size limit hold for all three. The root, cache, validators and required
 * files are shared by the whole process; the latter two must be registered before a check runs.
 * Both checks switch the root to the folder under test and back, which empties the cache each
 * time.
 */
#include "engine/core/Assets.h"

#include "engine/core/Fields.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Engine
{
namespace
{
std::string s_root;

std::string ExecutableDir()
{
    char buf[4096];
    // readlink writes no terminating zero, so one byte of the buffer is held back for it. When the
    // link can't be read, the current folder stands in.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return fs::path(buf).parent_path().string();
}

// One file can be loaded as more than one type, so the type is part of the key; without it a
// second load could get a pointer to the wrong type.
struct CacheKey
{
    std::string path;
    std::string type;
    bool operator<(const CacheKey& o) const { return path != o.path ? path < o.path : type < o.type; }
};
std::map<CacheKey, std::shared_ptr<void>>& Cache()
{
    static std::map<CacheKey, std::shared_ptr<void>> cache;
    return cache;
}

std::vector<std::pair<std::string, Assets::Validator>>& Validators()
{
    static std::vector<std::pair<std::string, Assets::Validator>> v;
    return v;
}
} // namespace

const std::string& Assets::Root()
{
    // The environment is read only while no root is set, so later changes to it have no effect. A
    // variable that is set but empty counts as unset.
    if (s_root.empty())
    {
        if (const char* env = std::getenv("TOLLBROOK_ASSETS_DIR"); env && *env)
            s_root = env;
        else
            s_root = ExecutableDir() + "/assets";
    }
    return s_root;
}

void Assets::SetRoot(const std::string& root)
{
    s_root = root;
    // Cache keys hold relative paths, which mean other files under a new root.
    ClearCache();
}

std::string Assets::Resolve(const std::string& assetPath, std::string& error)
{
    if (assetPath.empty())
    {
        error = "empty asset path";
        return {};
    }
    const fs::path p(assetPath);
    if (p.is_absolute())
    {
        error = "asset path must be relative to the assets folder: " + assetPath;
        return {};
    }
    // Compared part by part: "a/../b.json" is refused although it stays inside, while "a..b.json"
    // is an ordinary name.
    for (const auto& part : p)
        if (part == "..")
        {
            error = "asset path must not leave the assets folder: " + assetPath;
            return {};
        }
    return (fs::path(Root()) / p).string();
}

bool Assets::Exists(const std::string& assetPath)
{
    std::string error;
    const std::string full = Resolve(assetPath, error);
    return !full.empty() && fs::is_regular_file(full);
}

bool Assets::ReadBytes(const std::string& assetPath, std::vector<unsigned char>& out, std::string& error)
{
    const std::string full = Resolve(assetPath, error);
    if (full.empty()) return false;
    std::error_code ec;
    const fs::file_status status = fs::status(full, ec);
    if (!fs::exists(status))
    {
        error = "missing asset: " + assetPath;
        return false;
    }
    if (!fs::is_regular_file(status))
    {
        error = assetPath + ": not a file";
        return false;
    }
    // file_size returns the largest uintmax_t on failure, so ec is tested first both here and in
    // the message; otherwise an unreadable size would be reported as a huge file. A file of
    // exactly the limit passes.
    const std::uintmax_t size = fs::file_size(full, ec);
    if (ec || size > MAX_ASSET_BYTES)
    {
        error = ec ? assetPath + ": can't read it (" + ec.message() + ")"
                   : assetPath + ": too large (" + std::to_string(size) + " bytes; an asset holds at most " +
                         std::to_string(MAX_ASSET_BYTES >> 20) + " MB)";
        return false;
    }
    std::ifstream in(full, std::ios::binary);
    if (!in)
    {
        error = assetPath + ": can't read it";
        return false;
    }
    out.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    // The size was taken before the file was opened, so a file cut short in between gives fewer
    // bytes. out has already been resized by then; its contents count only when true is returned.
    if (in.gcount() != static_cast<std::streamsize>(size))
    {
        error = assetPath + ": can't read it (it changed while being read)";
        return false;
    }
    return true;
}

bool Assets::ReadText(const std::string& assetPath, std::string& out, std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!ReadBytes(assetPath, bytes, error)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool Assets::ReadJson(const std::string& assetPath, nlohmann::json& out, std::string& error)
{
    std::string text;
    if (!ReadText(assetPath, text, error)) return false;
    try
    {
        out = nlohmann::json::parse(text);
        return true;
    }
    catch (const nlohmann::json::parse_error& e)
    {
        // Turn the byte offset into line and column for the message.
        size_t line = 1, col = 1;
        // Walks the characters before the failing one: for an opening brace, a newline, two spaces
        // and an x with e.byte 5, four are walked and the result is 2:3.
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) // e.byte is 1-based
        {
            if (text[i] == '\n')
            {
                ++line;
                col = 1;
            }
            else
                ++col;
        }
        error = assetPath + ":" + std::to_string(line) + ":" + std::to_string(col) + ": malformed JSON";
        return false;
    }
}

void Assets::ClearCache()
{
    Cache().clear();
}

// A failed load isn't cached, so the next call tries again. A loader can load further assets
// through this function: no iterator is held across the call and the entry is added only
// afterwards.
std::shared_ptr<void> LoadCachedAsset(const std::string& path, const char* typeKey,
                                      std::shared_ptr<void> (*loader)(const std::string&, std::string&),
                                      std::string& error)
{
    const CacheKey key{path, typeKey};
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_ptr<void> asset = loader(path, error);
    if (!asset)
    {
        if (error.empty()) error = "can't load asset " + path;
        return nullptr;
    }
    cache[key] = asset;
    return asset;
}

const char* EnumName(std::span<const EnumEntry> entries, int value)
{
    for (const auto& e : entries)
        if (e.value == value) return e.name;
    return nullptr;
}

void Assets::RegisterValidator(const std::string& folderPrefix, Validator validator)
{
    for (auto& [prefix, v] : Validators())
        if (prefix == folderPrefix)
        {
            // A second registration replaces the first, so no two entries share a prefix and
            // CheckAll has no ties to settle.
            v = std::move(validator);
            return;
        }
    Validators().emplace_back(folderPrefix, std::move(validator));
}

namespace
{
std::vector<std::pair<std::string, std::string>>& RequiredAssets()
{
    static std::vector<std::pair<std::string, std::string>> required;
    return required;
}
} // namespace

void Assets::RequireAsset(const std::string& assetPath, const std::string& purpose)
{
    for (const auto& [path, why] : RequiredAssets())
        if (path == assetPath) return;
    RequiredAssets().emplace_back(assetPath, purpose);
}

std::vector<std::string> Assets::SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) // an empty text is one (empty) line, so a failure is never lost
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> Assets::CheckRequired(const std::string& root)
{
    // A copy, since SetRoot overwrites s_root. Taken from the variable and not from Root(), so a
    // root not yet chosen stays unchosen afterwards.
    const std::string savedRoot = s_root;
    SetRoot(root);
    std::vector<std::string> problems;
    std::error_code ec;
    if (fs::is_directory(root, ec))
        for (const auto& [path, purpose] : RequiredAssets())
            if (!Exists(path))
                problems.push_back(path + ": missing (" + purpose + "; the game can't start without it)");
    SetRoot(savedRoot);
    return problems;
}

std::vector<std::string> Assets::CheckAll(const std::string& root)
{
    const std::string savedRoot = s_root;
    SetRoot(root);
    std::vector<std::string> problems;
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
    {
        problems.push_back(root + ": not a folder");
        SetRoot(savedRoot);
        return problems;
    }
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), root).generic_string());
    // Directory order is unspecified; sorting keeps the order of the report steady between runs.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
    {
        const Validator* chosen = nullptr;
        size_t best = 0;
        // The longest matching prefix wins: with "a/" and "a/b/" registered, "a/b/c.json" goes to
        // the second. Using >= rather than > lets an empty prefix match too, as a fallback.
        for (auto& [prefix, v] : Validators())
            if (file.rfind(prefix, 0) == 0 && prefix.size() >= best)
            {
                chosen = &v;
                best = prefix.size();
            }
        if (chosen)
        {
            // Values clamped at load are problems here: the file should say what it means.
            std::vector<std::string> clamped;
            JsonFieldReader::CollectRangeProblems(&clamped);
            std::vector<std::string> found = (*chosen)(file);
            // Collection ends before clamped goes out of scope, as the reader was given a pointer
            // to it.
            JsonFieldReader::CollectRangeProblems(nullptr);
            for (auto& p : found)
                problems.push_back(p);
            for (auto& p : clamped)
                problems.push_back(p);
        }
        else if (fs::path(file).extension() == ".json")
        {
            nlohmann::json j;
            std::string error;
            if (!ReadJson(file, j, error)) problems.push_back(error);
        }
    }
    SetRoot(savedRoot);
    return problems;
}
} // namespace Engine
