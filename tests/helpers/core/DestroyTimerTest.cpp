// DestroyTimer: destroy or hand back when the time is up, on unscaled time; the restart rules;
// and the pool stopping the countdown whenever it takes the object back, so that the next
// lending never vanishes early.
#include "helpers/core/DestroyTimer.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/core/ObjectPool.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using Helpers::DestroyTimer;
using Helpers::ObjectHandle;
using Helpers::ObjectPool;
using Helpers::TimerState;

class DestroyTimerTest : public TestSupport::WorldTest
{
protected:
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            realtime += FRAME;
            world->Step(FRAME, realtime);
        }
    }

    // A pool of texts that carry a destroy timer of 1 s, started by their users.
    ObjectPool* MakeTextPool(int capacity)
    {
        auto templ = Engine::Template::FromJson(nlohmann::json::parse(R"({"name": "Text", "components": [
            {"type": "DestroyTimer", "m_duration": 1.0, "m_autoStart": false}]})"),
                                                "text template");
        auto* pool = Engine::GameObject::Create("PoolText")->AddComponent<ObjectPool>();
        pool->Configure(templ, capacity);
        pool->Init();
        return pool;
    }

    // What a floating text's user does: acquire, hand the handle over, start the timer.
    static ObjectHandle Spawn(ObjectPool& pool)
    {
        ObjectHandle h = pool.AcquireObject({0, 0, 0});
        auto* timer = h.obj->GetComponent<DestroyTimer>();
        timer->CreateWithObjectHandle(h);
        timer->StartTimer();
        return h;
    }

    static constexpr double FRAME = 0.125; // [s], exact in binary
};

TEST_F(DestroyTimerTest, ShouldDestroyAnUnpooledObjectAfterItsDurationEvenWhileGameTimeIsPaused)
{
    Engine::GameObject* go = Engine::GameObject::Create("Effect");
    auto* timer = go->AddComponent<DestroyTimer>();
    timer->m_duration = 0.5f; // auto-starts at its start step
    Engine::Ref<Engine::GameObject> ref(go);
    Engine::Time::SetTimeScale(0.0f);

    Step(4); // exactly 0.5 s counted: not over yet
    EXPECT_TRUE(ref);
    Step();
    EXPECT_FALSE(ref) << "unscaled time runs while game time stands still";
}

TEST_F(DestroyTimerTest, ShouldHandAPooledObjectBackInsteadOfDestroyingIt)
{
    ObjectPool* pool = MakeTextPool(2);
    ObjectHandle h = Spawn(*pool);
    Engine::GameObject* text = h.obj.Get();
    Step(9);
    ASSERT_TRUE(h.IsValid()) << "pooled objects are never destroyed";
    EXPECT_FALSE(text->activeSelf());
    EXPECT_FALSE(pool->IsSlotInUse(0));
    const auto& held = text->GetComponent<DestroyTimer>()->Handle();
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(held->IsValid()) << "the timer's own handle is cleared by Free";
}

struct RestartCase
{
    const char* label;
    int framesBeforeRestart; // frames of 0.125 s on a 1 s timer before StartTimer again
    std::function<void(DestroyTimer&)> between;
    float expectedTimeAfterRestart; // [s]
    TimerState expectedState;
};

TEST_F(DestroyTimerTest, ShouldKeepARunningCountdownOnRestartAndCountAgainAfterItEnded)
{
    const std::vector<RestartCase> cases = {
        {"running: keeps its countdown", 6, [](DestroyTimer&) {}, 0.75f, TimerState::Running},
        {"never started: starts", 0, [](DestroyTimer&) {}, 0.0f, TimerState::Running},
        {"stopped: starts again", 6, [](DestroyTimer& t) { t.StopTimer(); }, 0.0f, TimerState::Running},
        {"ended: counts the full duration again", 9, [](DestroyTimer&) {}, 0.0f, TimerState::Running},
    };
    for (const RestartCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        world->Clear();
        // An object kept alive when the time is up: it belongs to a pool.
        ObjectPool* pool = MakeTextPool(1);
        ObjectHandle h = pool->AcquireObject({0, 0, 0});
        auto* timer = h.obj->GetComponent<DestroyTimer>();
        timer->CreateWithObjectHandle(h);
        if (c.framesBeforeRestart > 0)
        {
            timer->StartTimer();
        }
        Step(c.framesBeforeRestart);
        c.between(*timer);
        if (!h.obj->activeSelf())
        {
            h = pool->AcquireObject({0, 0, 0});
            timer->CreateWithObjectHandle(h);
        }
        timer->StartTimer();
        EXPECT_EQ(timer->GetCountdown().State(), c.expectedState);
        EXPECT_NEAR(timer->GetTimer(), c.expectedTimeAfterRestart, 1e-4f);
    }
}

TEST_F(DestroyTimerTest, ShouldRestartWithAGivenDurationThroughSetTimer)
{
    Engine::GameObject* go = Engine::GameObject::Create("Effect");
    auto* timer = go->AddComponent<DestroyTimer>();
    Engine::Ref<Engine::GameObject> ref(go);
    Step(5);
    timer->SetTimer(0.375f);
    EXPECT_NEAR(timer->GetTimer(), 0.0f, 1e-6f);
    Step(3);
    EXPECT_TRUE(ref);
    Step();
    EXPECT_FALSE(ref);
}

// Every way the pool takes an object back while its countdown runs.
struct TakeBackCase
{
    const char* label;
    std::function<void(ObjectPool&, ObjectHandle&)> takeBack;
};

TEST_F(DestroyTimerTest, ShouldGiveTheNextLendingItsFullTimeWhenTheObjectWasTakenBackMidCountdown)
{
    const std::vector<TakeBackCase> cases = {
        {"handle freed", [](ObjectPool&, ObjectHandle& h) { h.Free(); }},
        {"pool FreeObject", [](ObjectPool& pool, ObjectHandle& h) { pool.FreeObject(h); }},
        {"level change", [](ObjectPool&, ObjectHandle&)
         { Helpers::EventManager::ProcessEventNow(Helpers::LoadingSceneTemplateEvent(0, 1, false)); }},
        {"every slot freed", [](ObjectPool& pool, ObjectHandle&) { pool.FreeAllObjects(); }},
    };
    for (const TakeBackCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Restart();
        ObjectPool* pool = MakeTextPool(1);
        ObjectHandle first = Spawn(*pool);
        Step(5); // 0.625 s of the first lending's 1 s
        c.takeBack(*pool, first);
        EXPECT_FALSE(pool->IsSlotInUse(0));

        ObjectHandle second = Spawn(*pool);
        ASSERT_EQ(second.obj.Get(), pool->ObjectAt(0));
        Step(4); // past the first lending's end
        EXPECT_TRUE(second.obj->activeSelf()) << "must not vanish on the old countdown";
        EXPECT_TRUE(pool->IsSlotInUse(0));
        Step(5); // 1.125 s of its own
        EXPECT_FALSE(second.obj->activeSelf());
        EXPECT_FALSE(pool->IsSlotInUse(0));
    }
}

} // namespace
