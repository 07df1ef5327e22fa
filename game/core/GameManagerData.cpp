// GameManagerData: the field list shared by loading and validation, and the readers.
#include "game/core/GameManagerData.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"

namespace Game
{

namespace
{

// `tollbrook assets check`: the configuration must load as the game loads it.
const bool s_validatorRegistered = []
{
    // The registering happens while this constant is initialised; the lambda passed in only runs
    // when a check calls it with a path.
    Engine::Assets::RegisterValidator(GameManagerData::DEFAULT_ASSET_PATH,
                                      [](const std::string& path)
                                      {
                                          // An empty list means the asset loaded. A failed load
                                          // puts each line of its error text in the list as a
                                          // separate problem, and the loaded object itself is
                                          // dropped at once.
                                          std::vector<std::string> problems;
                                          std::string error;
                                          if (!GameManagerData::LoadAsset(path, error))
                                          {
                                              for (std::string& line : Engine::Assets::SplitLines(error))
                                                  problems.push_back(std::move(line));
                                          }
                                          return problems;
                                      });
    Engine::Assets::RequireAsset(GameManagerData::DEFAULT_ASSET_PATH, "the game's configuration");
    return true;
}();

} // namespace

// Each value that needs conversion is copied into a local, shown to the visitor and copied back,
// so the visitor can read or replace it. A value the visitor leaves alone returns unchanged.
void VisitValue(Engine::FieldVisitor& v, Reward& reward)
{
    // These numbers are cast straight to RewardType below, so they must stay equal to its
    // enumerators.
    static const Engine::EnumEntry REWARD_TYPES[] = {{"None", -1}, {"Loot", 0}, {"Skin", 1}, {"Count", 2}};
    v.BeginStruct();
    // EndField belongs to a BeginField that returned true, which is why it sits inside the branch.
    if (v.BeginField("rewardType"))
    {
        int rewardType = static_cast<int>(reward.rewardType);
        v.Enum(rewardType, REWARD_TYPES);
        reward.rewardType = static_cast<RewardType>(rewardType);
        v.EndField();
    }
    // Reward stores its loot type as a plain int. Passing it through LootType lets the data use
    // the enum's names: "Gold" ends up as 2 in reward.lootType.
    LootType lootType = static_cast<LootType>(reward.lootType);
    v("lootType", lootType);
    reward.lootType = static_cast<int>(lootType);
    v("lootCount", reward.lootCount);
    v("skinName", reward.skinName);
    v.EndStruct();
}

// Bounds of the durations and counts: outside them a timer would fire every frame or never.
constexpr Engine::FieldRange SECONDS = Engine::FieldRanges::Seconds;
// The upper bound is one day, 24 * 60 * 60 = 86400 seconds; the default of 60 lies well inside.
constexpr Engine::FieldRange AUTO_SAVE_INTERVAL{1.0, 86400.0}; // [s] never more than once a second
// A count starts at 1 because there must be at least one level, while an index starts at 0.
constexpr Engine::FieldRange LEVEL_COUNT{1.0, 10000.0};
constexpr Engine::FieldRange LEVEL_INDEX{0.0, 10000.0};

// The strings are the member names used in the asset, so renaming one here means renaming it in
// the data too. LoadAsset runs this on a freshly built object, so a member the visitor does not
// touch keeps its default from the class. A third argument gives the bounds for that member.
void GameManagerData::Fields(Engine::FieldVisitor& f)
{
    f("m_disablePrivacyPolicy", m_disablePrivacyPolicy);
    f("m_lootCapacityEnabled", m_lootCapacityEnabled);
    f("m_playerExpEnabled", m_playerExpEnabled);
    f("m_playerExpToUnlockNewWorldEnabled", m_playerExpToUnlockNewWorldEnabled);
    f("m_unitSelectRandomTargetInRange", m_unitSelectRandomTargetInRange);
    f("m_charMovementVelocityEpsilon", m_charMovementVelocityEpsilon);
    f("m_winScreenDelay", m_winScreenDelay, SECONDS);
    f("m_loseScreenDelay", m_loseScreenDelay, SECONDS);
    f("m_randomLevelOrderAfterCompletion", m_randomLevelOrderAfterCompletion);
    f("m_randomLevelIndexMin", m_randomLevelIndexMin, LEVEL_INDEX);
    f("m_lootCollectedTextTemplate", m_lootCollectedTextTemplate);
    f("m_damageTextTemplate", m_damageTextTemplate);
    f("m_damageTextEventDelay", m_damageTextEventDelay, SECONDS);
    f("m_reviveKillRadius", m_reviveKillRadius);
    f("m_reviveInvulnerableDuration", m_reviveInvulnerableDuration, SECONDS);
    f("m_goldOnWinRVMultiplier", m_goldOnWinRVMultiplier);
    f("m_minLoadingTime", m_minLoadingTime, SECONDS);
    f("m_rigidbodyDisableRange", m_rigidbodyDisableRange);
    f("m_minionDestroyDisabledResourcesRange", m_minionDestroyDisabledResourcesRange);
    f("m_minionDestroyDisabledResourcesDelay", m_minionDestroyDisabledResourcesDelay, SECONDS);
    f("m_minionCollectDisabledLootRange", m_minionCollectDisabledLootRange);
    f("m_lootCollectedTextColor", m_lootCollectedTextColor);
    f("m_lootCollectedTextRandomOffset", m_lootCollectedTextRandomOffset);
    f("m_expAddedTextColor", m_expAddedTextColor);
    f("m_expAddedTextOffset", m_expAddedTextOffset);
    f("m_expAddedTextRandomOffset", m_expAddedTextRandomOffset);
    f("m_autoSaveTimeInterval", m_autoSaveTimeInterval, AUTO_SAVE_INTERVAL);
    f("m_constructionDelayPayAfterUpgrade", m_constructionDelayPayAfterUpgrade, SECONDS);
    f("m_constructionDelayCameraReset", m_constructionDelayCameraReset, SECONDS);
    f("m_healthBarColorPlayer", m_healthBarColorPlayer);
    f("m_healthBarColorPlayerUnit", m_healthBarColorPlayerUnit);
    f("m_healthBarColorEnemyUnit", m_healthBarColorEnemyUnit);
    f("m_skinPopupTimes", m_skinPopupTimes);
    f("m_royalLootMultiplier", m_royalLootMultiplier);
    f("m_playerLevelCount", m_playerLevelCount, LEVEL_COUNT);
    f("m_playerNeededExpPerLevel", m_playerNeededExpPerLevel);
    f("m_chestRooms", m_chestRooms);
    f("m_screenShakePlayerTakeDamage", m_screenShakePlayerTakeDamage);
    f("m_petTemplates", m_petTemplates);
    f("m_petMinRangeToTeleport", m_petMinRangeToTeleport);
    f("m_vibrationLootConsumed", m_vibrationLootConsumed);
    f("m_vibrationHit", m_vibrationHit);
    f("m_buffTriggerTemplates", m_buffTriggerTemplates);
    f("m_buffIcons", m_buffIcons);
    f("m_buffChances", m_buffChances);
    f("m_buffNames", m_buffNames);
    f("m_rvGetBuffTimeIntervalMin", m_rvGetBuffTimeIntervalMin, SECONDS);
    f("m_rvGetBuffTimeIntervalMax", m_rvGetBuffTimeIntervalMax, SECONDS);
    f("m_rvGetBuffWindowDuration", m_rvGetBuffWindowDuration, SECONDS);
    f("m_rvGetBuffWindowOffsetWorldSpace", m_rvGetBuffWindowOffsetWorldSpace);
    // The length of this table decides which levels IsLevelInRange and IsLevelUpgradable accept;
    // m_playerLevelCount plays no part in them.
    f("m_playerStatsByLevel", m_playerStatsByLevel);
    f("m_playerUpgradeCostByLevel", m_playerUpgradeCostByLevel);
    f("m_lootTemplatesByType", m_lootTemplatesByType);
    f("m_lootIconsByType", m_lootIconsByType);
    // Entries are looked up by their toolType and not by position, so their order matters only if
    // two share a type: the first one wins.
    f("m_farmToolParams", m_farmToolParams);
}

// Whole-number stats are converted to float so that one return type serves all five. An empty
// result means there is no such value, which differs from a stat that is 0.
std::optional<float> GameManagerData::GetStatValue(StatType type, int level) const
{
    // This has to come before the indexing: a negative level cast to std::size_t would become a
    // huge index.
    if (!IsLevelInRange(level))
    {
        return std::nullopt;
    }
    const Stats& stats = m_playerStatsByLevel[static_cast<std::size_t>(level)];
    switch (type)
    {
    case StatType::MovementSpeed:
        return stats.movementSpeed;
    case StatType::LootValue:
        return static_cast<float>(stats.lootValue);
    case StatType::MaxHealth:
        return static_cast<float>(stats.maxHealth);
    case StatType::Strength:
        return static_cast<float>(stats.strength);
    case StatType::LootCapacity:
        return static_cast<float>(stats.lootCapacity);
    // None, Count and any number without an enumerator end up here.
    default:
        return std::nullopt;
    }
}

bool GameManagerData::IsLevelInRange(int level) const
{
    return level >= 0 && level < static_cast<int>(m_playerStatsByLevel.size());
}

// The last level has nothing above it: with 5 entries, levels 0 to 3 can be upgraded and 4 cannot.
// The cast to int comes before the subtraction, so an empty table gives -1 and refuses every
// level, where an unsigned size would wrap around.
bool GameManagerData::IsLevelUpgradable(int level) const
{
    return level >= 0 && level < static_cast<int>(m_playerStatsByLevel.size()) - 1;
}

// The result points into m_petTemplates, so it must not be used after this object is gone or that
// vector has changed. A missing id returns null without a log entry, unlike the farm tool lookups.
const PetTemplateEntry* GameManagerData::GetPetTemplate(const std::string& id) const
{
    for (const PetTemplateEntry& pet : m_petTemplates)
    {
        if (pet.id == id)
        {
            return &pet;
        }
    }
    return nullptr;
}

const FarmToolParam* GameManagerData::GetFarmToolByType(FarmToolType toolType) const
{
    for (const FarmToolParam& tool : m_farmToolParams)
    {
        if (tool.toolType == toolType)
        {
            return &tool;
        }
    }
    // The name can be null for a value outside the enum's table, hence the "?" in the message.
    const char* name = Engine::EnumName(toolType);
    Engine::Log::Error("failed to get farm tool by type: {0}", name ? name : "?");
    return nullptr;
}

// Runs its own search instead of calling GetFarmToolByType, so a miss logs a single message worded
// for this request. The result points inside the matching entry and lives no longer than it does.
const FarmParam* GameManagerData::GetFarmParamByToolType(FarmToolType toolType) const
{
    for (const FarmToolParam& tool : m_farmToolParams)
    {
        if (tool.toolType == toolType)
        {
            return &tool.param;
        }
    }
    const char* name = Engine::EnumName(toolType);
    Engine::Log::Error("failed to get farm param for tool type: {0}", name ? name : "?");
    return nullptr;
}

// The fields are read into a new object holding the defaults. If reading fails, that object is
// discarded, so callers get either a complete configuration or null, never a half-filled one.
std::shared_ptr<GameManagerData> GameManagerData::LoadAsset(const std::string& path, std::string& error)
{
    auto data = std::make_shared<GameManagerData>();
    if (!Engine::ReadAssetFields(
            path, "the configuration", [&](Engine::FieldVisitor& f) { data->Fields(f); }, error))
    {
        return nullptr;
    }
    return data;
}

} // namespace Game
