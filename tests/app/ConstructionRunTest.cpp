// Construction sites through the program: a run that walks a loaded player into level 0's bridge
// site pays, builds its first stage and quits (which saves); the next run on the same data folder,
// without input, reports the same sites, counts and carried stack.
#include "RunSummary.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{

TEST(ConstructionRun, ShouldReportThePaidSitesAgainInTheNextRun)
{
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("tollbrook_sites_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dataDir);
    ASSERT_EQ(TestSupport::RunTollbrook("run --frames 120 --ads instant", dataDir).code, 0);
    // The player starts with 20 wood, 10 of them on its back.
    const TestSupport::ProgramResult dump = TestSupport::RunTollbrook("save dump", dataDir);
    nlohmann::json save = nlohmann::json::parse(dump.out.substr(dump.out.find('{')), nullptr, false);
    ASSERT_TRUE(save.is_object()) << dump.out;
    save["m_lootTypeCounts"] = {20, 0, 10, 0};
    save["m_lootTypeStack"] = std::vector<int>(10, 0);
    ASSERT_EQ(TestSupport::WriteSaveJson(save.dump(), dataDir).code, 0);

    const std::string walk =
        std::string(" --script ") + TOLLBROOK_SOURCE_DIR + "/tests/fixtures/input/pay_bridge.jsonl";
    const nlohmann::json a =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --frames 600 --ads instant" + walk, dataDir));
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(a["errors"], 0) << a.dump();
    ASSERT_TRUE(a["sites"].is_array() && !a["sites"].empty()) << a.dump();
    const nlohmann::json& bridge = a["sites"][0];
    EXPECT_EQ(bridge["id"], "level0-bridge");
    EXPECT_EQ(bridge["stage"], 0) << "8 wood build the frame";
    EXPECT_EQ(bridge["upgradeLevel"], 1);
    EXPECT_EQ(bridge["paid"], (nlohmann::json{6, 0})) << "then the deck's wood after the pause";
    EXPECT_GT(a["stack"].get<int>(), 0) << a.dump();

    const nlohmann::json b =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --frames 120 --ads instant", dataDir));
    ASSERT_TRUE(b.is_object());
    EXPECT_EQ(b["sites"], a["sites"]);
    EXPECT_EQ(b["loot"], a["loot"]);
    EXPECT_EQ(b["stack"], a["stack"]);
    std::filesystem::remove_all(dataDir);
}

} // namespace
