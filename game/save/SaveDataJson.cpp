// JSON form of the save record (see SaveDataJson.h).
#include "game/save/SaveDataJson.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <limits>

namespace Game::SaveJson
{
using Json = nlohmann::ordered_json;

namespace
{
Json Float(float f)
{
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back as this float, so 0.1f shows as 0.1.
    return std::stod(fmt::format("{}", f));
}

template <typename T, typename F> Json List(const SaveList<T>& list, F&& element)
{
    if (list.IsNull()) return nullptr;
    Json a = Json::array();
    for (const T& item : list)
        a.push_back(element(item));
    return a;
}

Json Ints(const SaveList<int32_t>& list)
{
    return List(list, [](int32_t v) { return Json(v); });
}

struct Bad
{
    std::string message;
};

[[noreturn]] void Fail(const std::string& path, const std::string& what)
{
    throw Bad{fmt::format("{0}: {1}", path, what)};
}

// Visits the members of a JSON object, rejecting names outside `known`.
void CheckMembers(const nlohmann::json& j, const std::string& path, std::initializer_list<const char*> known)
{
    if (!j.is_object()) Fail(path, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
    {
        bool found = false;
        for (const char* name : known)
            found = found || it.key() == name;
        if (!found) Fail(path + "." + it.key(), "unknown member");
    }
}

int32_t IntValue(const nlohmann::json& v, const std::string& path)
{
    if (!v.is_number_integer()) Fail(path, "expected an integer");
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))
        Fail(path, "does not fit in 32 bits");
    const int64_t x = v.get<int64_t>();
    if (x < std::numeric_limits<int32_t>::min() || x > std::numeric_limits<int32_t>::max())
        Fail(path, "does not fit in 32 bits");
    return static_cast<int32_t>(x);
}

void ReadInt(const nlohmann::json& j, const char* name, const std::string& path, int32_t& out)
{
    if (j.contains(name)) out = IntValue(j.at(name), path + "." + name);
}

void ReadInt64(const nlohmann::json& j, const char* name, const std::string& path, int64_t& out)
{
    if (!j.contains(name)) return;
    const nlohmann::json& v = j.at(name);
    if (!v.is_number_integer() ||
        (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
        Fail(path + "." + name, "expected a 64-bit integer");
    out = v.get<int64_t>();
}

void ReadBool(const nlohmann::json& j, const char* name, const std::string& path, bool& out)
{
    if (!j.contains(name)) return;
    if (!j.at(name).is_boolean()) Fail(path + "." + name, "expected true or false");
    out = j.at(name).get<bool>();
}

float FloatValue(const nlohmann::json& v, const std::string& path)
{
    if (v.is_number()) return v.get<float>();
    if (v.is_string())
    {
        const std::string& s = v.get_ref<const std::string&>();
        if (s == "NaN")
            return std::bit_cast<float>(
                0xFFC00000u); // the NaN the platform writes, so dumps write back unchanged
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    Fail(path, "expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
}

void ReadFloat(const nlohmann::json& j, const char* name, const std::string& path, float& out)
{
    if (j.contains(name)) out = FloatValue(j.at(name), path + "." + name);
}

void ReadString(const nlohmann::json& j, const char* name, const std::string& path, std::string& out)
{
    if (!j.contains(name) || j.at(name).is_null()) return;
    if (!j.at(name).is_string()) Fail(path + "." + name, "expected a string");
    out = j.at(name).get<std::string>();
}

template <typename T, typename F>
void ReadList(const nlohmann::json& j, const char* name, const std::string& path, SaveList<T>& out,
              F&& element)
{
    if (!j.contains(name)) return;
    const nlohmann::json& v = j.at(name);
    out.SetNull();
    if (v.is_null()) return;
    if (!v.is_array()) Fail(path + "." + name, "expected an array or null");
    out.MakePresent();
    for (size_t k = 0; k < v.size(); ++k)
        out.push_back(element(v[k], fmt::format("{0}.{1}[{2}]", path, name, k)));
}

void ReadInts(const nlohmann::json& j, const char* name, const std::string& path, SaveList<int32_t>& out)
{
    ReadList(j, name, path, out,
             [](const nlohmann::json& v, const std::string& p) { return IntValue(v, p); });
}
} // namespace

Json ToJson(const SaveData& d)
{
    Json j;
    j["m_levelIndex"] = d.m_levelIndex;
    j["m_numCompletedLevels"] = d.m_numCompletedLevels;
    j["m_levelCount"] = d.m_levelCount;
    j["m_gameplayStartCount"] = d.m_gameplayStartCount;
    j["m_settings"] = Json{{"sfxOn", d.m_settings.sfxOn},
                           {"musicOn", d.m_settings.musicOn},
                           {"vibration", d.m_settings.vibration},
                           {"graphicsQuality", d.m_settings.graphicsQuality}};
    j["m_hasSeenPrivacyPolicy"] = d.m_hasSeenPrivacyPolicy;
    j["m_hasConsentAnalytics"] = d.m_hasConsentAnalytics;
    j["m_hasConsentAdvertising"] = d.m_hasConsentAdvertising;
    j["m_lootTypeCounts"] = Ints(d.m_lootTypeCounts);
    j["m_lootTypeStack"] = Ints(d.m_lootTypeStack);
    j["m_constructions"] = List(d.m_constructions,
                                [](const ConstructionSaveData& c) {
                                    return Json{{"id", c.id},
                                                {"progressCounts", Ints(c.progressCounts)},
                                                {"upgradeLevel", c.upgradeLevel}};
                                });
    j["m_lootMiners"] =
        List(d.m_lootMiners,
             [](const LootMinerSaveData& m) {
                 return Json{{"id", m.id}, {"upgradeLevel", m.upgradeLevel}, {"farmCount", m.farmCount}};
             });
    j["m_buildings"] = List(d.m_buildings,
                            [](const BuildingSaveData& b) {
                                return Json{{"id", b.id}, {"upgradeLevel", b.upgradeLevel}};
                            });
    j["m_timeLastSave"] = d.m_timeLastSave;
    j["m_totalPlayTime"] = Float(d.m_totalPlayTime);
    j["m_hasSeenReviewPrompt"] = d.m_hasSeenReviewPrompt;
    j["m_buffs"] = List(d.m_buffs,
                        [](const std::optional<BuffData>& b) -> Json
                        {
                            if (!b) return nullptr;
                            return Json{{"value", Float(b->value)}, {"timeLeft", Float(b->timeLeft)}};
                        });
    j["m_unlockSkinIndices"] = Ints(d.m_unlockSkinIndices);
    j["m_equippedSkins"] = Ints(d.m_equippedSkins);
    j["m_rvWatchCounts"] = Ints(d.m_rvWatchCounts);
    j["m_playerLevel"] = d.m_playerLevel;
    j["m_statLevels"] = Ints(d.m_statLevels);
    j["m_pets"] = List(d.m_pets,
                       [](const PetSaveData& p) {
                           return Json{{"id", p.id}, {"state", static_cast<int32_t>(p.state)}};
                       });
    j["m_playerExp"] = d.m_playerExp;
    j["m_lootTypesVisible"] = Ints(d.m_lootTypesVisible);
    j["m_skinPopupsSeen"] = List(d.m_skinPopupsSeen, [](const std::string& s) { return Json(s); });
    return j;
}

bool FromJson(const nlohmann::json& j, SaveData& out, std::string& error)
{
    out = SaveData{};
    try
    {
        const std::string root = "$";
        CheckMembers(j, root,
                     {"m_levelIndex",
                      "m_numCompletedLevels",
                      "m_levelCount",
                      "m_gameplayStartCount",
                      "m_settings",
                      "m_hasSeenPrivacyPolicy",
                      "m_hasConsentAnalytics",
                      "m_hasConsentAdvertising",
                      "m_lootTypeCounts",
                      "m_lootTypeStack",
                      "m_constructions",
                      "m_lootMiners",
                      "m_buildings",
                      "m_timeLastSave",
                      "m_totalPlayTime",
                      "m_hasSeenReviewPrompt",
                      "m_buffs",
                      "m_unlockSkinIndices",
                      "m_equippedSkins",
                      "m_rvWatchCounts",
                      "m_playerLevel",
                      "m_statLevels",
                      "m_pets",
                      "m_playerExp",
                      "m_lootTypesVisible",
                      "m_skinPopupsSeen"});
        ReadInt(j, "m_levelIndex", root, out.m_levelIndex);
        ReadInt(j, "m_numCompletedLevels", root, out.m_numCompletedLevels);
        ReadInt(j, "m_levelCount", root, out.m_levelCount);
        ReadInt(j, "m_gameplayStartCount", root, out.m_gameplayStartCount);
        if (j.contains("m_settings") && !j.at("m_settings").is_null())
        {
            const nlohmann::json& s = j.at("m_settings");
            const std::string path = "$.m_settings";
            CheckMembers(s, path, {"sfxOn", "musicOn", "vibration", "graphicsQuality"});
            ReadBool(s, "sfxOn", path, out.m_settings.sfxOn);
            ReadBool(s, "musicOn", path, out.m_settings.musicOn);
            ReadBool(s, "vibration", path, out.m_settings.vibration);
            ReadInt(s, "graphicsQuality", path, out.m_settings.graphicsQuality);
        }
        ReadBool(j, "m_hasSeenPrivacyPolicy", root, out.m_hasSeenPrivacyPolicy);
        ReadBool(j, "m_hasConsentAnalytics", root, out.m_hasConsentAnalytics);
        ReadBool(j, "m_hasConsentAdvertising", root, out.m_hasConsentAdvertising);
        ReadInts(j, "m_lootTypeCounts", root, out.m_lootTypeCounts);
        ReadInts(j, "m_lootTypeStack", root, out.m_lootTypeStack);
        ReadList(j, "m_constructions", root, out.m_constructions,
                 [](const nlohmann::json& v, const std::string& p)
                 {
                     CheckMembers(v, p, {"id", "progressCounts", "upgradeLevel"});
                     ConstructionSaveData c;
                     ReadString(v, "id", p, c.id);
                     ReadInts(v, "progressCounts", p, c.progressCounts);
                     ReadInt(v, "upgradeLevel", p, c.upgradeLevel);
                     return c;
                 });
        ReadList(j, "m_lootMiners", root, out.m_lootMiners,
                 [](const nlohmann::json& v, const std::string& p)
                 {
                     CheckMembers(v, p, {"id", "upgradeLevel", "farmCount"});
                     LootMinerSaveData m;
                     ReadString(v, "id", p, m.id);
                     ReadInt(v, "upgradeLevel", p, m.upgradeLevel);
                     ReadInt(v, "farmCount", p, m.farmCount);
                     return m;
                 });
        ReadList(j, "m_buildings", root, out.m_buildings,
                 [](const nlohmann::json& v, const std::string& p)
                 {
                     CheckMembers(v, p, {"id", "upgradeLevel"});
                     BuildingSaveData b;
                     ReadString(v, "id", p, b.id);
                     ReadInt(v, "upgradeLevel", p, b.upgradeLevel);
                     return b;
                 });
        ReadInt64(j, "m_timeLastSave", root, out.m_timeLastSave);
        ReadFloat(j, "m_totalPlayTime", root, out.m_totalPlayTime);
        ReadBool(j, "m_hasSeenReviewPrompt", root, out.m_hasSeenReviewPrompt);
        ReadList(j, "m_buffs", root, out.m_buffs,
                 [](const nlohmann::json& v, const std::string& p) -> std::optional<BuffData>
                 {
                     if (v.is_null()) return std::nullopt;
                     CheckMembers(v, p, {"value", "timeLeft"});
                     BuffData b;
                     ReadFloat(v, "value", p, b.value);
                     ReadFloat(v, "timeLeft", p, b.timeLeft);
                     return b;
                 });
        ReadInts(j, "m_unlockSkinIndices", root, out.m_unlockSkinIndices);
        ReadInts(j, "m_equippedSkins", root, out.m_equippedSkins);
        ReadInts(j, "m_rvWatchCounts", root, out.m_rvWatchCounts);
        ReadInt(j, "m_playerLevel", root, out.m_playerLevel);
        ReadInts(j, "m_statLevels", root, out.m_statLevels);
        ReadList(j, "m_pets", root, out.m_pets,
                 [](const nlohmann::json& v, const std::string& p)
                 {
                     CheckMembers(v, p, {"id", "state"});
                     PetSaveData pet;
                     ReadString(v, "id", p, pet.id);
                     int32_t state = 0;
                     ReadInt(v, "state", p, state);
                     pet.state = static_cast<PetSaveState>(state);
                     return pet;
                 });
        ReadInt(j, "m_playerExp", root, out.m_playerExp);
        ReadInts(j, "m_lootTypesVisible", root, out.m_lootTypesVisible);
        ReadList(j, "m_skinPopupsSeen", root, out.m_skinPopupsSeen,
                 [](const nlohmann::json& v, const std::string& p)
                 {
                     if (!v.is_string()) Fail(p, "expected a string");
                     return v.get<std::string>();
                 });
        return true;
    }
    catch (const Bad& bad)
    {
        error = bad.message;
    }
    out = SaveData{};
    return false;
}
} // namespace Game::SaveJson
