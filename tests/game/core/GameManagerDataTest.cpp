// GameManagerData: the shipped asset loads, damaged assets are refused with the member named,
// and the readers answer at and beyond the ends of their tables.
#include "game/core/GameManagerData.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Game::GameManagerData;
using Game::StatType;

// Loads configurations from the shipped assets or from JSON text written to a scratch folder, then
// checks the fields, the error text and the captured log. LoadText points the global asset root at
// the scratch folder, and the root stays there until TearDown restores it and clears the asset
// cache. Tests that call LoadText several times overwrite the same file. The reader tests at the
// end build the data in memory and load nothing.
class GameManagerDataTest : public ::testing::Test
{
protected:
    // When the environment variable is set, the root already in use is kept; otherwise the assets
    // of the source tree are used. The captured log is emptied so that a test sees its own
    // messages alone.
    void SetUp() override
    {
        savedRoot = Engine::Assets::Root();
        if (!std::getenv("TOLLBROOK_ASSETS_DIR"))
        {
            Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
        }
        Engine::Log::ClearCapture();
    }
    void TearDown() override
    {
        Engine::Assets::SetRoot(savedRoot);
        // The scratch file has the same asset path as the shipped one, so a cached entry could
        // otherwise reach the next test under that name.
        Engine::Assets::ClearCache();
        // An empty path means LoadText was not called and there is no folder to delete.
        if (!scratch.empty())
        {
            std::filesystem::remove_all(scratch);
        }
    }
    // Loads `text` as config/game_manager.json from a scratch assets folder.
    std::shared_ptr<GameManagerData> LoadText(const std::string& text, std::string& error)
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        scratch = std::filesystem::temp_directory_path() / ("tollbrook-gmdata-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch / "config");
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before LoadAsset reads it.
        std::ofstream(scratch / "config" / "game_manager.json") << text;
        Engine::Assets::SetRoot(scratch.string());
        return GameManagerData::LoadAsset(GameManagerData::DEFAULT_ASSET_PATH, error);
    }

    std::string savedRoot;
    std::filesystem::path scratch;
};

TEST_F(GameManagerDataTest, ShouldLoadTheShippedConfiguration)
{
    std::string error;
    auto data = GameManagerData::LoadAsset(GameManagerData::DEFAULT_ASSET_PATH, error);
    ASSERT_NE(data, nullptr) << error;
    EXPECT_GT(data->m_minLoadingTime, 0.0f);
    EXPECT_GT(data->m_autoSaveTimeInterval, 0.0f);
    EXPECT_FALSE(data->m_playerStatsByLevel.empty());
    // The experience table needs one entry per player level, so changing the level count in the
    // asset means changing the table with it.
    EXPECT_EQ(static_cast<int>(data->m_playerNeededExpPerLevel.size()), data->m_playerLevelCount);
    ASSERT_FALSE(data->m_chestRooms.empty());
    EXPECT_EQ(data->m_chestRooms[0].chestRewards[0].rewardType, Game::RewardType::Loot);
    EXPECT_EQ(data->m_chestRooms[0].chestRewards[0].lootType, static_cast<int>(Game::LootType::Gold));
}

// An empty object is a valid configuration. The literal numbers pin the defaults themselves, which
// a comparison with a fresh GameManagerData alone would not do.
TEST_F(GameManagerDataTest, ShouldKeepTheConstructorDefaultsForAbsentFields)
{
    std::string error;
    auto data = LoadText("{}", error);
    ASSERT_NE(data, nullptr) << error;
    const GameManagerData defaults;
    EXPECT_EQ(data->m_damageTextEventDelay, defaults.m_damageTextEventDelay);
    EXPECT_EQ(data->m_minLoadingTime, 1.0f);
    EXPECT_EQ(data->m_autoSaveTimeInterval, 60.0f);
    EXPECT_EQ(data->m_playerLevelCount, 10);
    EXPECT_EQ(data->m_vibrationHit, Game::HapticType::Selection);
}

