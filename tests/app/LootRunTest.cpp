// The carried loot across runs: walking over the logs at level 0's start fills the stack, the
// quit saves it, and the next run on the same data folder shows the same counts and stack;
// `save dump` shows them too.
#include "RunTollbrook.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

nlohmann::json LastJson(const std::string& out, const char* opening)
{
    const std::size_t start = out.rfind(opening);
    if (start == std::string::npos)
    {
        ADD_FAILURE() << "no " << opening << " in\n" << out;
        return {};
    }
    return nlohmann::json::parse(out.substr(start), nullptr, false);
}

TEST(LootRun, ShouldKeepTheCarriedStackAcrossRuns)
{
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("tollbrook_loot_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dataDir);
    const std::string walk =
        std::string(" --script ") + TOLLBROOK_SOURCE_DIR + "/tests/fixtures/input/walk_up.jsonl";

    const TestSupport::ProgramResult first =
        TestSupport::RunTollbrook("run --frames 900 --ads instant" + walk, dataDir);
    ASSERT_EQ(first.code, 0) << first.out;
    const nlohmann::json a = LastJson(first.out, "{\"frames\"");
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(a["errors"], 0) << first.out;
    EXPECT_GT(a["loot"]["Wood"].get<int>(), 0) << a.dump();
    EXPECT_GT(a["stack"].get<int>(), 0) << a.dump();

    const TestSupport::ProgramResult second =
        TestSupport::RunTollbrook("run --frames 120 --ads instant", dataDir);
    ASSERT_EQ(second.code, 0) << second.out;
    const nlohmann::json b = LastJson(second.out, "{\"frames\"");
    ASSERT_TRUE(b.is_object());
    EXPECT_EQ(b["loot"], a["loot"]);
    EXPECT_EQ(b["stack"], a["stack"]);

    const TestSupport::ProgramResult dump = TestSupport::RunTollbrook("save dump", dataDir);
    ASSERT_EQ(dump.code, 0) << dump.out;
    const nlohmann::json save = nlohmann::json::parse(dump.out.substr(dump.out.find('{')), nullptr, false);
    ASSERT_TRUE(save.is_object()) << dump.out;
    EXPECT_EQ(save["m_lootTypeCounts"][0], a["loot"]["Wood"]);
    EXPECT_EQ(save["m_lootTypeStack"].size(), a["stack"].get<std::size_t>());
    std::filesystem::remove_all(dataDir);
}

// The saved counts come back as saved, even above the capacity (an ad reward may hold more), and
// the saved stack is shown again.
TEST(LootRun, ShouldRestoreTheSavedCountsAndStack)
{
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("tollbrook_lootsave_" + std::to_string(::getpid())))
            .string();
    std::filesystem::remove_all(dataDir);
    ASSERT_EQ(TestSupport::RunTollbrook("run --frames 200 --ads instant", dataDir).code, 0);
    const TestSupport::ProgramResult dump = TestSupport::RunTollbrook("save dump", dataDir);
    nlohmann::json save = nlohmann::json::parse(dump.out.substr(dump.out.find('{')), nullptr, false);
    ASSERT_TRUE(save.is_object()) << dump.out;
    save["m_lootTypeCounts"] = {25, 3, 10, 2};
    save["m_lootTypeStack"] = {0, 0, 1};
    ASSERT_EQ(TestSupport::WriteSaveJson(save.dump(), dataDir).code, 0);
    const TestSupport::ProgramResult run =
        TestSupport::RunTollbrook("run --frames 200 --ads instant", dataDir);
    const nlohmann::json s = LastJson(run.out, "{\"frames\"");
    ASSERT_TRUE(s.is_object()) << run.out;
    EXPECT_EQ(s["loot"], (nlohmann::json{{"Wood", 25}, {"Stone", 3}, {"Gold", 10}, {"GoldBar", 2}}));
    EXPECT_EQ(s["stack"], 3);
    std::filesystem::remove_all(dataDir);
}

} // namespace
