// The fixed-step accumulator and routines in game time vs real time.
#include "engine/core/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

using namespace Engine;

// Steps a world with hand-fed frame times, so the results don't depend on how fast the tests run.
// The first test counts physics steps for several frame times and scales; the routine tests start
// coroutines and read counters that go up after each wait. Whoever drives the world advances now
// by the frame time before passing both to Step.
TEST(FixedStep, StepsPerFrameFollowTheAccumulatorAndTheCap)
{
    struct Case
    {
        double frameTime;
        float scale;
        std::vector<int> steps; // physics steps in each of the frames
    };
    // In the first case 16.7 ms is short of a step; the next frame makes 33.3 ms, which gives one
    // step and leaves 13.3. The rest then shrinks by 3.3 a frame (10, 6.7, 3.3, 0) until a frame
    // again has too little. In the capped case three frames bring 0.999 s, which holds 49 steps:
    // 16 + 17 + 16.
    const Case cases[] = {
        {1.0 / 60.0, 1.0f, {0, 1, 1, 1, 1, 1, 0}}, // 16.7 ms frames, 20 ms steps
        {0.02, 1.0f, {1, 1, 1}},
        {0.05, 1.0f, {2, 3, 2, 3}},
        {1.0, 1.0f, {16, 17, 16}}, // game time capped at 0.333 s a frame
        {0.02, 0.0f, {0, 0, 0}},   // paused
        {0.02, 0.5f, {0, 1, 0, 1}},
    };
    for (const Case& c : cases)
    {
        TestSupport::CleanProcess clean;
        Time::SetTimeScale(c.scale);
        World world;
        double now = 0.0;
        std::vector<int> got;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            now += c.frameTime;
            world.Step(c.frameTime, now);
            got.push_back(world.PhysicsStepsLastFrame());
        }
        EXPECT_EQ(got, c.steps) << "frame time " << c.frameTime << " scale " << c.scale;
    }
}

TEST(FixedStep, UnscaledFixedStepIsTheStepDividedByTheScale)
{
    TestSupport::CleanProcess clean;
    Time::SetTimeScale(0.5f);
    // 0.02 / 0.5 = 0.04.
    EXPECT_FLOAT_EQ(Time::FixedUnscaledDeltaTime(), 0.04f);
    // Dividing by a scale of zero has no useful result, so the plain step of 0.02 is expected.
    Time::SetTimeScale(0.0f);
    EXPECT_FLOAT_EQ(Time::FixedUnscaledDeltaTime(), 0.02f);
}

namespace
{
class Waiter : public Behaviour
{
public:
    int gameDone = 0, realDone = 0, frames = 0, untilDone = 0, nested = 0;
    bool flag = false;
    Routine Game()
    {
        co_await WaitSeconds(0.5);
        ++gameDone;
    }
    Routine Real()
    {
        co_await WaitSecondsRealtime(0.5);
        ++realDone;
    }
    Routine Frames()
    {
        // This loop has no end of its own, so a count that stands still means the routine was
        // stopped from outside.
        for (;;)
        {
            co_await NextFrame();
            ++frames;
        }
    }
    Routine Until()
    {
        co_await WaitUntil([this] { return flag; });
        ++untilDone;
    }
    Routine Outer()
    {
        // Holds this routine until Game has finished its half second of game time.
        co_await Game();
        ++nested;
    }
};

struct RoutineTest : ::testing::Test
{
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            now += 1.0 / 60.0;
            world.Step(1.0 / 60.0, now);
        }
    }
    TestSupport::CleanProcess clean; // before the world, so it outlives it
    World world;
    double now = 0.0;
};
} // namespace

TEST_F(RoutineTest, GameTimeWaitsStandStillAtTimeScaleZeroWhileRealTimeWaitsGoOn)
{
    auto* w = GameObject::Create("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Game());
    w->StartRoutine(w->Real());
    Time::SetTimeScale(0.0f);
    // 60 frames are one second of real time, well past the 0.5 s wait, while game time doesn't
    // move.
    Frames(60);
    EXPECT_EQ(w->realDone, 1);
    EXPECT_EQ(w->gameDone, 0);
    Time::SetTimeScale(1.0f);
    // 29 frames are 0.483 s and 31 are 0.517 s. Frame 30 lands right on 0.5 s, where rounding
    // could decide, so it isn't checked.
    Frames(29);
    EXPECT_EQ(w->gameDone, 0);
    Frames(2);
    EXPECT_EQ(w->gameDone, 1);
}

TEST_F(RoutineTest, NextFrameUntilAndNestedRoutines)
{
    auto* w = GameObject::Create("w")->AddComponent<Waiter>();
    w->StartRoutine(w->Frames());
    w->StartRoutine(w->Until());
    w->StartRoutine(w->Outer());
    Frames(3);
    EXPECT_EQ(w->frames, 3);
    EXPECT_EQ(w->untilDone, 0);
    w->flag = true;
    Frames(1);
    EXPECT_EQ(w->untilDone, 1);
    // With the 4 frames before, this makes 34 frames or 0.567 s, enough for the inner wait of 0.5
    // s.
    Frames(30);
    EXPECT_EQ(w->nested, 1) << "the outer routine resumes after the nested one finishes";
}

TEST_F(RoutineTest, RoutinesStopWithDeactivationOrDestructionButNotWithDisable)
{
    GameObject* go = GameObject::Create("w");
    auto* w = go->AddComponent<Waiter>();
    w->StartRoutine(w->Frames());
    Frames(2);
    w->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(w->frames, 4) << "disabling the behaviour keeps its routines";
    w->SetEnabled(true);
    go->SetActive(false);
    Frames(2);
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(w->frames, 4) << "deactivating the object stops its routines for good";
    // Activating the object again didn't bring the old routine back, so a new one is started; it
    // adds 1 to the 4 already counted.
    w->StartRoutine(w->Frames());
    Frames(1);
    EXPECT_EQ(w->frames, 5);
    Object::Destroy(go);
    Frames(3);
    EXPECT_EQ(world.Routines().Count(), 0u);
}
