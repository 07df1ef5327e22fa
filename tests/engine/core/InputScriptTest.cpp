// Input scripts: parsing, bounds, per-frame delivery and the primary pointer.
#include "engine/platform/InputScript.h"
#include "engine/core/Input.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/SessionRecord.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <string>

using namespace Engine;

// Feeds script text to the parser and asks for the result frame by frame, covering events, frame
// times, clock readings, screen sizes and drain cuts. Round-trip tests build their text with the
// Format functions or the session recorder, then parse it and compare floating-point values bit
// for bit. Failure tests check that the message gives the script's name and line number. The last
// test leaves scripts aside and drives Input directly with pointer events.
TEST(InputScript, ParsesEveryEventKindByFrame)
{
    InputScript s;
    std::string error;
    // The blank second line is deliberate: it has to be skipped without ending the script or
    // failing the parse.
    ASSERT_TRUE(s.Parse(R"({"frame":12,"pointer":"down","x":270,"y":720}

{"frame":12,"pointer":"move","x":280,"y":700,"id":0}
{"frame":30,"key":"back"}
{"frame":40,"focus":false}
{"frame":50,"pause":true}
{"frame":60,"online":false}
{"frame":900,"quit":true})",
                        "s.jsonl", error))
        << error;
    // Two lines name frame 12, so their events are gathered into one result, in the order they
    // were written.
    const PlatformEvents f12 = s.EventsFor(12);
    ASSERT_EQ(f12.pointers.size(), 2u);
    EXPECT_EQ(f12.pointers[0].type, PointerEvent::Type::Down);
    EXPECT_EQ(f12.pointers[0].position, Vec2(270, 720));
    EXPECT_TRUE(s.EventsFor(30).backKey);
    EXPECT_TRUE(s.EventsFor(40).focusChanged);
    EXPECT_FALSE(s.EventsFor(40).hasFocus);
    EXPECT_TRUE(s.EventsFor(50).paused);
    EXPECT_FALSE(s.EventsFor(60).online);
    EXPECT_TRUE(s.EventsFor(900).quitRequested);
    // A frame that has no line gives an empty set of events, not the events of the frame before
    // it.
    EXPECT_TRUE(s.EventsFor(13).pointers.empty());
}

// Each text must be refused with a message that holds the expected words. Lines count from 1 and
// blank ones count too, so a bad line after a leading line break is reported as s:2.
TEST(InputScript, BadLinesNameTheLineAndTheProblem)
{
    // The order of lines matters as well as their content: a start must come first, and no event
    // may follow a summary. The last case breaks a line in the middle of a recording; that is an
    // error, whereas a broken last line of a recording is dropped.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"frame\":1,\"pointer\":\"press\",\"x\":1,\"y\":1}", "s:1: unknown pointer action \"press\""},
        {"{\"pointer\":\"down\",\"x\":1,\"y\":1}", "s:1: \"frame\" must be a whole number"},
        {"{\"frame\":-1,\"key\":\"back\"}", "s:1: \"frame\" must be a whole number of 0 or more"},
        {"{\"frame\":1,\"pointer\":\"down\",\"x\":1}", "s:1: a pointer event needs numbers \"x\" and \"y\""},
        {"\n{\"frame\":1,\"key\":\"home\"}", "s:2: unknown key \"home\""},
        {"{\"frame\":1,\"focus\":\"no\"}", "s:1: \"focus\" must be true or false"},
        {"{\"frame\":1,\"jump\":true}", "s:1: unknown field \"jump\""},
        {"{\"frame\":1}", "s:1: no event on this line"},
        {"frame 1 down", "s:1: not a JSON object"},
        {"{\"frame\":1,\"key\":\"back\"}\n{\"start\":{}}", "s:2: \"start\" must be the first line"},
        {"{\"start\":3}", "s:1: \"start\" must be an object"},
        {"{\"summary\":{}}\n{\"summary\":{}}", "s:2: a second \"summary\" line"},
        {"{\"summary\":{}}\n{\"frame\":1,\"key\":\"back\"}", "s:2: an event after the \"summary\" line"},
        {"{\"frame\":1,\"dt\":-0.1}", "s:1: \"dt\" must be a frame time from 0 to 60 seconds"},
        {"{\"frame\":1,\"dt\":61}", "s:1: \"dt\" must be a frame time"},
        {"{\"frame\":1,\"dt\":\"0x1p-6\"}", "s:1: \"dt\" must be a frame time"},
        {"{\"frame\":1,\"clock\":-1}", "s:1: \"clock\" must be a time of 0 seconds or more"},
        {"{\"frame\":1,\"dt\":0.1}\n{\"frame\":1,\"dt\":0.1}", "s:2: a second \"dt\" for frame 1"},
        {"{\"frame\":1,\"screen\":[600]}", "s:1: \"screen\" must be [width, height] in pixels"},
        {"{\"frame\":1,\"screen\":[600,8]}", "s:1: \"screen\" must be [width, height]"},
        {"{\"frame\":1,\"screen\":\"600x800\"}", "s:1: \"screen\" must be [width, height]"},
        {"{\"frame\":1,\"drainCut\":0}", "s:1: \"drainCut\" must be a whole number of events, 1 or more"},
        {"{\"frame\":1,\"drainCut\":2.5}", "s:1: \"drainCut\" must be a whole number"},
        {"{\"frame\":1,\"drainCut\":2,\"call\":-1}", "s:1: \"call\" must be a whole number from 0"},
        {"{\"frame\":1,\"drainCut\":2}\n{\"frame\":1,\"drainCut\":3}",
         "s:2: a second \"drainCut\" for frame 1"},
        {"{\"frame\":1,\"key\":\"back\",\"call\":1}", "s:1: \"call\" belongs to a \"drainCut\""},
        {"{\"start\":{}}\n{\"frame\":1,\"key\":\"ba\n{\"frame\":2,\"key\":\"back\"}",
         "s:2: not a JSON object"},
    };
    for (auto& [text, expected] : cases)
    {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(text, "s", error)) << text;
        // A search is used, not an equality check, because several entries give just the beginning
        // of the message, such as the one for a frame time of 61.
        EXPECT_NE(error.find(expected), std::string::npos) << "got: " << error;
    }
}