TEST_F(GameManagerDataTest, ShouldRefuseADamagedConfigurationNamingWhatIsWrong)
{
    // Each pair is a damaged text and a word the error must contain. Misspelt members are refused
    // and not skipped, also inside list entries ("strenght"). The last text breaks off in
    // mid-object, where no member can be blamed, so the file name is expected.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"([1, 2, 3])", "object"},
        {R"({"m_minLoadingTime": "long"})", "m_minLoadingTime"},
        {R"({"m_minLoadingTme": 1.0})", "m_minLoadingTme"},
        {R"({"m_vibrationHit": "Rumble"})", "m_vibrationHit"},
        {R"({"m_playerStatsByLevel": [{"movementSpeed": 5, "strenght": 3}]})", "strenght"},
        {R"({"m_chestRooms": [{"playerLevel": 1, "chestRewards": [{"rewardType": "Gem"}]}]})", "rewardType"},
        {R"({"m_lootCollectedTextColor": [1, 1]})", "m_lootCollectedTextColor"},
        {R"({"m_minLoadingTime": 1.0,)", "game_manager.json"},
    };
    for (const auto& [text, mention] : cases)
    {
        std::string error;
        EXPECT_EQ(LoadText(text, error), nullptr) << text;
        EXPECT_NE(error.find(mention), std::string::npos) << text << " -> " << error;
    }
    // A template or icon it names that can't be loaded costs only itself, with the error logged.
    const std::vector<std::pair<std::string, std::string>> leftOut = {
        {R"({"m_damageTextTemplate": "templates/NoSuchText.json"})",
         "config/game_manager.json: $.m_damageTextTemplate: left out templates/NoSuchText.json"},
        {R"({"m_lootIconsByType": ["sprites/NoSuchIcon.json"]})",
         "config/game_manager.json: $.m_lootIconsByType[0]: left out sprites/NoSuchIcon.json"},
    };
    // These loads succeed, so the message is looked for in the log and not in `error`. Clearing
    // the log for each case keeps an earlier message from satisfying a later one.
    for (const auto& [text, mention] : leftOut)
    {
        Engine::Log::ClearCapture();
        std::string error;
        EXPECT_NE(LoadText(text, error), nullptr) << text << " -> " << error;
        EXPECT_TRUE(Engine::Log::Contains(mention, Engine::LogLevel::Error)) << text;
    }
}

// Durations, intervals and counts outside their bounds load clamped, with one warning naming
// the file and the field, and `assets check` reports the same file and field.
TEST_F(GameManagerDataTest, ShouldClampDurationsAndCountsOutsideTheirBoundsWithOneWarning)
{
    struct Case
    {
        const char* text;
        const char* field;
        // Lambdas without captures convert to this plain function pointer. All fields are read as
        // float so that one table can hold durations and counts.
        float (*read)(const GameManagerData&);
        float expected;
    };
    // Both ends are covered: -1 and 0 rise to an interval of 1, 1e12 falls to 86400, -0.5 rises to
    // 0, and a level count of 0 becomes 1. These bounds are exact as floats, so plain equality
    // works below.
    const Case cases[] = {
        {R"({"m_autoSaveTimeInterval": -1})", "m_autoSaveTimeInterval",
         [](const GameManagerData& d) { return d.m_autoSaveTimeInterval; }, 1.0f},
        {R"({"m_autoSaveTimeInterval": 0})", "m_autoSaveTimeInterval",
         [](const GameManagerData& d) { return d.m_autoSaveTimeInterval; }, 1.0f},
        {R"({"m_minLoadingTime": 1e12})", "m_minLoadingTime",
         [](const GameManagerData& d) { return d.m_minLoadingTime; }, 86400.0f},
        {R"({"m_reviveInvulnerableDuration": -0.5})", "m_reviveInvulnerableDuration",
         [](const GameManagerData& d) { return d.m_reviveInvulnerableDuration; }, 0.0f},
        {R"({"m_playerLevelCount": 0})", "m_playerLevelCount",
         [](const GameManagerData& d) { return float(d.m_playerLevelCount); }, 1.0f},
    };
    for (const Case& c : cases)
    {
        Engine::Log::ClearCapture();
        std::string error;
        auto data = LoadText(c.text, error);
        ASSERT_NE(data, nullptr) << c.text << ": " << error;
        EXPECT_EQ(c.read(*data), c.expected) << c.text;
        const std::string where = std::string("config/game_manager.json: $.") + c.field + ": ";
        EXPECT_EQ(Engine::Log::Count(where), 1) << c.text;
        EXPECT_TRUE(Engine::Log::Contains("is outside", Engine::LogLevel::Warning)) << c.text;

        // The scratch folder holds nothing but this one configuration, so a single problem is
        // expected.
        const auto problems = Engine::Assets::CheckAll(scratch.string());
        ASSERT_EQ(problems.size(), 1u) << c.text << ": " << ::testing::PrintToString(problems);
        // Searching backwards from position 0 can match only at the start, so this means "begins
        // with `where`".
        EXPECT_EQ(problems[0].rfind(where, 0), 0u) << problems[0];
    }
}

