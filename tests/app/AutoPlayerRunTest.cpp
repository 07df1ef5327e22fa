// The autoplayer through the program: `run --bot` starts the level with a tap, walks the player
// by the joystick to what lies about, and pays what it picked up into level 0's bridge; the
// summary's "bot" entry reports the level played. Without --bot there is no entry.
#include "RunSummary.h"

#include <string>

namespace
{

TEST(AutoPlayerRun, ShouldGatherAndPayOnLevel0ByPointerEventsAlone)
{
    const nlohmann::json s =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --bot --frames 3600 --ads instant"));
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["errors"], 0) << s.dump();
    EXPECT_EQ(s["levelStarted"], true) << "the bot's tap starts the level";
    ASSERT_TRUE(s["bot"].is_object()) << s.dump();
    const nlohmann::json& level = s["bot"]["levels"][0];
    EXPECT_EQ(level["level"], 0);
    EXPECT_GE(level["gathered"].get<int>(), 6) << "at least the logs by the start";
    ASSERT_EQ(s["sites"][0]["id"], "level0-bridge");
    const int paid = s["sites"][0]["paid"][0].get<int>() + 8 * s["sites"][0]["upgradeLevel"].get<int>();
    EXPECT_GE(paid, 6) << s.dump();

    const nlohmann::json plain =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --frames 60 --ads instant"));
    EXPECT_TRUE(plain["bot"].is_null()) << plain.dump();
}

} // namespace
