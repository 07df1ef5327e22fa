// TimeScaleManager: the reference-counted pause, focus loss, the physics step at each scale,
// and the one-instance rule.
#include "helpers/core/TimeScaleManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Helpers::TimeScaleManager;

// Puts one TimeScaleManager into a test world and checks when game time stands still and when it
// runs again. There are two independent causes of a pause: counted requests, made through static
// calls, and the loss of application focus, sent through the world's broadcast. Time may run only
// when neither holds. SetUp steps the world once before a test body begins, and the tests step it
// again wherever they look at the effect on later frames.
class TimeScaleManagerTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        manager = Engine::GameObject::Create("TimeScale")->AddComponent<TimeScaleManager>();
        Step();
    }
    void TearDown() override
    {
        // A test may end with the focus still lost, as the one with the open window does, so it is
        // given back here, before the base class tears the world down.
        world->BroadcastApplicationFocus(true);
        WorldTest::TearDown();
    }

    TimeScaleManager* manager = nullptr;
};

TEST_F(TimeScaleManagerTest, ShouldResumeOnlyWhenTheLastOfTwoPausingWindowsCloses)
{
    TimeScaleManager::Pause(); // settings window opens
    TimeScaleManager::Pause(); // skin pop-up opens above it
    Step();
    EXPECT_TRUE(TimeScaleManager::IsPaused());

    TimeScaleManager::Unpause(); // the first one closes
    Step();
    EXPECT_TRUE(TimeScaleManager::IsPaused());
    EXPECT_EQ(TimeScaleManager::PauseRequestCount(), 1);

    TimeScaleManager::Unpause();
    EXPECT_FALSE(TimeScaleManager::IsPaused()) << "resumes at once, not only at the next frame";
    Step();
    EXPECT_EQ(Engine::Time::TimeScale(), 1.0f);
}

TEST_F(TimeScaleManagerTest, ShouldIgnoreAnUnmatchedUnpause)
{
    // The count must stop at 0. If it went to -1, the Pause below would only bring it back to 0
    // and nothing would be paused.
    TimeScaleManager::Unpause();
    EXPECT_EQ(TimeScaleManager::PauseRequestCount(), 0);
    TimeScaleManager::Pause();
    EXPECT_TRUE(TimeScaleManager::IsPaused()) << "one request pauses even after a stray Unpause";
}

TEST_F(TimeScaleManagerTest, ShouldPauseOnFocusLossWithoutTouchingTheRequestCount)
{
    world->BroadcastApplicationFocus(false);
    Step();
    EXPECT_TRUE(TimeScaleManager::IsPaused());
    EXPECT_EQ(TimeScaleManager::PauseRequestCount(), 0);

    world->BroadcastApplicationFocus(true);
    Step();
    EXPECT_FALSE(TimeScaleManager::IsPaused());
}

TEST_F(TimeScaleManagerTest, ShouldStayPausedWhenFocusReturnsWhileAWindowHoldsAPause)
{
    TimeScaleManager::Pause();
    world->BroadcastApplicationFocus(false);
    Step();
    world->BroadcastApplicationFocus(true);
    Step();
    EXPECT_TRUE(TimeScaleManager::IsPaused());

    // The opposite order: the request count falls from 1 to 0 while the focus is away, so lost
    // focus alone must hold the pause, both at once and after the next step.
    world->BroadcastApplicationFocus(false);
    TimeScaleManager::Unpause(); // the window closes while the app is in the background
    EXPECT_TRUE(TimeScaleManager::IsPaused());
    Step();
    EXPECT_TRUE(TimeScaleManager::IsPaused());
}

TEST_F(TimeScaleManagerTest, ShouldKeepThePhysicsStepUsableWhilePaused)
{
    const float defaultStep = Engine::Time::FixedDeltaTime();
    TimeScaleManager::Pause();
    Step();
    EXPECT_FLOAT_EQ(Engine::Time::FixedDeltaTime(), defaultStep) << "a zero step would stall physics";
    const double gameTime = Engine::Time::GameTime();
    Step();
    EXPECT_DOUBLE_EQ(Engine::Time::GameTime(), gameTime) << "game time stands still";
    TimeScaleManager::Unpause();
    Step();
    EXPECT_FLOAT_EQ(Engine::Time::FixedDeltaTime(), defaultStep);
    EXPECT_GT(Engine::Time::GameTime(), gameTime);
}

TEST_F(TimeScaleManagerTest, ShouldLetOnlyTheFirstInstanceLive)
{
    Engine::GameObject* second = Engine::GameObject::Create("TimeScale 2");
    // The Ref turns false once the object is destroyed, which a raw pointer could not show.
    Engine::Ref<Engine::GameObject> secondRef(second);
    second->AddComponent<TimeScaleManager>();
    Step();
    EXPECT_FALSE(secondRef) << "the second object destroys itself";
    EXPECT_EQ(TimeScaleManager::Instance(), manager);
}

} // namespace
