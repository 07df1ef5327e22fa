// The save record: everything the player has achieved, written as a whole to Tollbrook.dat.
// Class names, member names, member order and member types are the file format (SaveDataCodec.cpp)
// and are fixed: files of earlier releases must stay readable.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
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
};

struct ConstructionSaveData
{
    std::string id;                   // the site's UUID
    SaveList<int32_t> progressCounts; // paid amount per loot requirement, in requirement order
    int32_t upgradeLevel = 0;
};

struct LootMinerSaveData
{
    std::string id;
    int32_t upgradeLevel = 0; // the miner's current level index
    int32_t farmCount = 0;    // produced but not collected
};

struct BuildingSaveData
{
    std::string id;
    int32_t upgradeLevel = 0;
};

struct BuffData
{
    float value = 0.0f;
    float timeLeft = 0.0f; // [s, real time]
};

// Stored as a 32-bit enum; a file may hold any value (the load checks it).
enum class PetSaveState : int32_t
{
    Locked = 0,
    Unlocked = 1,
    Equipped = 2,
};

struct PetSaveData
{
    std::string id;
    PetSaveState state = PetSaveState::Locked;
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
