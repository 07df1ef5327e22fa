// Timer: the elapse boundary, pausing an elapsed timer, progress after a stop, and which
// engine clock each advancing operation reads.
#include "helpers/core/Timer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using Helpers::Timer;
using Helpers::TimerState;

// Checks the timer's states (running, paused, elapsed, stopped) and the time it counts in each of
// them. Most tests feed exact amounts through UpdateCustom, so no clock is involved. The later
// ones set the engine's static Time by hand and check which of its values an update reads. A timer
// elapses only during an advance, never through Unpause alone, which is why several tests advance
// once more before they look at the state.
class TimerTest : public ::testing::Test
{
protected:
    TestSupport::CleanProcess clean;
};

struct BoundaryCase
{
    const char* label;
    float duration;
    // Passed to UpdateCustom one after another; an empty list leaves the timer just started.
    std::vector<float> deltas;
    TimerState expected;
};

TEST_F(TimerTest, ShouldElapseOnlyWhenTheCountedTimeExceedsTheDuration)
{
    // The comparison is strict: 1.0 counted against 1.0 is still running. The values are chosen to
    // survive float rounding: 0.5 + 0.5 gives exactly 1.0, and 1e-6 is larger than the gap between
    // neighbouring floats near 1.0, so adding it does change the sum.
    const std::vector<BoundaryCase> cases = {
        {"exactly the duration", 1.0f, {1.0f}, TimerState::Running},
        {"exactly the duration in halves", 1.0f, {0.5f, 0.5f}, TimerState::Running},
        {"a hair over", 1.0f, {1.0f, 1e-6f}, TimerState::Elapsed},
        {"well over in one step", 1.0f, {5.0f}, TimerState::Elapsed},
        {"zero duration, not yet advanced", 0.0f, {}, TimerState::Running},
        {"zero duration, advanced by nothing", 0.0f, {0.0f}, TimerState::Running},
        {"zero duration, first positive advance", 0.0f, {0.016f}, TimerState::Elapsed},
    };
    for (const BoundaryCase& c : cases)
    {
        Timer timer;
        timer.Start(c.duration);
        for (float delta : c.deltas)
        {
            timer.UpdateCustom(delta);
        }
        EXPECT_EQ(timer.State(), c.expected) << c.label;
    }
}

TEST_F(TimerTest, ShouldStayElapsedUntilStartedStoppedOrPaused)
{
    Timer timer;
    timer.Start(0.1f);
    timer.UpdateCustom(0.2f);
    ASSERT_TRUE(timer.Elapsed());
    timer.UpdateCustom(1.0f);
    EXPECT_TRUE(timer.Elapsed());
    EXPECT_FLOAT_EQ(timer.TimeSpent(), 0.2f) << "an elapsed timer counts no further";
    timer.Unpause();
    EXPECT_TRUE(timer.Elapsed()) << "Unpause only acts on a paused timer";
}

TEST_F(TimerTest, ShouldRetestAnElapsedTimerAgainstItsDurationAfterPauseAndUnpause)
{
    Timer timer;
    timer.Start(1.0f);
    timer.UpdateCustom(1.5f);
    ASSERT_TRUE(timer.Elapsed());

    timer.Pause();
    EXPECT_EQ(timer.State(), TimerState::Paused);
    timer.UpdateCustom(3.0f);
    EXPECT_FLOAT_EQ(timer.TimeSpent(), 1.5f) << "a paused timer does not count";

    timer.Unpause();
    EXPECT_EQ(timer.State(), TimerState::Running);
    // Unpause goes back to Running without comparing anything. An advance of zero is enough to
    // repeat the test, and 1.5 counted against 1.0 elapses again.
    timer.UpdateCustom(0.0f);
    EXPECT_TRUE(timer.Elapsed()) << "the next advance finds it past its duration again";
}

TEST_F(TimerTest, ShouldRunAgainAfterUnpauseWhenTimeWasAddedWhilePaused)
{
    Timer timer;
    timer.Start(1.0f);
    timer.UpdateCustom(1.5f);
    timer.Pause();
    // AddTime extends the duration, not the counted time: 1.0 + 2.0 = 3.0. After the last advance
    // 1.5 + 0.5 = 2.0 is counted, which leaves 1.0.
    timer.AddTime(2.0f);
    timer.Unpause();
    timer.UpdateCustom(0.5f);
    EXPECT_EQ(timer.State(), TimerState::Running);
    EXPECT_FLOAT_EQ(timer.TimeLeft(), 1.0f);
}

TEST_F(TimerTest, ShouldReportFullProgressForAStoppedTimerButKeepItsCountedTime)
{
    Timer timer;
    EXPECT_FLOAT_EQ(timer.Progress(), 1.0f) << "never started";
    timer.Start(2.0f);
    timer.UpdateCustom(0.5f);
    EXPECT_FLOAT_EQ(timer.Progress(), 0.25f);
    // Stop changes what Progress reports, from 0.5 / 2.0 = 0.25 to 1, but leaves the counted 0.5 s
    // to be read afterwards.
    timer.Stop();
    EXPECT_FLOAT_EQ(timer.Progress(), 1.0f);
    EXPECT_FLOAT_EQ(timer.TimeSpent(), 0.5f);
    timer.UpdateCustom(1.0f);
    EXPECT_FLOAT_EQ(timer.TimeSpent(), 0.5f) << "a stopped timer does not count";
}

