// The sound table asset: the shipped table names every sound id the game's code plays, each
// with a clip that loads; damaged tables fail or report the bad rows by file and JSON path.
#include "helpers/audio/SoundTable.h"

#include "engine/core/Assets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace
{

using Helpers::SoundTable;

class SoundTableTest : public ::testing::Test
{
protected:
    void SetUp() override { previousRoot = Engine::Assets::Root(); }
    void TearDown() override
    {
        Engine::Assets::SetRoot(previousRoot);
        if (!scratch.empty())
        {
            std::filesystem::remove_all(scratch);
        }
    }
    // A scratch assets folder with one synthesised clip and the given sound table.
    void UseScratchTable(const std::string& tableJson)
    {
        scratch = std::filesystem::temp_directory_path() /
                  ("tollbrook-sounds-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(scratch / "audio/sfx");
        std::ofstream(scratch / "audio/sfx/beep.json")
            << R"({"sampleRate": 8000, "layers": [{"wave": "sine", "length": 0.05, "frequency": 440}]})";
        std::ofstream(scratch / "audio/sounds.json") << tableJson;
        Engine::Assets::SetRoot(scratch.string());
    }
    std::string previousRoot;
    std::filesystem::path scratch;
};

TEST_F(SoundTableTest, ShouldGiveEverySoundIdOfTheGameAClipThatLoads)
{
    Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
    std::string error;
    const auto table = SoundTable::LoadAsset(SoundTable::DEFAULT_ASSET_PATH, error);
    ASSERT_NE(table, nullptr) << error;
    EXPECT_TRUE(table->m_problems.empty()) << table->m_problems.front();
    std::set<std::string> ids;
    for (const Helpers::SoundData& row : table->m_dataArray)
    {
        ids.insert(row.m_ID);
        ASSERT_TRUE(row.m_clip) << row.m_ID;
        EXPECT_GT(row.m_clip->Length(), 0.0) << row.m_ID << " plays something";
    }
    for (const char* id : {"loot_collect_wood", "loot_build", "cut_wood", "player_hit_enemy_melee",
                           "player_level_up", "button_click", "button_click_release", "toggle", "skin_unlock",
                           "skin_equip", "open_messagebox_info", "open_messagebox_error", "open_window",
                           "close_window_or_messagebox", "player_footstep", "player_take_damage"})
    {
        EXPECT_TRUE(ids.count(id)) << id;
    }
}

TEST_F(SoundTableTest, ShouldRefuseAMalformedTableNamingTheFileAndPath)
{
    struct Case
    {
        const char* label;
        const char* json;
        const char* fragment;
    };
    const Case cases[] = {
        {"not an object", R"([1, 2])", "audio/sounds.json"},
        {"unknown field", R"({"m_dataArray": [], "m_extra": 1})", "m_extra"},
        {"clip that does not exist", R"({"m_dataArray": [{"m_ID": "a", "m_clip": "audio/sfx/none.json"}]})",
         "m_dataArray[0]"},
        {"volume of the wrong type",
         R"({"m_dataArray": [{"m_ID": "a", "m_clip": "audio/sfx/beep.json", "m_volume": "loud"}]})",
         "m_volume"},
        {"broken JSON", R"({"m_dataArray": [)", "audio/sounds.json"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        UseScratchTable(c.json);
        std::string error;
        EXPECT_EQ(SoundTable::LoadAsset(SoundTable::DEFAULT_ASSET_PATH, error), nullptr);
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

TEST_F(SoundTableTest, ShouldListBadRowsAndKeepTheRest)
{
    UseScratchTable(R"({"m_dataArray": [
        {"m_ID": "ok", "m_clip": "audio/sfx/beep.json"},
        {"m_ID": "", "m_clip": "audio/sfx/beep.json"},
        {"m_ID": "ok", "m_clip": "audio/sfx/beep.json"},
        {"m_ID": "silent"},
        {"m_ID": "loud", "m_clip": "audio/sfx/beep.json", "m_volume": 3}]})");
    std::string error;
    const auto table = SoundTable::LoadAsset(SoundTable::DEFAULT_ASSET_PATH, error);
    ASSERT_NE(table, nullptr) << error;
    EXPECT_EQ(table->m_dataArray.size(), 5u);
    ASSERT_EQ(table->m_problems.size(), 4u);
    EXPECT_NE(table->m_problems[0].find("m_dataArray[1].m_ID: the id is empty"), std::string::npos);
    EXPECT_NE(table->m_problems[1].find("m_dataArray[2].m_ID: the id \"ok\" is used twice"),
              std::string::npos);
    EXPECT_NE(table->m_problems[2].find("m_dataArray[3].m_clip: no clip"), std::string::npos);
    EXPECT_NE(table->m_problems[3].find("m_dataArray[4].m_volume"), std::string::npos);
}

} // namespace
