// Recording a headless session and replaying it: `run --bot --record` writes the session, and
// `run --script` of it without --bot, in a fresh data folder, reaches the same summary. A replay
// refuses the player's own (non-empty) data folder, --bot, and an option the recording contradicts.
#include "RunSummary.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

TEST(RecordRun, ShouldReplayABotSessionToTheSameSummary)
{
    const TestSupport::ScratchDir base("tollbrook_record");
    const std::string played = base / "played";
    const std::string recording = base / "session.jsonl";
    ASSERT_EQ(TestSupport::RunTollbrook("run --frames 120 --ads instant", played).code, 0); // a save exists
    const nlohmann::json a = TestSupport::RunSummary(TestSupport::RunTollbrook(
        "run --bot --frames 1500 --scene 1 --ads instant --record " + recording, played));
    ASSERT_TRUE(a.is_object());
    EXPECT_GT(a["bot"]["levels"][0]["gathered"].get<int>(), 0) << a.dump();

    // Without --frames the replay runs as long as the session did.
    const nlohmann::json b =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --script " + recording, base / "replay"));
    ASSERT_TRUE(b.is_object());
    EXPECT_EQ(b["replay"]["matches"], true) << b.dump();
    EXPECT_EQ(b["loot"], a["loot"]);
    EXPECT_EQ(b["sites"], a["sites"]);
    EXPECT_EQ(b["player"], a["player"]);

    std::ofstream(base / "kind.jsonl") << "{\"start\":{\"level\":3}}\n";
    std::ofstream(base / "screen.jsonl") << "{\"start\":{\"screen\":[5,5]}}\n";
    const struct
    {
        std::string args;
        std::string dataDir;
        const char* error;
    } refused[] = {
        {"run --frames 10 --script " + recording, played, "replays into an empty or new data folder"},
        {"run --frames 10 --bot --script " + recording, base / "r2", "without the autoplayer"},
        {"run --frames 10 --level 1 --script " + recording, base / "r3", "contradicts"},
        {"run --screen 600x1000 --script " + recording, base / "r4",
         "--screen 600x1000 contradicts the recording's 540x960"},
        {"run --seed 3 --script " + recording, base / "r5", "--seed 3 contradicts the recording's 0"},
        {"run --script " + base / "kind.jsonl", base / "r7", "\"start\" line has a value of the wrong kind"},
        {"run --script " + base / "screen.jsonl", base / "r8", "\"screen\" 5x5 is not a screen size"},
        {"run --scene 0 --script " + recording, base / "r6", "--scene 0 contradicts the recording's 1"},
    };
    for (const auto& r : refused)
    {
        const TestSupport::ProgramResult out = TestSupport::RunTollbrook(r.args, r.dataDir);
        EXPECT_NE(out.code, 0) << r.args;
        EXPECT_NE(out.out.find(r.error), std::string::npos) << r.args << "\n" << out.out;
    }
}

// A recording taken on another screen, seed and scene replays with them, and a session cut off
// mid-line (killed while writing) replays to its last whole frame.
TEST(RecordRun, ShouldReplayWithTheRecordedStartAndUpToTheLastWholeFrame)
{
    const TestSupport::ScratchDir base("tollbrook_record_start");
    const std::string recording = base / "session.jsonl";
    const nlohmann::json a = TestSupport::RunSummary(TestSupport::RunTollbrook(
        "run --bot --frames 400 --scene 1 --seed 9 --screen 600x1000 --record " + recording,
        base / "played"));
    const nlohmann::json b =
        TestSupport::RunSummary(TestSupport::RunTollbrook("run --script " + recording, base / "replay"));
    ASSERT_TRUE(a.is_object() && b.is_object());
    EXPECT_EQ(b["frames"], 400);
    EXPECT_EQ(b["replay"]["matches"], true) << b.dump();

    // Cut the file in the middle of a line near its end, the summary gone with it.
    std::string text;
    {
        std::ifstream in(recording);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t lastFrameLine = text.rfind("{\"frame\":", text.rfind("{\"summary\""));
    ASSERT_NE(lastFrameLine, std::string::npos);
    const int64_t lastFrame = std::stoll(text.substr(lastFrameLine + 9));
    const std::size_t previousLine = text.rfind("{\"frame\":", lastFrameLine - 1);
    const int64_t wholeFrame = std::stoll(text.substr(previousLine + 9));
    std::ofstream(recording, std::ios::trunc) << text.substr(0, lastFrameLine + 12);
    const TestSupport::ProgramResult cut =
        TestSupport::RunTollbrook("run --script " + recording, base / "cut");
    EXPECT_EQ(cut.code, 0) << cut.out;
    EXPECT_NE(cut.out.find("the last line is cut off"), std::string::npos) << cut.out;
    const nlohmann::json c = TestSupport::RunSummary(cut);
    ASSERT_TRUE(c.is_object());
    EXPECT_EQ(c["frames"], (lastFrame == wholeFrame ? lastFrame : wholeFrame) + 1) << c.dump();
}

// Frame times in a script drive the world: uneven ones (1/30 s frames and a 0.25 s hitch) replay
// to the same summary each time, and the same events at 1/60 s come out elsewhere.
TEST(RecordRun, ShouldFeedTheScriptsFrameTimesToTheWorld)
{
    const TestSupport::ScratchDir base("tollbrook_frame_times");
    const std::string events = "{\"frame\":60,\"pointer\":\"down\",\"x\":270,\"y\":300}\n"
                               "{\"frame\":61,\"pointer\":\"move\",\"x\":270,\"y\":500}\n"
                               "{\"frame\":240,\"pointer\":\"up\",\"x\":270,\"y\":500}\n";
    std::string times;
    for (int frame = 0; frame < 300; ++frame)
        times += "{\"frame\":" + std::to_string(frame) +
                 ",\"dt\":" + (frame == 150 ? "0.25" : "0.03333333333333333") + "}\n";
    std::ofstream(base / "uneven.jsonl") << events << times;
    std::ofstream(base / "even.jsonl") << events;
    std::string lines[3];
    const char* scripts[3] = {"uneven.jsonl", "uneven.jsonl", "even.jsonl"};
    for (int i = 0; i < 3; ++i)
    {
        const TestSupport::ProgramResult r = TestSupport::RunTollbrook(
            "run --frames 300 --scene 1 --utc-start 638000000000000000 --script " + base / scripts[i],
            base / ("d" + std::to_string(i)));
        ASSERT_EQ(r.code, 0) << r.out;
        lines[i] = TestSupport::RunSummary(r).dump();
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0], lines[2]);
}

} // namespace
