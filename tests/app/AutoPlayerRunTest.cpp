// The autoplayer through the program: `run --bot` starts the level with a tap, walks the player
// by the joystick to the trees and logs by the start, chops, and builds level 0's bridge; the
// summary's "bot" entry reports the level played. Without --bot there is no entry. Level 0's fight
// is won by taps and the stick alone: FIGHT once the formation is full, the waves beaten.
#include "RunSummary.h"

#include <string>

namespace
{

TEST(AutoPlayerRun, ShouldGatherAndPayOnLevel0ByPointerEventsAlone)
{
    const nlohmann::json s =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --bot --frames 7200 --ads instant"));
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["errors"], 0) << s.dump();
    EXPECT_EQ(s["levelStarted"], true) << "the bot's tap starts the level";
    ASSERT_TRUE(s["bot"].is_object()) << s.dump();
    const nlohmann::json& level = s["bot"]["levels"][0];
    EXPECT_EQ(level["level"], 0);
    EXPECT_GE(level["gathered"].get<int>(), 6) << "at least the logs by the start";
    EXPECT_GE(level["sitesFinished"].get<int>(), 1) << "the bridge: chopped, carried and paid";
    EXPECT_GT(level["firstSiteFrame"].get<int>(), 0);
    ASSERT_EQ(s["sites"][0]["id"], "level0-bridge");
    EXPECT_EQ(s["sites"][0]["stage"], 1) << s.dump();

    EXPECT_EQ(level["won"], true) << s.dump();

    const nlohmann::json plain =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --frames 60 --ads instant"));
    EXPECT_TRUE(plain["bot"].is_null()) << plain.dump();
}

TEST(AutoPlayerRun, ShouldWinLevel0sFightByPointerEventsAlone)
{
    const nlohmann::json s =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --bot --level 0 --frames 4200 --ads instant"));
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["errors"], 0) << s.dump();
    const nlohmann::json& level = s["bot"]["levels"][0];
    EXPECT_EQ(level["level"], 0);
    EXPECT_EQ(level["won"], true) << s.dump();
    EXPECT_EQ(level["deaths"], 0) << s.dump();
    EXPECT_EQ(s["fights"], nlohmann::json({{"started", 1}, {"won", 1}, {"lost", 0}})) << s.dump();
    EXPECT_EQ(s["fight"]["spawnerEnded"], true) << s.dump();
    EXPECT_EQ(s["fight"]["enemies"], 0) << s.dump();
}

} // namespace
