// The save record: everything the player has achieved, written as a whole to Tollbrook.dat.
// Class names, member names, member order and member types are the file format (SaveDataCodec.cpp)
// and are fixed: files of earlier releases must stay readable.
//
// Each record states its members once, in file order, with the class name the file gives it:
//     static constexpr std::string_view CLASS_NAME = "Settings";
//     template <class R, class V> static void Members(R& r, V&& v) { v("sfxOn", r.sfxOn); ... }
// `R` is the record or its const form. That one list drives the encoder and the decoder
// (SaveDataCodec.cpp) and `save dump` / `save write` (SaveDataJson.cpp). Member types: bool,
// int32_t, int64_t, float, std::string, a record, an enum with a SaveEnumClass, and SaveLists of
// int32_t, std::string, records or optional records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Game
{
// Sizes of the tables the save keeps one entry per (LootType, StatType, BuffType, SkinCategory).
inline constexpr int SAVE_LOOT_TYPE_COUNT = 4; // Wood, Stone, Gold, GoldBar
inline constexpr int SAVE_LOOT_GOLD = 2;       // index of Gold, the currency
inline constexpr int SAVE_STAT_COUNT = 5;      // MovementSpeed, LootValue, MaxHealth, Strength, LootCapacity
inline constexpr int SAVE_BUFF_COUNT = 4;      // MovementSpeed, LootValue, InstantKill, Spin
inline constexpr int SAVE_SKIN_CATEGORY_COUNT = 2; // Character, Weapon

// A list member of a record. The file can hold a list or null (a member that an older release
// did not have reads as null too), and the load migration tells the two apart, so a list
// remembers whether it is null. A null list is empty; adding to it makes it a list.
template <typename T> class SaveList : public std::vector<T>
{
public:
    SaveList() = default;
    SaveList(std::initializer_list<T> items) : std::vector<T>(items), m_null(false) {}

    static SaveList Empty()
    {
        SaveList list;
        list.m_null = false;
        return list;
    }

    bool IsNull() const { return m_null && this->empty(); }
    void SetNull()
    {
        this->clear();
        m_null = true;
    }
    // Turns a null list into an empty one; a list stays as it is.
    void MakePresent() { m_null = false; }

private:
    bool m_null = true;
};

struct Settings
{
    bool sfxOn = true;
    bool musicOn = true;
    bool vibration = true;
    int32_t graphicsQuality = 0; // index of the engine's quality levels

    static constexpr std::string_view CLASS_NAME = "Settings";
    template <class R, class V> static void Members(R& r, V&& v)
    {
        v("sfxOn", r.sfxOn);
        v("musicOn", r.musicOn);
        v("vibration", r.vibration);
        v("graphicsQuality", r.graphicsQuality);
    }
};

struct ConstructionSaveData
{
    std::string id;                   // the site's UUID
    SaveList<int32_t> progressCounts; // paid amount per loot requirement, in requirement order
    int32_t upgradeLevel = 0;

    static constexpr std::string_view CLASS_NAME = "ConstructionSaveData";
    template <class R, class V> static void Members(R& r, V&& v)
    {
        v("id", r.id);
        v("progressCounts", r.progressCounts);
        v("upgradeLevel", r.upgradeLevel);
    }
};

struct LootMinerSaveData
{
    std::string id;
    int32_t upgradeLevel = 0; // the miner's current level index
    int32_t farmCount = 0;    // produced but not collected

    static constexpr std::string_view CLASS_NAME = "LootMinerSaveData";
    template <class R, class V> static void Members(R& r, V&& v)
    {
        v("id", r.id);
        v("upgradeLevel", r.upgradeLevel);
        v("farmCount", r.farmCount);
    }
};

struct BuildingSaveData
{
    std::string id;
    int32_t upgradeLevel = 0;

    static constexpr std::string_view CLASS_NAME = "BuildingSaveData";
    template <class R, class V> static void Members(R& r, V&& v)
    {
        v("id", r.id);
        v("upgradeLevel", r.upgradeLevel);
    }
};

struct BuffData
{
    float value = 0.0f;
    float timeLeft = 0.0f; // [s, real time]

    static constexpr std::string_view CLASS_NAME = "BuffData";
    template <class R, class V> static void Members(R& r, V&& v)
    {
        v("value", r.value);
        v("timeLeft", r.timeLeft);
    }
};

// Stored as a 32-bit enum; a file may hold any value (the load checks it).
enum class PetSaveState : int32_t
{
    Locked = 0,
    Unlocked = 1,
    Equipped = 2,
};
// Written as a class of that name with the one member `value__`.
inline constexpr std::string_view SaveEnumClass(PetSaveState)
{
    return "PetSaveState";
}

struct PetSaveData
{
    std::string id;
    PetSaveState state = PetSaveState::Locked;

    static constexpr std::string_view CLASS_NAME = "PetSaveData";
    template <class R, class V> static void Members(R& r, V&& v)
    {
        v("id", r.id);
        v("state", r.state);
    }
};

struct SaveData
{
    int32_t m_levelIndex = 0;         // level to play (current or next)
    int32_t m_numCompletedLevels = 0; // levels open in the selection: raised past each level completed
    int32_t m_levelCount = 0;         // level completions so far
    int32_t m_gameplayStartCount = 0; // level starts
    Settings m_settings;
    bool m_hasSeenPrivacyPolicy = false;
    bool m_hasConsentAnalytics = false;
    bool m_hasConsentAdvertising = false;
    SaveList<int32_t> m_lootTypeCounts; // per loot type, 4 entries after the load
    SaveList<int32_t> m_lootTypeStack;  // loot type of each carried item, in stack order
    SaveList<ConstructionSaveData> m_constructions;
    SaveList<LootMinerSaveData> m_lootMiners;
    SaveList<BuildingSaveData> m_buildings;
    int64_t m_timeLastSave = 0;   // UTC ticks in bits 0-61, bit 62 marks UTC; 0 = never saved
    float m_totalPlayTime = 0.0f; // [s, unscaled]
    bool m_hasSeenReviewPrompt = false;
    SaveList<std::optional<BuffData>> m_buffs; // one per buff type; empty while never set
    SaveList<int32_t> m_unlockSkinIndices;     // skin-table indices in order of unlocking
    SaveList<int32_t> m_equippedSkins;         // per skin category; -1 = none
    SaveList<int32_t> m_rvWatchCounts;         // per skin of the skin table
    int32_t m_playerLevel = 0;
    SaveList<int32_t> m_statLevels; // per stat type
    SaveList<PetSaveData> m_pets;
    int32_t m_playerExp = 0;              // within the current player level; never changed by the game
    SaveList<int32_t> m_lootTypesVisible; // loot types shown in the HUD, in order of first appearance
    SaveList<std::string> m_skinPopupsSeen;

    static constexpr std::string_view CLASS_NAME = "SaveData";
    template <class R, class V> static void Members(R& r, V&& v)
    {
        v("m_levelIndex", r.m_levelIndex);
        v("m_numCompletedLevels", r.m_numCompletedLevels);
        v("m_levelCount", r.m_levelCount);
        v("m_gameplayStartCount", r.m_gameplayStartCount);
        v("m_settings", r.m_settings);
        v("m_hasSeenPrivacyPolicy", r.m_hasSeenPrivacyPolicy);
        v("m_hasConsentAnalytics", r.m_hasConsentAnalytics);
        v("m_hasConsentAdvertising", r.m_hasConsentAdvertising);
        v("m_lootTypeCounts", r.m_lootTypeCounts);
        v("m_lootTypeStack", r.m_lootTypeStack);
        v("m_constructions", r.m_constructions);
        v("m_lootMiners", r.m_lootMiners);
        v("m_buildings", r.m_buildings);
        v("m_timeLastSave", r.m_timeLastSave);
        v("m_totalPlayTime", r.m_totalPlayTime);
        v("m_hasSeenReviewPrompt", r.m_hasSeenReviewPrompt);
        v("m_buffs", r.m_buffs);
        v("m_unlockSkinIndices", r.m_unlockSkinIndices);
        v("m_equippedSkins", r.m_equippedSkins);
        v("m_rvWatchCounts", r.m_rvWatchCounts);
        v("m_playerLevel", r.m_playerLevel);
        v("m_statLevels", r.m_statLevels);
        v("m_pets", r.m_pets);
        v("m_playerExp", r.m_playerExp);
        v("m_lootTypesVisible", r.m_lootTypesVisible);
        v("m_skinPopupsSeen", r.m_skinPopupsSeen);
    }
};

// What the walkers over the member lists tell apart.
template <class T>
concept SaveRecord = requires
{
    T::CLASS_NAME;
};
template <class T> struct SaveListOf
{
    static constexpr bool IS_LIST = false;
};
template <class T> struct SaveListOf<SaveList<T>>
{
    static constexpr bool IS_LIST = true;
    using Element = T;
};
template <class T> struct SaveOptionalOf
{
    static constexpr bool IS_OPTIONAL = false;
    using Value = T;
};
template <class T> struct SaveOptionalOf<std::optional<T>>
{
    static constexpr bool IS_OPTIONAL = true;
    using Value = T;
};

// UTC time in the save's 64-bit form.
inline constexpr int64_t SAVE_TIME_UTC_FLAG = int64_t(1) << 62;
inline constexpr int64_t SAVE_TIME_TICKS_MASK = SAVE_TIME_UTC_FLAG - 1;
inline constexpr int64_t SAVE_TIME_MAX_TICKS = 3155378975999999999LL; // 9999-12-31T23:59:59.9999999

inline int64_t ToSaveTime(int64_t utcTicks)
{
    return (utcTicks & SAVE_TIME_TICKS_MASK) | SAVE_TIME_UTC_FLAG;
}
inline int64_t SaveTimeTicks(int64_t saveTime)
{
    return saveTime & SAVE_TIME_TICKS_MASK;
}
} // namespace Game
