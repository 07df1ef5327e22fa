// Recording a headless session and replaying it: `run --bot --record` writes the session, and
// `run --script` of it without --bot, in a fresh data folder, reaches the same summary. A replay
// refuses the player's own (non-empty) data folder, --bot, and an option the recording contradicts.
#include "RunSummary.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace
{

TEST(RecordRun, ShouldReplayABotSessionToTheSameSummary)
{
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("tollbrook_record_" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const std::string played = (base / "played").string();
    const std::string recording = (base / "session.jsonl").string();
    ASSERT_EQ(TestSupport::RunTollbrook("run --frames 120 --ads instant", played).code, 0); // a save exists
    const nlohmann::json a = TestSupport::RunSummary(
        TestSupport::RunTollbrook("run --bot --frames 1500 --ads instant --record " + recording, played));
    ASSERT_TRUE(a.is_object());
    EXPECT_GT(a["bot"]["levels"][0]["gathered"].get<int>(), 0) << a.dump();

    const nlohmann::json b = TestSupport::RunSummary(
        TestSupport::RunTollbrook("run --frames 1500 --script " + recording, (base / "replay").string()));
    ASSERT_TRUE(b.is_object());
    EXPECT_EQ(b["replay"]["matches"], true) << b.dump();
    EXPECT_EQ(b["loot"], a["loot"]);
    EXPECT_EQ(b["sites"], a["sites"]);
    EXPECT_EQ(b["player"], a["player"]);

    const struct
    {
        std::string args;
        std::string dataDir;
        const char* error;
    } refused[] = {
        {"run --frames 10 --script " + recording, played, "replays into an empty or new data folder"},
        {"run --frames 10 --bot --script " + recording, (base / "r2").string(), "without the autoplayer"},
        {"run --frames 10 --level 1 --script " + recording, (base / "r3").string(), "contradicts"},
    };
    for (const auto& r : refused)
    {
        const TestSupport::ProgramResult out = TestSupport::RunTollbrook(r.args, r.dataDir);
        EXPECT_NE(out.code, 0) << r.args;
        EXPECT_NE(out.out.find(r.error), std::string::npos) << r.args << "\n" << out.out;
    }
    std::filesystem::remove_all(base);
}

} // namespace
