// The assets folder and reading files from it. Asset paths are relative to the folder
// ("templates/Tree.json"); paths that would leave it are refused.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Engine
{
class Assets
{
public:
    // $TOLLBROOK_ASSETS_DIR, else the `assets` folder beside the executable.
    static const std::string& Root();
    static void SetRoot(const std::string& root);

    // Full file path of an asset path; "" (with error) for absolute paths or ones with "..".
    static std::string Resolve(const std::string& assetPath, std::string& error);
    static bool Exists(const std::string& assetPath);
    // Every asset is read whole through ReadBytes; a file past this size is refused, not read.
    static constexpr std::uintmax_t MAX_ASSET_BYTES = 64ull << 20;
    static bool ReadText(const std::string& assetPath, std::string& out, std::string& error);
    static bool ReadBytes(const std::string& assetPath, std::vector<unsigned char>& out, std::string& error);
    // Parse errors name the file, line and column.
    static bool ReadJson(const std::string& assetPath, nlohmann::json& out, std::string& error);

    // Drops every cached asset (AssetRef loads go through the cache).
    static void ClearCache();

    // `tollbrook assets check`: a validator per folder prefix ("templates/", "animation/", ...);
    // it returns one message per problem ("file: path: what").
    using Validator = std::function<std::vector<std::string>(const std::string& assetPath)>;
    static void RegisterValidator(const std::string& folderPrefix, Validator validator);
    // A file the game can't start without ("scenes/index.json", "the scene index"): `assets
    // check` names it when the folder lacks it (CheckRequired).
    static void RequireAsset(const std::string& assetPath, const std::string& purpose);
    // A multi-line load error as one problem per line (for validators).
    static std::vector<std::string> SplitLines(const std::string& text);
    // Validates every file under the root; returns all problems found.
    static std::vector<std::string> CheckAll(const std::string& root);
    // The required files (RequireAsset) the folder lacks, one problem each.
    static std::vector<std::string> CheckRequired(const std::string& root);
};
} // namespace Engine