// A recorded session: its first and last lines are kept, and every frame's events written by
// FormatFrame read back the same, floats exactly.
TEST(InputScript, ReadsARecordingAndWritesFramesThatReadBackTheSame)
{
    PlatformEvents ev;
    ev.pointers.push_back({PointerEvent::Type::Down, 0, Vec2(270.0f, 288.0f)});
    // Neither 331.4159f nor 0.1f has an exact short binary form, so writing too few digits would
    // change the value read back.
    ev.pointers.push_back({PointerEvent::Type::Move, 1, Vec2(331.4159f, 0.1f)});
    ev.backKey = true;
    ev.focusChanged = true;
    ev.hasFocus = false;
    ev.pauseChanged = true;
    ev.paused = true;
    ev.reachabilityChanged = true;
    ev.online = false;
    ev.quitRequested = true;
    // FormatFrame ends its text with a line break of its own; the summary is joined straight on
    // and must still start a new line.
    const std::string text =
        "{\"start\":{\"seed\":7}}\n" + InputScript::FormatFrame(5, ev) + "{\"summary\":{\"frames\":6}}\n";
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse(text, "rec", error)) << error;
    EXPECT_EQ(s.RecordedStart()["seed"], 7);
    EXPECT_EQ(s.RecordedSummary()["frames"], 6);
    const PlatformEvents back = s.EventsFor(5);
    ASSERT_EQ(back.pointers.size(), 2u);
    EXPECT_EQ(back.pointers[1].type, PointerEvent::Type::Move);
    EXPECT_EQ(back.pointers[1].id, 1);
    EXPECT_EQ(back.pointers[1].position, Vec2(331.4159f, 0.1f)) << "bit-exact";
    EXPECT_TRUE(back.backKey);
    EXPECT_TRUE(back.focusChanged && !back.hasFocus);
    EXPECT_TRUE(back.pauseChanged && back.paused);
    EXPECT_TRUE(back.reachabilityChanged && !back.online);
    EXPECT_TRUE(back.quitRequested);
    // A script with neither a start nor a summary line still loads, and both then read as JSON
    // null.
    InputScript plain;
    ASSERT_TRUE(plain.Parse("{\"frame\":1,\"key\":\"back\"}", "old", error));
    EXPECT_TRUE(plain.RecordedStart().is_null() && plain.RecordedSummary().is_null())
        << "old scripts read the same";
}

