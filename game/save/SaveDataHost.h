// What the save data manager needs from the game around it, behind small interfaces: the game
// manager's state and configuration, the current level's player loot holder and the skin system
// (GameManager provides them), and the per-object state that Save collects from the level
// (construction sites, loot miners and buildings implement it next to their UUID).
// Tests provide stand-ins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
class GameObject;
}

namespace Game
{
// The started player loot holder of the current level.
class ISavePlayerLootHolder
{
public:
    virtual ~ISavePlayerLootHolder() = default;
    virtual int GetLootCount(int lootType) const = 0;
    // Loot type of every carried item, in the holder's stack order.
    virtual void GetStackLootTypes(std::vector<int32_t>& out) const = 0;
    // With feedback, onto the carried stack, capacity applied.
    virtual void AddLoot(int lootType, int count) = 0;
    // Items fly to the holder's own position, parented to the current level.
    virtual void RemoveLoot(int lootType, int count) = 0;
};

// The skin table as the save reads it: a skin index is a position in it.
class ISaveSkinTable
{
public:
    virtual ~ISaveSkinTable() = default;
    virtual int SkinCount() const = 0;
    virtual int CategoryOf(int skinIndex) const = 0;
    virtual const std::string& NameOf(int skinIndex) const = 0;
};

class ISaveDataHost
{
public:
    virtual ~ISaveDataHost() = default;
    virtual bool IsGameInitialized() const = 0;
    // nullptr unless a current level exists, has a player loot holder and that holder started.
    virtual ISavePlayerLootHolder* PlayerLootHolder() = 0;
    // The current level object whose descendants Save scans; nullptr when there is none.
    virtual Engine::GameObject* CurrentLevelObject() = 0;
    // Configuration (GameManagerData).
    virtual int StatTableLength() const = 0;  // rows of m_playerStatsByLevel
    virtual int PlayerLevelCount() const = 0; // m_playerLevelCount
    virtual int
    NeededExpForLevel(int playerLevel) const = 0; // m_playerNeededExpPerLevel[level], 0 past its end
    virtual const std::string& RoyalSkinName() const = 0;
    // The skin system: unlock (from `unlockSource`, for analytics) and equip.
    virtual void UnlockAndEquipSkin(int skinIndex, const std::string& unlockSource) = 0;
};

// Saved state of a construction site (tag "Construction"); its ConstructionTrigger implements it.
class ISavedConstruction
{
public:
    virtual ~ISavedConstruction() = default;
    virtual bool ShouldSaveState() const = 0;                            // m_saveState
    virtual void GetProgressCounts(std::vector<int32_t>& out) const = 0; // per loot requirement, in order
    virtual int32_t GetSavedUpgradeLevel() const = 0;                    // m_upgradeLevel
};

// Saved state of a loot miner (tag "LootMiner").
class ISavedLootMiner
{
public:
    virtual ~ISavedLootMiner() = default;
    virtual int32_t GetCurrentLevelIndex() const = 0; // m_currentLevelIndex
    virtual int32_t GetFarmCount() const = 0;         // m_farmCount
};

// Saved state of a building (tag "Building").
class ISavedBuilding
{
public:
    virtual ~ISavedBuilding() = default;
    virtual int32_t GetSavedUpgradeLevel() const = 0; // m_upgradeLevel
};
} // namespace Game