TEST_F(GameManagerDataTest, ShouldAnswerStatReadersOnlyInsideTheTable)
{
    GameManagerData data;
    // Each row is filled by position: speed, loot value, health, strength, capacity. Reordering
    // the members of the row type would shift these numbers without a compile error.
    data.m_playerStatsByLevel = {{5.0f, 1, 100, 10, 20}, {5.5f, 2, 120, 12, 25}};
    struct StatCase
    {
        StatType type;
        int level;
        // No value stands for "no such level or stat", which a plain 0 could not tell from a real
        // stat of 0.
        std::optional<float> expected;
    };
    const std::vector<StatCase> cases = {
        {StatType::MovementSpeed, 0, 5.0f},      {StatType::LootValue, 1, 2.0f},
        {StatType::MaxHealth, 1, 120.0f},        {StatType::Strength, 0, 10.0f},
        {StatType::LootCapacity, 1, 25.0f},      {StatType::MaxHealth, 2, std::nullopt},
        {StatType::MaxHealth, -1, std::nullopt}, {StatType::None, 0, std::nullopt},
        {StatType::Count, 0, std::nullopt},
    };
    for (const StatCase& c : cases)
    {
        EXPECT_EQ(data.GetStatValue(c.type, c.level), c.expected)
            << static_cast<int>(c.type) << " at level " << c.level;
    }
    EXPECT_TRUE(data.IsLevelInRange(1));
    EXPECT_FALSE(data.IsLevelInRange(2));
    // Upgrading needs a next row. With two rows, level 0 can go to 1, but level 1 would need row
    // 2.
    EXPECT_TRUE(data.IsLevelUpgradable(0));
    EXPECT_FALSE(data.IsLevelUpgradable(1)) << "the last level has nothing above it";
    EXPECT_FALSE(GameManagerData().IsLevelUpgradable(0)) << "an empty table";
}

TEST_F(GameManagerDataTest, ShouldFindPetsAndFarmToolsOrLogTheMissingToolType)
{
    GameManagerData data;
    data.m_petTemplates.resize(3);
    data.m_petTemplates[0].id = "pet_cat";
    data.m_petTemplates[1].id = "pet_minion";
    data.m_petTemplates[2].id = "pet_minion";
    EXPECT_EQ(data.GetPetTemplate("pet_minion"), &data.m_petTemplates[1]) << "the first match";
    EXPECT_EQ(data.GetPetTemplate("pet_dog"), nullptr);

    Game::FarmToolParam sickle;
    sickle.toolType = Game::FarmToolType::Sickle;
    sickle.param.lootSpawnCount = 3;
    data.m_farmToolParams = {sickle};
    ASSERT_NE(data.GetFarmParamByToolType(Game::FarmToolType::Sickle), nullptr);
    EXPECT_EQ(data.GetFarmParamByToolType(Game::FarmToolType::Sickle)->lootSpawnCount, 3);
    // The log is still empty of failures after the search for "pet_dog", so a missing pet gives
    // null quietly, while a missing tool or tool parameter below is also logged as an error.
    EXPECT_FALSE(Engine::Log::Contains("failed to get"));

    EXPECT_EQ(data.GetFarmToolByType(Game::FarmToolType::WaterCan), nullptr);
    EXPECT_TRUE(Engine::Log::Contains("failed to get farm tool by type: WaterCan", Engine::LogLevel::Error));
    EXPECT_EQ(data.GetFarmParamByToolType(Game::FarmToolType::SeedRV), nullptr);
    EXPECT_TRUE(
        Engine::Log::Contains("failed to get farm param for tool type: SeedRV", Engine::LogLevel::Error));
}

} // namespace