// What a window frame takes from the machine: frame times and clock readings read back bit-exact
// (awkward doubles included), screen sizes and drain cuts by frame; a recording's cut-off last
// line is left out, and the frames before it stand.
TEST(InputScript, ReadsFrameTimesScreensAndDrainCutsBackExactly)
{
    // These doubles show up lost digits: nextafter(0.25, 1.0) differs from 0.25 in its last bit
    // alone, and 5e-324 is the smallest positive double.
    const double times[] = {1.0 / 60.0, 1.0 / 30.0, 0.25, 1.0 / 3.0, std::nextafter(0.25, 1.0), 5e-324, 0.0};
    const double clocks[] = {0.0, 12345.678901234567, 1e-300, std::nextafter(1.0, 0.0)};
    std::string text = "{\"start\":{}}\n";
    int64_t frame = 0;
    // Seven frame times crossed with four clock readings fill frames 0 to 27, one pair to a frame.
    // The checking loops below must run in the same nesting order to meet the same pairs.
    for (double dt : times)
        for (double clock : clocks)
            text += InputScript::FormatFrameTime(frame++, dt, clock);
    // Frame 28 gets a frame time without a clock and frame 29 a clock without a frame time, to
    // show that either can be absent alone.
    text += InputScript::FormatFrameTime(frame++, 0.5, std::nullopt);
    text += InputScript::FormatFrameTime(frame++, std::nullopt, 7.0);
    // Frame 3 already has a time line, so it now carries several kinds of record at once. Its two
    // drain cuts have different call numbers, 0 and 1, which keeps the second from being refused
    // as a duplicate.
    text += InputScript::FormatScreen(3, {600, 1000});
    text += InputScript::FormatDrainCut(3, {0, 2});
    text += InputScript::FormatDrainCut(3, {1, 5});
    // The frame counter is 30 here, so this line names frame 35. It lacks both its closing brace
    // and its line break, as if writing had stopped partway.
    text += "{\"frame\":" + std::to_string(frame + 5) + ",\"dt\":0.0";
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse(text, "rec", error)) << error;
    frame = 0;
    for (double dt : times)
        for (double clock : clocks)
        {
            // Comparing the bits leaves no tolerance and would even tell 0.0 from -0.0. value()
            // throws if the frame has no reading, so a lost line fails the test too.
            EXPECT_EQ(std::bit_cast<uint64_t>(s.FrameTimeFor(frame).value()), std::bit_cast<uint64_t>(dt))
                << frame;
            EXPECT_EQ(std::bit_cast<uint64_t>(s.ClockFor(frame).value()), std::bit_cast<uint64_t>(clock))
                << frame;
            ++frame;
        }
    // The counter has come back to 28, the frame that has a frame time and no clock.
    EXPECT_EQ(s.FrameTimeFor(frame), 0.5);
    EXPECT_FALSE(s.ClockFor(frame).has_value());
    EXPECT_FALSE(s.FrameTimeFor(frame + 1).has_value());
    EXPECT_EQ(s.ClockFor(frame + 1), 7.0);
    EXPECT_EQ(s.ScreenAt(3), Vec2i(600, 1000));
    // ScreenAt answers for the frame that has the line and does not carry the size on to later
    // frames; the platform replay below does carry it.
    EXPECT_FALSE(s.ScreenAt(4).has_value());
    const std::vector<BudgetCuts::Cut> cuts = {{0, 2}, {1, 5}};
    EXPECT_EQ(s.DrainCuts().at(3), cuts);
    EXPECT_TRUE(s.DroppedCutOffLine());
    // The last frame is 29, not the 35 named by the dropped line.
    EXPECT_EQ(s.LastFrame(), frame + 1) << "the cut-off line's frame is not one of the recording's";
    EXPECT_TRUE(s.EventsFor(3).pointers.empty()) << "a frame-time line is no event";
}

