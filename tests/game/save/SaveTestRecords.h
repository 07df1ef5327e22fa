// Records shared by the save tests: the record the fixture generator writes as exact.dat.
#pragma once

#include "game/save/SaveData.h"
#include "game/save/SaveDataJson.h"

#include <bit>
#include <limits>

namespace SaveTest
{
// Mirrors Exact() in tools/savegen/SaveGen.cs.
inline Game::SaveData ExactRecord()
{
    using namespace Game;
    SaveData d;
    d.m_levelIndex = 7;
    d.m_numCompletedLevels = 3;
    d.m_levelCount = 12;
    d.m_gameplayStartCount = 40;
    d.m_settings = Settings{false, true, false, 2};
    d.m_hasSeenPrivacyPolicy = true;
    d.m_hasConsentAnalytics = false;
    d.m_hasConsentAdvertising = true;
    d.m_lootTypeCounts = {120, 45, 2147483647, -3};
    d.m_lootTypeStack = {0, 0, 1, 3, 0};
    d.m_constructions = {ConstructionSaveData{"bridge-01", {10, 20}, 1},
                         ConstructionSaveData{"gate-\u00e9\u65e5-02", {5}, 0}};
    d.m_lootMiners = {LootMinerSaveData{"miner-a", 2, 17}, LootMinerSaveData{"miner-b", 0, 0}};
    d.m_buildings = {BuildingSaveData{"smithy", 4}};
    d.m_timeLastSave = 0x4000000000000000LL | 638400000000000000LL;
    d.m_totalPlayTime = 12345.625f;
    d.m_hasSeenReviewPrompt = true;
    d.m_buffs = {BuffData{1.5f, 30.0f}, std::nullopt, std::nullopt,
                 BuffData{std::bit_cast<float>(0xFFC00000u),
                          std::numeric_limits<float>::infinity()}}; // the platform's NaN
    d.m_unlockSkinIndices = {0, 5, 2};
    d.m_equippedSkins = {0, 5};
    d.m_rvWatchCounts = {0, 1, 2, 0, 0, 3};
    d.m_playerLevel = 6;
    d.m_statLevels = {1, 2, 3, 4, 0};
    d.m_pets = {PetSaveData{"cat", PetSaveState::Equipped}, PetSaveData{"dog", PetSaveState::Unlocked},
                PetSaveData{"owl", PetSaveState::Locked}};
    d.m_playerExp = 250;
    d.m_lootTypesVisible = {0, 1, 2};
    d.m_skinPopupsSeen = {"Royal Knight", "Pirate"};
    return d;
}

// Records compare through their JSON form, which holds every member (NaN included, as text).
inline std::string JsonOf(const Game::SaveData& d)
{
    return Game::SaveJson::ToJson(d).dump();
}
} // namespace SaveTest
