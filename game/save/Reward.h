// A reward granted through SaveDataManager::GiveReward (chest rooms and other reward sources).
#pragma once

#include <string>

namespace Game
{
enum class RewardType
{
    None = -1,
    Loot = 0,
    Skin = 1,
    Count = 2,
};

struct Reward
{
    RewardType rewardType = RewardType::None;
    int lootType = -1; // a LootType value
    int lootCount = 0;
    std::string skinName;
};
} // namespace Game
