// Load with migration and value checks, Save with the level scan and the crash-safe write, and
// the save queries.
#include "game/save/SaveDataManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/save/SaveDataCodec.h"
#include "game/save/UUID.h"
#include "helpers/save/SaveFile.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <unordered_map>

namespace Game
{
// Keeps the player's progress in one in-memory record, m_saveData, which is filled from a file,
// repaired, queried and changed by the game, and written back. Create sets the path and an empty
// record; Load then decodes the file, Migrate fills what is absent and CheckValues removes values
// that would index past a table. The host and the skin table must be attached before Load, because
// both repair steps size and clamp lists by them. While a level's player loot holder exists, it
// owns the loot counts, and the record catches up with it in Save; without one, loot changes go
// straight into the record.
int SaveDataManager::s_royalSkinIndex = -1;

namespace
{
// Adds in 64 bits, so two 32-bit values cannot overflow before the clamp: 2147483647 + 1 gives
// 2147483648, which is returned as 2147483647. A `b` near the 64-bit limits could still overflow
// the sum; AddLoot passes an int.
int32_t SaturatingAdd(int32_t a, int64_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// Guards the places where a number from outside becomes an index into m_lootTypeCounts or an
// argument to the loot holder. It takes a plain int because an enum cast from a stored integer can
// hold any value.
bool IsLootType(int lootType)
{
    return lootType >= 0 && lootType < SAVE_LOOT_TYPE_COUNT;
}

// Removes the entries `bad` accepts; returns how many went.
template <typename List, typename Pred> size_t RemoveWhere(List& list, Pred bad)
{
    const size_t before = list.size();
    // The survivors keep their relative order, which matters for the carried stack: with 9 as a
    // bad type, {2, 9, 0} becomes {2, 0} and the result is 1.
    list.erase(std::remove_if(list.begin(), list.end(), bad), list.end());
    return before - list.size();
}

// First record with `id` (by exact comparison), or nullptr.
template <typename T> T* FindById(SaveList<T>& list, const std::string& id)
{
    // The pointer refers into the list itself, so callers can edit the record in place, but must
    // not keep it across anything that adds to the list, such as SetPetSaveState or the level scan
    // in Save.
    for (T& record : list)
    {
        if (record.id == id) return &record;
    }
    return nullptr;
}
} // namespace

void SaveDataManager::Create()
{
    Create(Engine::Application::DataDir());
}

// Discards whatever record was in memory and reads nothing from disk. The lists are not yet padded
// to their expected sizes at this point; that happens in Load.
void SaveDataManager::Create(const std::string& folderPath)
{
    m_folderPath = folderPath;
    m_filePath = (std::filesystem::path(folderPath) / (std::string(FILE_NAME) + FILE_EXTENSION)).string();
    m_saveData = SaveData{};
}

// Leaves a usable record whatever the file held. `isNewInstall` is true both for a missing file
// and for one that could not be read or decoded, since the player starts from defaults in either
// case.
void SaveDataManager::Load(bool& isNewInstall)
{
    // 1. Read. A missing file is a new install; an unreadable one is moved aside first so that
    // the next save cannot overwrite the player's progress.
    bool read = false;
    std::vector<uint8_t> bytes;
    std::string error;
    SaveCodec::DecodeNotes notes;
    // `error` is shared by the read and the decode, so the warnings below name whichever of the
    // two failed.
    const Helpers::SaveFile::ReadStatus status = Helpers::SaveFile::ReadAll(m_filePath, bytes, error);
    if (status == Helpers::SaveFile::ReadStatus::Ok)
        read = SaveCodec::Decode(bytes, m_saveData, error, &notes);
    // A missing file is the one failure with nothing to preserve. A file that was read but did not
    // decode is moved aside just like one that could not be read.
    if (status != Helpers::SaveFile::ReadStatus::Missing && !read)
    {
        std::string moveError;
        // The current time goes into the call along with the path; an empty result means the move
        // failed and `moveError` says why.
        const std::string aside =
            Helpers::SaveFile::MoveAside(m_filePath, Engine::Time::UtcNowTicks(), moveError);
        if (!aside.empty())
            Engine::Log::Warning(
                "Save data file '{0}' could not be read ({1}); moved it to '{2}' and starting a new game",
                m_filePath, error, aside);
        else
            Engine::Log::Error("Save data file '{0}' could not be read ({1}) nor moved aside ({2}); the next "
                               "save replaces it",
                               m_filePath, error, moveError);
    }
    isNewInstall = !read;
    // Decode works directly on m_saveData, so a failed attempt may have left part of a record
    // there. Resetting it keeps such remnants out of the new game.
    if (!read) m_saveData = SaveData{};
    if (notes.droppedNullEntries > 0)
        Engine::Log::Warning("Save data: dropped {0} empty entries from record lists",
                             notes.droppedNullEntries);

    // Migrate has to come first: CheckValues expects the lists to be present and padded, and also
    // has to look at the values Migrate adds. A new install takes the same route, which is how it
    // gets its starting gold and skins.
    Migrate();
    CheckValues();
}

// Fills gaps and leaves existing entries in place, except for the stat levels, which are clamped.
// Running it on a complete record therefore adds nothing.
void SaveDataManager::Migrate()
{
    SaveData& d = m_saveData;
    // 2. Loot counts: a new record starts with the start gold.
    if (d.m_lootTypeCounts.IsNull())
    {
        // Start gold depends on the list being null, not on its being short: a stored list that is
        // empty or has too few entries is padded with zeros below and gets no gold.
        d.m_lootTypeCounts = SaveList<int32_t>{0, 0, 0, 0};
        d.m_lootTypeCounts[SAVE_LOOT_GOLD] = m_startGoldCount;
    }
    while (d.m_lootTypeCounts.size() < SAVE_LOOT_TYPE_COUNT)
        d.m_lootTypeCounts.push_back(0);
    // 3.
    d.m_lootTypeStack.MakePresent();
    d.m_constructions.MakePresent();
    d.m_lootMiners.MakePresent();
    d.m_buildings.MakePresent();
    d.m_pets.MakePresent();
    // 4. One slot per buff type, empty while never set.
    d.m_buffs.MakePresent();
    while (d.m_buffs.size() < SAVE_BUFF_COUNT)
        d.m_buffs.emplace_back();
    // 5.
    d.m_skinPopupsSeen.MakePresent();
    d.m_lootTypesVisible.MakePresent();
    d.m_unlockSkinIndices.MakePresent();
    d.m_equippedSkins.MakePresent();
    // 6. The first skin of each category, unlocked and equipped (-1 = the category has none).
    while (d.m_equippedSkins.size() < SAVE_SKIN_CATEGORY_COUNT)
    {
        // The list's position is the category, so its current size is the next category to fill.
        // With one skin equipped, size 1 asks for the first skin of category 1 and stores it at
        // position 1.
        const int skin = FirstSkinOfCategory(static_cast<int>(d.m_equippedSkins.size()));
        d.m_equippedSkins.push_back(skin);
        d.m_unlockSkinIndices.push_back(skin);
    }
    // 7.
    d.m_rvWatchCounts.MakePresent();
    // One count per skin, by skin index. When the skin table has grown since the file was written,
    // the new skins start at 0 and the older counts keep their positions.
    while (static_cast<int>(d.m_rvWatchCounts.size()) < SkinCount())
        d.m_rvWatchCounts.push_back(0);
    // 8. Stat levels within the stats table (0 when the table is empty).
    d.m_statLevels.MakePresent();
    while (d.m_statLevels.size() < SAVE_STAT_COUNT)
        d.m_statLevels.push_back(0);
    // A table of 5 rows gives a last level of 4, so a stored 7 becomes 4. An empty table or no
    // host gives max(0, -1) = 0, which sets every level to 0; this is why the host must be
    // attached before Load.
    const int lastStatLevel = std::max(0, (m_host != nullptr ? m_host->StatTableLength() : 0) - 1);
    for (int32_t& level : d.m_statLevels)
        level = std::clamp(level, 0, lastStatLevel);
}

// A file that parses is still outside input: values that would index past a table are
// dropped or reset here, with one warning per kind.
void SaveDataManager::CheckValues()
{
    SaveData& d = m_saveData;
    const int skins = SkinCount();
    // -1 is let through because Migrate stores it for a category that has no skin. With 10 skins,
    // -1 to 9 stay, and -2 and 10 go.
    const size_t badUnlocks =
        RemoveWhere(d.m_unlockSkinIndices, [skins](int32_t i) { return i < -1 || i >= skins; });
    if (badUnlocks > 0)
        Engine::Log::Warning(
            "Save data: dropped {0} unlocked skin indices outside the skin table ({1} skins)", badUnlocks,
            skins);

    int badEquipped = 0;
    for (size_t category = 0; category < d.m_equippedSkins.size(); ++category)
    {
        const int32_t skin = d.m_equippedSkins[category];
        if (skin == -1) continue; // none
        // The range test comes first so that CategoryOf is asked about existing skins only.
        // Positions past the known categories have no category to compare with, so there the range
        // test alone decides.
        const bool valid = skin >= 0 && skin < skins &&
                           (category >= SAVE_SKIN_CATEGORY_COUNT ||
                            m_skinTable->CategoryOf(skin) == static_cast<int>(category));
        if (!valid)
        {
            // The entry is replaced rather than erased, since erasing would shift later skins into
            // the wrong category. A category without skins ends up with -1.
            d.m_equippedSkins[category] = FirstSkinOfCategory(static_cast<int>(category));
            ++badEquipped;
        }
    }
    if (badEquipped > 0)
        Engine::Log::Warning("Save data: reset {0} equipped skins that are not skins of their category",
                             badEquipped);

    const size_t badStack = RemoveWhere(d.m_lootTypeStack, [](int32_t t) { return !IsLootType(t); });
    const size_t badVisible = RemoveWhere(d.m_lootTypesVisible, [](int32_t t) { return !IsLootType(t); });
    if (badStack + badVisible > 0)
        Engine::Log::Warning("Save data: dropped {0} loot types outside 0 to {1}", badStack + badVisible,
                             SAVE_LOOT_TYPE_COUNT - 1);

    int badPets = 0;
    for (PetSaveData& pet : d.m_pets)
    {
        // The state is an enum cast from a stored integer, so it can hold a value with no
        // enumerator. It is compared as an integer, and a stored 7, for example, becomes Locked
        // while the pet's record stays.
        const auto state = static_cast<int32_t>(pet.state);
        if (state < 0 || state > static_cast<int32_t>(PetSaveState::Equipped))
        {
            pet.state = PetSaveState::Locked;
            ++badPets;
        }
    }
    if (badPets > 0)
        Engine::Log::Warning("Save data: {0} pets had a state outside 0 to 2 and are locked", badPets);
}

// Takes a snapshot of the running level into the record and then writes it. Without an initialized
// game and a started loot holder it returns before touching the record or the file, because the
// loot counts have to come from that holder. A failed write is logged by WriteFile and not
// reported to the caller; the updated record stays in memory.
void SaveDataManager::Save()
{
    // 1.
    if (m_host == nullptr || !m_host->IsGameInitialized() || !IsPlayerLootHolderInitialized()) return;
    SaveData& d = m_saveData;
    ISavePlayerLootHolder* holder = m_host->PlayerLootHolder();
    // 2.
    while (d.m_lootTypeCounts.size() < SAVE_LOOT_TYPE_COUNT)
        d.m_lootTypeCounts.push_back(0);
    // The holder's counts replace the recorded ones instead of being added to them, so saving
    // twice in a row does not double anything.
    for (int type = 0; type < SAVE_LOOT_TYPE_COUNT; ++type)
        d.m_lootTypeCounts[type] = holder->GetLootCount(type);
    // 3.
    d.m_lootTypeStack.clear();
    d.m_lootTypeStack.MakePresent();
    holder->GetStackLootTypes(d.m_lootTypeStack);
    // 4.
    d.m_timeLastSave = ToSaveTime(Engine::Time::UtcNowTicks());
    // 5.-7.
    CollectLevelState();
    // 8.
    WriteFile();
}

// Merges the level's objects into the record by UUID. Records whose object is not in the current
// level are left as they were, so progress made elsewhere survives. Without a current level
// nothing changes.
void SaveDataManager::CollectLevelState()
{
    Engine::GameObject* level = m_host->CurrentLevelObject();
    if (level == nullptr) return;
    SaveData& d = m_saveData;
    // Index of the first record per id, so that a level of many sites is not quadratic.
    auto index = [](auto& list)
    {
        std::unordered_map<std::string, size_t> map;
        map.reserve(list.size());
        // emplace ignores an id that is already in the map, so with duplicates at positions 2 and
        // 5 the map keeps 2. That is the same record FindById returns, so the scan updates the one
        // the queries read.
        for (size_t k = 0; k < list.size(); ++k)
            map.emplace(list[k].id, k);
        return map;
    };
    auto constructions = index(d.m_constructions);
    auto miners = index(d.m_lootMiners);
    auto buildings = index(d.m_buildings);
    // Tries to register the id at the position a new record would get. With 3 records, an unknown
    // id maps to 3 and a record is appended there; a known id keeps its old position and nothing
    // is appended. The returned reference holds until the next record is added to that list, so
    // each visit below finishes with it before returning. Two objects with the same UUID share a
    // record, and the later one visited wins.
    auto findOrAdd = [](auto& list, auto& map, const std::string& id) -> auto&
    {
        const auto [it, added] = map.emplace(id, list.size());
        if (added) list.emplace_back().id = id;
        return list[it->second];
    };

    // One buffer serves every construction site of the scan, so it must be cleared before each
    // use.
    std::vector<int32_t> counts;
    level->ForEachInHierarchy(
        [&](Engine::GameObject* go)
        {
            if (go == level) return;
            const std::string& tag = go->tag();
            if (tag == "Construction")
            {
                auto* site = go->GetComponent<ISavedConstruction>();
                auto* uuid = go->GetComponent<UUID>();
                // A site that declines to be saved keeps any record it already has; it is neither
                // updated nor removed.
                if (site == nullptr || uuid == nullptr || !site->ShouldSaveState()) return;
                ConstructionSaveData& record = findOrAdd(d.m_constructions, constructions, uuid->ID());
                counts.clear();
                site->GetProgressCounts(counts);
                record.progressCounts = SaveList<int32_t>::Empty();
                record.progressCounts.assign(counts.begin(), counts.end());
                record.upgradeLevel = site->GetSavedUpgradeLevel();
            }
            else if (tag == "LootMiner")
            {
                auto* miner = go->GetComponent<ISavedLootMiner>();
                auto* uuid = go->GetComponent<UUID>();
                if (miner == nullptr || uuid == nullptr) return;
                LootMinerSaveData& record = findOrAdd(d.m_lootMiners, miners, uuid->ID());
                // The miner's current level index is what the record stores as its upgrade level.
                record.upgradeLevel = miner->GetCurrentLevelIndex();
                record.farmCount = miner->GetFarmCount();
            }
            else if (tag == "Building")
            {
                auto* building = go->GetComponent<ISavedBuilding>();
                auto* uuid = go->GetComponent<UUID>();
                if (building == nullptr || uuid == nullptr) return;
                BuildingSaveData& record = findOrAdd(d.m_buildings, buildings, uuid->ID());
                record.upgradeLevel = building->GetSavedUpgradeLevel();
            }
        },
        true);
}

// Encodes the complete record in memory before the file is touched. The result is false when the
// write fails, after logging the reason.
bool SaveDataManager::WriteFile()
{
    std::vector<uint8_t> bytes;
    SaveCodec::Encode(m_saveData, bytes);
    std::string error;
    if (!Helpers::SaveFile::WriteAtomic(m_filePath, bytes, error))
    {
        Engine::Log::Error("Failed to write save data file! exception: {0}", error);
        return false;
    }
    return true;
}

ConstructionSaveData* SaveDataManager::GetConstruction(const std::string& id)
{
    return FindById(m_saveData.m_constructions, id);
}
LootMinerSaveData* SaveDataManager::GetLootMiner(const std::string& id)
{
    return FindById(m_saveData.m_lootMiners, id);
}
BuildingSaveData* SaveDataManager::GetBuilding(const std::string& id)
{
    return FindById(m_saveData.m_buildings, id);
}
PetSaveData* SaveDataManager::GetPetSaveData(const std::string& id)
{
    return FindById(m_saveData.m_pets, id);
}

// Returns 0 instead of a misleading span when there is no saved time, when the stored ticks are
// out of range, or when the clock has been set back since the save: saved at 1000 and now 900
// gives -100, which becomes 0.
int64_t SaveDataManager::GetTimeSinceLastSaveTicks() const
{
    if (m_saveData.m_timeLastSave == 0) return 0;
    // The stored value is not a plain tick count; Save packs it with ToSaveTime, so the ticks must
    // be extracted before they are compared with the clock.
    const int64_t saved = SaveTimeTicks(m_saveData.m_timeLastSave);
    if (saved <= 0 || saved > SAVE_TIME_MAX_TICKS) return 0;
    const int64_t elapsed = Engine::Time::UtcNowTicks() - saved;
    return elapsed > 0 ? elapsed : 0;
}

// Seconds with their fraction: both operands are converted before dividing, so half of
// TICKS_PER_SECOND gives 0.5 and not 0.
double SaveDataManager::GetTimeSinceLastSave() const
{
    return static_cast<double>(GetTimeSinceLastSaveTicks()) /
           static_cast<double>(Engine::Time::TICKS_PER_SECOND);
}

void SaveDataManager::AddUnlockedSkinIndex(int skinIndex)
{
    m_saveData.m_unlockSkinIndices.push_back(skinIndex); // the skin system checks for duplicates first
}

// -1 can mean either an unknown category, which is also logged, or a category with nothing
// equipped.
int SaveDataManager::GetEquippedSkin(int category)
{
    if (category < 0 || static_cast<size_t>(category) >= m_saveData.m_equippedSkins.size())
    {
        Engine::Log::Warning("GetEquippedSkin: no skin category {0}", category);
        return -1;
    }
    return m_saveData.m_equippedSkins[category];
}

// The caller passes just the skin; its category, and with it the slot to overwrite, comes from the
// skin table. The list of unlocked skins is neither consulted nor changed.
void SaveDataManager::SetEquippedSkin(int skinIndex)
{
    if (skinIndex < 0 || skinIndex >= SkinCount())
    {
        Engine::Log::Warning("SetEquippedSkin: skin index {0} outside the skin table ({1} skins)", skinIndex,
                             SkinCount());
        return;
    }
    const int category = m_skinTable->CategoryOf(skinIndex);
    if (category < 0 || category >= SAVE_SKIN_CATEGORY_COUNT)
    {
        Engine::Log::Warning("SetEquippedSkin: skin {0} has no valid category ({1})", skinIndex, category);
        return;
    }
    // Missing slots in between are marked as empty. With one entry and category 3, three -1
    // entries are added so that position 3 exists before it is set.
    while (m_saveData.m_equippedSkins.size() <= static_cast<size_t>(category))
        m_saveData.m_equippedSkins.push_back(-1);
    m_saveData.m_equippedSkins[category] = skinIndex;
}

// Asks the host again on each call, since the holder belongs to the current level and can come and
// go with it.
bool SaveDataManager::IsPlayerLootHolderInitialized() const
{
    return m_host != nullptr && m_host->PlayerLootHolder() != nullptr;
}

// Prefers the holder's live count, because the record's count is not refreshed until the next
// Save.
int64_t SaveDataManager::GetCoins()
{
    if (IsPlayerLootHolderInitialized()) return m_host->PlayerLootHolder()->GetLootCount(SAVE_LOOT_GOLD);
    if (m_saveData.m_lootTypeCounts.size() <= static_cast<size_t>(SAVE_LOOT_GOLD)) return 0;
    return m_saveData.m_lootTypeCounts[SAVE_LOOT_GOLD];
}

void SaveDataManager::AddCoins(int64_t value)
{
    // Limits the amount before narrowing to int; a plain cast of 3000000000 would wrap to a
    // negative number and take coins away, whereas this passes 2147483647.
    const int64_t clamped =
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    AddLoot(LootType::Gold, static_cast<int>(clamped));
}

void SaveDataManager::AddLoot(LootType type, int value)
{
    const int lootType = static_cast<int>(type);
    if (!IsLootType(lootType))
    {
        Engine::Log::Warning("AddLoot: loot type {0} outside 0 to {1}", lootType, SAVE_LOOT_TYPE_COUNT - 1);
        return;
    }
    if (!IsPlayerLootHolderInitialized())
    {
        // Before a level's player exists the count is changed directly; it may go below zero
        // but saturates instead of overflowing.
        while (m_saveData.m_lootTypeCounts.size() < SAVE_LOOT_TYPE_COUNT)
            m_saveData.m_lootTypeCounts.push_back(0);
        m_saveData.m_lootTypeCounts[lootType] = SaturatingAdd(m_saveData.m_lootTypeCounts[lootType], value);
        return;
    }
    ISavePlayerLootHolder* holder = m_host->PlayerLootHolder();
    // The holder has separate calls for gaining and losing, each given a positive count: 5 becomes
    // AddLoot(5) and -5 becomes RemoveLoot(5). Zero calls neither.
    if (value > 0)
        holder->AddLoot(lootType, value);
    else if (value < 0)
        holder->RemoveLoot(
            lootType, value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -value);
}

int SaveDataManager::GetRVWatchCount(int skinIndex)
{
    if (skinIndex < 0 || static_cast<size_t>(skinIndex) >= m_saveData.m_rvWatchCounts.size())
    {
        Engine::Log::Warning("GetRVWatchCount: skin index {0} outside the watch counts ({1})", skinIndex,
                             m_saveData.m_rvWatchCounts.size());
        return 0;
    }
    return m_saveData.m_rvWatchCounts[skinIndex];
}

// Does not extend the list: Load has already given each skin a count, so an index outside it is
// logged and ignored.
void SaveDataManager::SetRVWatchCount(int skinIndex, int count)
{
    if (skinIndex < 0 || static_cast<size_t>(skinIndex) >= m_saveData.m_rvWatchCounts.size())
    {
        Engine::Log::Warning("SetRVWatchCount: skin index {0} outside the watch counts ({1})", skinIndex,
                             m_saveData.m_rvWatchCounts.size());
        return;
    }
    m_saveData.m_rvWatchCounts[skinIndex] = count;
}

// An out-of-range type quietly yields level 0, without the warning that the skin queries log.
int SaveDataManager::GetStatLevel(StatType type) const
{
    const int statType = static_cast<int>(type);
    if (statType < 0 || static_cast<size_t>(statType) >= m_saveData.m_statLevels.size()) return 0;
    return m_saveData.m_statLevels[statType];
}

// Updates the pet's record or creates it on first use. Adding a record can move the others, so
// pointers obtained earlier from GetPetSaveData must not be used afterwards.
void SaveDataManager::SetPetSaveState(const std::string& id, PetSaveState state)
{
    if (PetSaveData* pet = GetPetSaveData(id))
    {
        pet->state = state;
        return;
    }
    m_saveData.m_pets.push_back(PetSaveData{id, state});
}

// Despite the name, the result is a fraction: 50 of 200 needed gives 0.25. It is not capped at 1.
// A missing host, a level outside the configured range, or a requirement of 0 or less gives 0,
// which also avoids dividing by zero.
float SaveDataManager::GetExpPercentage() const
{
    if (m_host == nullptr) return 0.0f;
    const int level = m_saveData.m_playerLevel;
    if (level < 0 || level >= m_host->PlayerLevelCount()) return 0.0f;
    const int needed = m_host->NeededExpForLevel(level);
    if (needed <= 0) return 0.0f;
    return static_cast<float>(m_saveData.m_playerExp) / static_cast<float>(needed);
}

// The lowest index wins, so the order of the skin table decides which skin Migrate gives for free
// and which one CheckValues falls back to.
int SaveDataManager::FirstSkinOfCategory(int category) const
{
    for (int k = 0; k < SkinCount(); ++k)
    {
        if (m_skinTable->CategoryOf(k) == category) return k;
    }
    return -1;
}

int SaveDataManager::FindSkinByName(const std::string& name) const
{
    for (int k = 0; k < SkinCount(); ++k)
    {
        if (m_skinTable->NameOf(k) == name) return k;
    }
    return -1;
}

// Loot goes through AddLoot and so follows its rules for the holder and for invalid types. A skin
// is looked up by its exact name, and the host does the unlocking and equipping; this class does
// not change its own skin lists here. Other reward types do nothing.
void SaveDataManager::GiveReward(const Reward& reward, const std::string& unlockSource)
{
    switch (reward.rewardType)
    {
    case RewardType::Loot:
        AddLoot(static_cast<LootType>(reward.lootType), reward.lootCount);
        break;
    case RewardType::Skin:
    {
        const int skin = FindSkinByName(reward.skinName);
        if (skin < 0)
        {
            Engine::Log::Error("Failed to find skin by name: '{0}'", reward.skinName);
            return;
        }
        if (m_host != nullptr) m_host->UnlockAndEquipSkin(skin, unlockSource);
        break;
    }
    default:
        break;
    }
}

bool SaveDataManager::HasRoyalSkinEquipped()
{
    // The name lookup is repeated until it succeeds, then its index is kept in a static shared by
    // all instances. The cached index relies on the skin table keeping its order while the program
    // runs.
    if (s_royalSkinIndex < 0 && m_host != nullptr) s_royalSkinIndex = FindSkinByName(m_host->RoyalSkinName());
    if (s_royalSkinIndex < 0) return false;
    // Only category 0 is checked, so the royal skin counts as equipped when it occupies the first
    // slot.
    return !m_saveData.m_equippedSkins.empty() && m_saveData.m_equippedSkins[0] == s_royalSkinIndex;
}

bool SaveDataManager::IsLootTypeVisible(LootType lootType) const
{
    const auto& v = m_saveData.m_lootTypesVisible;
    return std::find(v.begin(), v.end(), static_cast<int32_t>(lootType)) != v.end();
}

// Keeps the list free of duplicates and of types that CheckValues would drop at the next load.
// Repeated calls for the same type have no further effect.
void SaveDataManager::AddLootTypeVisible(LootType lootType)
{
    if (IsLootType(static_cast<int>(lootType)) && !IsLootTypeVisible(lootType))
        m_saveData.m_lootTypesVisible.push_back(static_cast<int32_t>(lootType));
}

bool SaveDataManager::HasSeenSkinPopup(const std::string& skinName) const
{
    const auto& v = m_saveData.m_skinPopupsSeen;
    return std::find(v.begin(), v.end(), skinName) != v.end();
}

void SaveDataManager::SetHasSeenSkinPopup(const std::string& skinName)
{
    // Checking first keeps one entry per name, so showing the same popup again does not make the
    // file grow.
    if (!HasSeenSkinPopup(skinName)) m_saveData.m_skinPopupsSeen.push_back(skinName);
}
} // namespace Game
