// Level 0's fight as a player plays it: walk into the start-fight zone, wait there for the formation
// to fill, tap FIGHT and walk over to where the units meet the waves; the run ends with the five
// enemies of both waves killed and the fight won.
#include "RunTollbrook.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace
{

TEST(FightRun, ShouldWinLevelZerosFightWithTheCommittedScript)
{
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("tollbrook_fight_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(dataDir);
    const TestSupport::ProgramResult run =
        TestSupport::RunTollbrook(std::string("run --frames 4800 --ads instant --script ") +
                                      TOLLBROOK_SOURCE_DIR + "/tests/scripts/level0-fight.jsonl",
                                  dataDir);
    ASSERT_EQ(run.code, 0) << run.out;
    const std::size_t start = run.out.rfind("{\"frames\"");
    ASSERT_NE(start, std::string::npos) << run.out;
    const nlohmann::json summary = nlohmann::json::parse(run.out.substr(start), nullptr, false);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(summary["errors"], 0) << run.out;
    EXPECT_EQ(summary["levelState"], "Fighting") << summary.dump();
    EXPECT_EQ(summary["fight"]["kills"], 5) << summary.dump();
    EXPECT_EQ(summary["fight"]["won"], true) << summary.dump();
    EXPECT_EQ(summary["fight"]["spawnerEnded"], true) << summary.dump();
    EXPECT_EQ(summary["fights"], nlohmann::json({{"started", 1}, {"won", 1}, {"lost", 0}})) << summary.dump();
    std::filesystem::remove_all(dataDir);
}

} // namespace