// What the recorder leaves out (1/60 s frames, clock readings the virtual clock gives anyway) and
// what it writes come back bit-exact through the headless platform, the drawable size from the
// frame that changed it on.
TEST(InputScript, ARecordedWindowSessionsTimesReplayBitExact)
{
    TestSupport::CleanProcess clean;
    // The process id in the name keeps test processes that run at the same time from sharing a
    // file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tollbrook_times_" + std::to_string(::getpid()) + ".jsonl"))
                                 .string();
    struct Frame
    {
        double dt, clock;
        Vec2i screen;
    };
    const double sixtieth = HeadlessPlatform::FRAME_TIME;
    // The first three clocks are what adding up the frame times gives. The fourth jumps to
    // 0.2500000001 where adding would give about 0.05, so that reading has to come from the file.
    // The size changes at the fourth frame, holds for the fifth and changes back at the sixth.
    const Frame frames[] = {{sixtieth, 0.0, {540, 960}},
                            {sixtieth, sixtieth, {540, 960}},
                            {0.0171234, sixtieth + 0.0171234, {540, 960}},
                            {sixtieth, 0.2500000001, {700, 900}},
                            {0.25, 0.5000000001, {700, 900}},
                            {1.0 / 30.0, 0.5 + 1.0 / 30.0, {540, 960}}};
    {
        // The recorder lives in this inner block so that it is destroyed before the script is
        // loaded from the same path.
        std::string error;
        auto recorder = SessionRecorder::Open(path, {{"screen", {540, 960}}}, error);
        ASSERT_TRUE(recorder) << error;
        // The event set is left empty, so the frames differ just in their times, clocks and sizes.
        for (int64_t k = 0; k < 6; ++k)
            recorder->BeginFrame(k, {}, frames[k].dt, frames[k].clock, frames[k].screen);
    }
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.LoadFile(path, error)) << error;
    // The script is already in memory, so the file can go before the checks that might fail.
    std::filesystem::remove(path);
    HeadlessPlatform platform({540, 960});
    platform.SetScript(std::move(script));
    // The first frame's time comes from FrameTime(); each later one is what EndFrame returned for
    // the frame before.
    double dt = platform.FrameTime();
    for (const Frame& f : frames)
    {
        EXPECT_EQ(std::bit_cast<uint64_t>(dt), std::bit_cast<uint64_t>(f.dt));
        EXPECT_EQ(std::bit_cast<uint64_t>(platform.Now()), std::bit_cast<uint64_t>(f.clock));
        EXPECT_EQ(platform.ScreenSize(), f.screen);
        // EndFrame moves the platform on, so it must come after the clock and size of the current
        // frame have been checked.
        dt = platform.EndFrame(60);
    }
}

// Read line by line within bounds: an endless line or file is refused where it passes the bound.
TEST(InputScript, RefusesALineOrAScriptPastItsBoundNamingTheLine)
{
    const std::string event = "{\"frame\":1,\"key\":\"back\"}\n";
    const std::string longLine(InputScript::MAX_LINE_BYTES + 1, ' ');
    // Blank lines of 1023 spaces: the script passes its size bound on line 16385.
    std::string huge;
    const std::string blank = std::string(1023, ' ') + "\n";
    while (huge.size() <= InputScript::MAX_SCRIPT_BYTES)
        huge += blank;
    struct Case
    {
        const char* label;
        std::string text;
        const char* error; // empty: loads
    };
    // The line bound leaves out the line break: a line of exactly MAX_LINE_BYTES spaces loads, and
    // one more byte fails. The last case ends without a line break but is complete JSON, so it is
    // kept.
    const Case cases[] = {
        {"a line at the bound", event + std::string(InputScript::MAX_LINE_BYTES, ' ') + "\n" + event, ""},
        {"a line past the bound", event + longLine + "\n" + event,
         "s:2: too long (a line holds at most 64 KB)"},
        {"no line end at all", longLine, "s:1: too long (a line holds at most 64 KB)"},
        {"a script past its size", event + huge, "s:16385: too long (a script holds at most 16 MB)"},
        {"a last line without its end", event + event.substr(0, event.size() - 1), ""},
    };
    for (const Case& c : cases)
    {
        InputScript script;
        std::string error;
        const bool ok = script.Parse(c.text, "s", error);
        EXPECT_EQ(ok, std::string(c.error).empty()) << c.label << ": " << error;
        EXPECT_EQ(error, c.error) << c.label;
        if (ok)
        {
            // The script at the bound has three lines, one of them blank, and still reports 2, so
            // blank lines are not counted.
            EXPECT_EQ(script.LineCount(), 2u) << c.label;
        }
    }
}

// Each BeginFrame call replaces the previous frame's input. Pointer 1 goes down first and stays
// primary until it lifts, whatever pointer 2 does in between.
TEST(Input, PrimaryPointerIsTheFirstDownUntilItLifts)
{
    TestSupport::CleanProcess clean;
    using T = PointerEvent::Type;
    Input::BeginFrame({{T::Down, 1, {10, 10}}, {T::Down, 2, {50, 50}}}, false);
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_EQ(Input::PrimaryPointerId(), 1);
    EXPECT_EQ(Input::PointerCount(), 2);
    // Pointer 2 is listed first on purpose: the position must follow the primary's id and not the
    // order of the events.
    Input::BeginFrame({{T::Move, 2, {60, 60}}, {T::Move, 1, {12, 14}}}, false);
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), Vec2(12, 14));
    Input::BeginFrame({{T::Up, 2, {60, 60}}}, false);
    EXPECT_FALSE(Input::GetPointerUp()) << "a second finger lifting is not the primary";
    // On the frame of the lift, the up state is true while the held state is already false. The
    // second argument is the back key.
    Input::BeginFrame({{T::Up, 1, {13, 14}}}, true);
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_TRUE(Input::BackPressed());
}