TEST_F(TimerTest, ShouldClampProgressAndTimeLeft)
{
    Timer timer;
    // Nothing is counted yet, so a plain division would be 0 / 0; a zero duration has to report
    // full progress instead.
    timer.Start(0.0f);
    EXPECT_FLOAT_EQ(timer.Progress(), 1.0f) << "zero duration";
    timer.Start(1.0f);
    // One large step is counted whole: 3.0 against 1.0 would give a progress of 3 and -2 s left
    // without the clamps.
    timer.UpdateCustom(3.0f);
    timer.Pause(); // keeps the over-counted time readable
    EXPECT_FLOAT_EQ(timer.Progress(), 1.0f);
    EXPECT_FLOAT_EQ(timer.TimeLeft(), 0.0f);
    timer.Start(1.0f);
    timer.AddTime(-2.0f); // shortened below zero: progress must not go negative
    EXPECT_FLOAT_EQ(timer.Progress(), 0.0f);
}

TEST_F(TimerTest, ShouldRestartFromAnyState)
{
    // The starting states are, in order: never started, running, elapsed, paused, and stopped with
    // 0.4 s counted. Start must drop the old time and duration in each of them.
    for (const std::function<void(Timer&)>& bringToState :
         std::vector<std::function<void(Timer&)>>{
             [](Timer&) {},
             [](Timer& t) { t.Start(1.0f); },
             [](Timer& t)
             {
                 t.Start(1.0f);
                 t.UpdateCustom(2.0f);
             },
             [](Timer& t)
             {
                 t.Start(1.0f);
                 t.Pause();
             },
             [](Timer& t)
             {
                 t.Start(1.0f);
                 t.UpdateCustom(0.4f);
                 t.Stop();
             },
         })
    {
        Timer timer;
        bringToState(timer);
        timer.Start(3.0f);
        EXPECT_EQ(timer.State(), TimerState::Running);
        EXPECT_FLOAT_EQ(timer.TimeSpent(), 0.0f);
        EXPECT_FLOAT_EQ(timer.Duration(), 3.0f);
    }
}

TEST_F(TimerTest, ShouldRefuseANegativeDurationWithAMessage)
{
    // Empties the captured log first, so that a message from earlier cannot satisfy the check
    // below.
    Engine::Log::ClearCapture();
    Timer timer;
    timer.Start(-1.0f);
    EXPECT_TRUE(Engine::Log::Contains("duration must be 0 or more", Engine::LogLevel::Error));
    // The refused duration becomes 0 and the timer still runs, so it behaves like the
    // zero-duration cases above and elapses at its first positive advance.
    EXPECT_FLOAT_EQ(timer.Duration(), 0.0f);
    EXPECT_EQ(timer.State(), TimerState::Running);
}

TEST_F(TimerTest, ShouldReadTheEngineClockThatEachUpdateNames)
{
    // Game time paused; half the physics step at scale 0 is the step itself.
    Engine::Time::SetTimeScale(0.0f);
    Engine::Time::SetFixedDeltaTime(0.02f);
    // The first argument is the real length of the frame, 0.05 s, and the second the real time
    // now. At scale 0 the scaled length is 0, so each clock gives a value that tells it from the
    // scaled one.
    Engine::Time::BeginFrame(0.05, 1.0);

    struct ClockCase
    {
        const char* label;
        std::function<void(Timer&)> update;
        float expected;
    };
    const std::vector<ClockCase> cases = {
        {"scaled", [](Timer& t) { t.UpdateScaled(); }, 0.0f},
        {"unscaled", [](Timer& t) { t.UpdateUnscaled(); }, 0.05f},
        {"unscaled, clamped below", [](Timer& t) { t.UpdateUnscaledClamped(0.03f); }, 0.03f},
        {"unscaled, clamp above", [](Timer& t) { t.UpdateUnscaledClamped(1.0f); }, 0.05f},
        {"fixed", [](Timer& t) { t.UpdateFixed(); }, 0.02f},
        {"fixed unscaled at scale 0", [](Timer& t) { t.UpdateFixedUnscaled(); }, 0.02f},
    };
    for (const ClockCase& c : cases)
    {
        Timer timer;
        timer.Start(10.0f);
        c.update(timer);
        EXPECT_FLOAT_EQ(timer.TimeSpent(), c.expected) << c.label;
    }

    // The fixed step of 0.02 s is game time; at half speed it takes 0.02 / 0.5 = 0.04 real
    // seconds.
    Engine::Time::SetTimeScale(0.5f);
    Timer fixedUnscaled;
    fixedUnscaled.Start(10.0f);
    fixedUnscaled.UpdateFixedUnscaled();
    EXPECT_FLOAT_EQ(fixedUnscaled.TimeSpent(), 0.04f) << "slow motion: the step in real seconds";
}

TEST_F(TimerTest, ShouldCountRealTimeFromTheStartForARealTimeTimer)
{
    // The frame length stays 0 throughout, so the counted time can only come from the difference
    // between real times: 11 - 10 = 1 s, then 2 s, which equals the duration, then 2.5 s, which
    // exceeds it.
    Engine::Time::BeginFrame(0.0, 10.0);
    Timer timer;
    timer.Start(2.0f, true);
    Engine::Time::SetTimeScale(0.0f); // real time ignores pause
    Engine::Time::BeginFrame(0.0, 11.0);
    timer.UpdateRealTime();
    EXPECT_FLOAT_EQ(timer.TimeSpent(), 1.0f);
    Engine::Time::BeginFrame(0.0, 12.0);
    timer.UpdateRealTime();
    EXPECT_EQ(timer.State(), TimerState::Running) << "exactly the duration";
    Engine::Time::BeginFrame(0.0, 12.5);
    timer.UpdateRealTime();
    EXPECT_TRUE(timer.Elapsed());
}

} // namespace
