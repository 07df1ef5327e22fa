// ObjectPool and ObjectHandle: lending order, the full pool, level changes, Init once, template
// pose defaults, and the handles the pool must refuse (full-pool, freed, foreign, stale).
#include "helpers/core/ObjectPool.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Helpers::ObjectHandle;
using Helpers::ObjectPool;

class ObjectPoolTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A posed template: the copies must take its rotation and scale unless told otherwise.
        itemTemplate = Engine::Template::FromJson(nlohmann::json::parse(R"({
            "name": "Item", "rotation": [0, 90, 0], "scale": [2, 2, 2],
            "children": [ { "name": "Child" } ] })"),
                                                  "item template");
    }

    // Each pool sits on an object of its own, whose name appears in the pool's log messages.
    // Passing false for init leaves the pool configured but without copies, for the tests of what
    // happens before Init.
    ObjectPool* MakePool(int capacity, const std::string& name = "Pool", bool init = true)
    {
        auto* pool = Engine::GameObject::Create(name)->AddComponent<ObjectPool>();
        // Must come before Init, which makes the copies from this template and capacity.
        pool->Configure(itemTemplate, capacity);
        if (init)
        {
            pool->Init();
        }
        return pool;
    }

    static void LevelAboutToChange()
    {
        // The false marks the announcement made before the load; the pools free their slots on
        // this one and ignore the one with true.
        Helpers::EventManager::ProcessEventNow(Helpers::LoadingSceneTemplateEvent(0, 1, false));
    }

    std::shared_ptr<Engine::Template> itemTemplate;
};

// Asking for more than the capacity gives an invalid handle and one warning per request, so a
// second failed request raises the count to 2 and is not silenced as a repeat.
TEST_F(ObjectPoolTest, ShouldLogTheCapacityWarningOncePerFailedRequestAndNeverGrow)
{
    ObjectPool* pool = MakePool(3, "PoolWood");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(pool->AcquireObject({0, 0, 0}).IsValid()) << "acquire " << i;
    }
    // Taking the last slot is not yet a failure: the warning belongs to the first request that
    // finds none.
    EXPECT_EQ(Engine::Log::Count("capacity"), 0);

    const ObjectHandle fourth = pool->AcquireObject({0, 0, 0});
    EXPECT_FALSE(fourth.IsValid());
    // A failed request is marked by -1, unlike a freed handle, whose index reads 0.
    EXPECT_EQ(fourth.indexInPool, -1);
    EXPECT_EQ(Engine::Log::Count("ObjectPool PoolWood capacity 3 reached!"), 1);
    EXPECT_TRUE(Engine::Log::Contains("ObjectPool PoolWood capacity 3 reached!", Engine::LogLevel::Warning));

    EXPECT_FALSE(pool->AcquireObject({0, 0, 0}).IsValid());
    EXPECT_EQ(Engine::Log::Count("ObjectPool PoolWood capacity 3 reached!"), 2);
    // The copies are children of the pool's object whether lent or not, so the child count equals
    // the capacity unless a user moves one elsewhere.
    EXPECT_EQ(pool->gameObject()->transform()->childCount(), 3) << "the pool never grows";
}

// Five of six slots are lent and slot 2 is returned, so the next request gets 2 and only the one
// after it gets the untouched slot 5. Later 4 is returned before 0, yet 0 is lent first: the order
// of return plays no part.
TEST_F(ObjectPoolTest, ShouldReLendTheLowestFreeSlot)
{
    ObjectPool* pool = MakePool(6);
    std::vector<ObjectHandle> handles;
    for (int i = 0; i < 5; ++i)
    {
        handles.push_back(pool->AcquireObject({0, 0, 0}));
        EXPECT_EQ(handles.back().indexInPool, i);
    }
    // The object is kept separately because Free clears the handle, and the checks below still
    // need it.
    Engine::GameObject* slot2 = handles[2].obj.Get();
    handles[2].Free();
    EXPECT_FALSE(handles[2].IsValid());
    EXPECT_EQ(handles[2].indexInPool, 0) << "a freed handle reads slot 0";
    EXPECT_FALSE(slot2->activeSelf());

    const ObjectHandle next = pool->AcquireObject({0, 0, 0});
    EXPECT_EQ(next.indexInPool, 2);
    // The same object comes back, so lending switches an existing copy on again and creates
    // nothing.
    EXPECT_EQ(next.obj.Get(), slot2);
    EXPECT_TRUE(slot2->activeSelf());
    EXPECT_EQ(pool->AcquireObject({0, 0, 0}).indexInPool, 5);

    // Freed out of order: still the lowest first.
    handles[4].Free();
    handles[0].Free();
    EXPECT_EQ(pool->AcquireObject({0, 0, 0}).indexInPool, 0);
    EXPECT_EQ(pool->AcquireObject({0, 0, 0}).indexInPool, 4);
    EXPECT_FALSE(pool->AcquireObject({0, 0, 0}).IsValid()) << "all six lent";
}

TEST_F(ObjectPoolTest, ShouldPlaceAtThePositionWithTheTemplatePoseUnlessGiven)
{
    ObjectPool* pool = MakePool(2);
    // The pool itself is moved and turned so that local and world space differ. If the pose were
    // applied locally, the object would turn to 45 + 90 = 135 degrees and sit far from (1, 2, 3).
    pool->transform()->SetPosition({100, 0, 0});
    pool->transform()->SetRotation(Engine::Math::Euler({0, 45, 0}));

    const ObjectHandle plain = pool->AcquireObject({1, 2, 3});
    Engine::Transform* t = plain.obj->transform();
    EXPECT_NEAR(glm::distance(t->position(), Engine::Vec3(1, 2, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(t->eulerAngles().y, 90.0f, 1e-3f) << "the template's rotation in world space";
    EXPECT_NEAR(t->localScale().x, 2.0f, 1e-6f);

    const ObjectHandle posed =
        pool->AcquireObject({0, 0, 0}, Engine::Math::Euler({0, 30, 0}), Engine::Vec3(0.5f));
    EXPECT_NEAR(posed.obj->transform()->eulerAngles().y, 30.0f, 1e-3f);
    EXPECT_NEAR(posed.obj->transform()->localScale().z, 0.5f, 1e-6f);

    // A slot lent again starts from the template's pose, not from the last user's.
    ObjectHandle copy = posed;
    copy.Free();
    // The first handle still holds slot 0, so this request gets the slot just returned, which was
    // last used with 30 degrees and a scale of 0.5.
    const ObjectHandle again = pool->AcquireObject({0, 0, 0});
    EXPECT_EQ(again.indexInPool, 1);
    EXPECT_NEAR(again.obj->transform()->eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(again.obj->transform()->localScale().z, 2.0f, 1e-6f);
}

// The second Init must change nothing: no further copies beyond the four and no second
// subscription to the level event.
TEST_F(ObjectPoolTest, ShouldCreateTheCopiesOnlyOnceWhenInitRunsTwice)
{
    ObjectPool* pool = MakePool(4, "Pool", false);
    EXPECT_FALSE(pool->Initialized());
    EXPECT_EQ(pool->gameObject()->transform()->childCount(), 0) << "nothing before Init";
    pool->Init();
    pool->Init();
    EXPECT_TRUE(pool->Initialized());
    EXPECT_EQ(pool->gameObject()->transform()->childCount(), 4);
    for (Engine::Transform* child : pool->gameObject()->transform()->Children())
    {
        EXPECT_FALSE(child->gameObject()->activeSelf()) << "copies wait inactive";
    }
    // A second Init must not subscribe twice either: one level change, one pass.
    EXPECT_EQ(Helpers::EventManager::Bus().ListenerCount(Helpers::LoadingSceneTemplateEvent::ID), 1u);
}

TEST_F(ObjectPoolTest, ShouldRefuseToLendBeforeInit)
{
    ObjectPool* pool = MakePool(2, "Early", false);
    EXPECT_FALSE(pool->AcquireObject({0, 0, 0}).IsValid());
    EXPECT_TRUE(
        Engine::Log::Contains("ObjectPool Early: AcquireObject before Init", Engine::LogLevel::Error));
}

// Init reports the missing template but does not stop the program; later requests simply get an
// invalid handle, so callers need only their usual check.
TEST_F(ObjectPoolTest, ShouldLendNothingAndSayWhyWithoutATemplate)
{
    auto* pool = Engine::GameObject::Create("NoTemplate")->AddComponent<ObjectPool>();
    pool->Init();
    EXPECT_TRUE(Engine::Log::Contains("ObjectPool NoTemplate: no template set", Engine::LogLevel::Error));
    EXPECT_FALSE(pool->AcquireObject({0, 0, 0}).IsValid());
}

// Both ways a level goes: the level template manager's announcement and an engine scene change.
struct LevelChangeRoute
{
    const char* label;
    // Announces the change by this route; the pools must have freed their slots by the time it
    // returns.
    std::function<void()> change;
};

TEST_F(ObjectPoolTest, ShouldFreeEverySlotOfEveryPoolAtALevelChangeWhileHeldHandlesStayValid)
{
    const std::vector<LevelChangeRoute> routes = {
        {"level template about to load", [] { LevelAboutToChange(); }},
        {"active scene changed", [] { Engine::Application::NotifyActiveSceneChanged(1, 1); }},
    };
    for (const LevelChangeRoute& route : routes)
    {
        SCOPED_TRACE(route.label);
        // Starts over for each route, with new pools, so that the first route cannot have done the
        // work for the second.
        Restart();
        ObjectPool* wood = MakePool(3, "PoolWood");
        ObjectPool* text = MakePool(2, "PoolText");
        // A pool that was never initialised has nothing to free, and the level change must not
        // initialise it either.
        ObjectPool* notInitialised = MakePool(2, "PoolLater", false);

        std::vector<ObjectHandle> held = {wood->AcquireObject({0, 0, 0}), wood->AcquireObject({0, 0, 0}),
                                          text->AcquireObject({0, 0, 0})};
        // A user parented one into the level; it must not go down with the level.
        Engine::GameObject* level = Engine::GameObject::Create("Level_0");
        // Moves the object out from under the pool, so destroying the level would destroy it as
        // well unless the pool takes it back first.
        held[1].obj->transform()->SetParent(level->transform());

        route.change();

        EXPECT_EQ(wood->InUseCount(), 0);
        EXPECT_EQ(text->InUseCount(), 0);
        EXPECT_FALSE(notInitialised->Initialized());
        for (const ObjectHandle& h : held)
        {
            // Validity says that the handle still has a living object, not that its lending is
            // current. A holder can therefore have a valid handle to an object that already went
            // back to the pool.
            EXPECT_TRUE(h.IsValid()) << "handles held elsewhere are not changed";
            EXPECT_FALSE(h.obj->activeSelf());
        }
        // Checked before the level is destroyed, because the object survives only if it is back
        // under the pool by then.
        EXPECT_EQ(held[1].obj->transform()->parent(), wood->transform());
        Engine::Object::Destroy(level);
        // Destruction takes effect during a step, so the check that follows means something only
        // after one has run.
        Step();
        EXPECT_TRUE(held[1].IsValid()) << "pooled objects outlive the level";

        // Lending starts from slot 0 again.
        EXPECT_EQ(wood->AcquireObject({0, 0, 0}).indexInPool, 0);
    }
}

// Objects lent between the two announcements may already belong to the new level, so the second
// one must leave them active and lent.
TEST_F(ObjectPoolTest, ShouldIgnoreTheSecondHalfOfALevelLoad)
{
    ObjectPool* pool = MakePool(2);
    const ObjectHandle h = pool->AcquireObject({0, 0, 0});
    Helpers::EventManager::ProcessEventNow(Helpers::LoadingSceneTemplateEvent(0, 1, true));
    EXPECT_TRUE(h.obj->activeSelf());
    EXPECT_EQ(pool->InUseCount(), 1);
}

// The listener count covers only the event bus. The two calls after it try both routes, so a
// subscription left on either would reach the destroyed component.
TEST_F(ObjectPoolTest, ShouldUnsubscribeWhenDestroyed)
{
    ObjectPool* pool = MakePool(2);
    Engine::Object::Destroy(pool->gameObject());
    Step();
    EXPECT_EQ(Helpers::EventManager::Bus().ListenerCount(Helpers::LoadingSceneTemplateEvent::ID), 0u);
    LevelAboutToChange(); // must not reach the destroyed pool
    Engine::Application::NotifyActiveSceneChanged(1, 1);
}

TEST_F(ObjectPoolTest, ShouldClearAHandleWhosePoolIsGone)
{
    ObjectPool* pool = MakePool(2);
    ObjectHandle h = pool->AcquireObject({0, 0, 0});
    // Detached so that the object survives the pool's destruction; this leaves a handle with a
    // living object but no pool to return it to.
    h.obj->transform()->SetParent(nullptr); // outlives the pool
    Engine::Object::Destroy(pool->gameObject());
    Step();
    h.Free();
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(h.indexInPool, 0);
}

// Handles the pool must refuse: each would otherwise free a slot that someone else holds.
struct BadHandleCase
{
    const char* label;
    // Builds the bad handle; slot 0 is lent to the innocent holder when it returns.
    std::function<ObjectHandle(ObjectPool& pool, ObjectPool& other)> make;
    // Part of the expected log text: "holds no object" for a handle without an object, "stale" for
    // one whose object is there but whose lending is not the slot's current one.
    const char* warning;
};

// Each handle is passed first to FreeObject and then through its own Free. Neither may release
// slot 0, which belongs to another holder, though Free still clears the bad handle itself.
TEST_F(ObjectPoolTest, ShouldRefuseHandlesThatDoNotHoldTheSlotsCurrentLending)
{
    const std::vector<BadHandleCase> cases = {
        {"handle of a full pool (index -1)",
         [](ObjectPool& pool, ObjectPool&)
         {
             pool.AcquireObject({0, 0, 0});
             pool.AcquireObject({0, 0, 0});
             // The pool has two slots, so the third request fails and returns the handle with
             // index -1.
             return pool.AcquireObject({0, 0, 0});
         },
         "holds no object of this pool"},
        {"handle already freed (index 0, no object)",
         [](ObjectPool& pool, ObjectPool&)
         {
             ObjectHandle h = pool.AcquireObject({0, 0, 0});
             ObjectHandle freed = h;
             // Clearing sets the index to 0, which is a real slot. Only the missing object tells
             // the pool that this handle has no claim to it.
             freed.Free();
             pool.AcquireObject({0, 0, 0}); // slot 0 goes to the innocent holder
             return freed;
         },
         "holds no object of this pool"},
        {"handle kept past a level change, slot lent again since",
         [](ObjectPool& pool, ObjectPool&)
         {
             // Slot 0 is lent again with the same object, so neither index nor object tells the
             // old handle from the new one. The pool has to recognise the lending itself.
             ObjectHandle kept = pool.AcquireObject({0, 0, 0});
             LevelAboutToChange();
             pool.AcquireObject({0, 0, 0});
             return kept;
         },
         "stale handle of slot 0"},
        {"handle freed earlier, slot lent again since",
         [](ObjectPool& pool, ObjectPool&)
         {
             ObjectHandle first = pool.AcquireObject({0, 0, 0});
             pool.FreeObject(first); // FreeObject leaves the caller's handle as it was
             pool.AcquireObject({0, 0, 0});
             return first;
         },
         "stale handle of slot 0"},
        {"handle of another pool",
         [](ObjectPool& pool, ObjectPool& other)
         {
             pool.AcquireObject({0, 0, 0});
             ObjectHandle foreign = other.AcquireObject({0, 0, 0});
             // Redirects a sound handle to the wrong pool. Its index 0 is in use there too, so the
             // index alone would let it through.
             foreign.pool = &pool;
             return foreign;
         },
         "stale handle of slot 0"},
    };
    for (const BadHandleCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        Restart();
        ObjectPool* pool = MakePool(2, "Pool");
        ObjectPool* other = MakePool(2, "Other");
        ObjectHandle bad = c.make(*pool, *other);
        // Confirms the set-up: if slot 0 were not lent, there would be no holder to protect and
        // the checks below would prove nothing.
        ASSERT_TRUE(pool->IsSlotInUse(0));
        Engine::GameObject* innocent = pool->ObjectAt(0);

        // Goes first because it leaves the handle unchanged, so the same bad handle can be tried
        // again through Free below.
        pool->FreeObject(bad);
        EXPECT_TRUE(pool->IsSlotInUse(0)) << "someone else's object stays lent";
        EXPECT_TRUE(innocent->activeSelf());
        EXPECT_TRUE(Engine::Log::Contains(c.warning, Engine::LogLevel::Warning)) << "expected: " << c.warning;

        bad.Free(); // the handle's own route must refuse too
        EXPECT_TRUE(pool->IsSlotInUse(0));
        EXPECT_TRUE(innocent->activeSelf());
        EXPECT_FALSE(bad.IsValid());
    }
}

// The level change already took the object back and nobody has borrowed the slot since, so this
// late return does no harm and is accepted silently. Once the slot is lent again, the same call
// counts as stale and logs a warning.
TEST_F(ObjectPoolTest, ShouldTreatFreeingAnObjectAlreadyBackAsDone)
{
    ObjectPool* pool = MakePool(2);
    ObjectHandle kept = pool->AcquireObject({0, 0, 0});
    LevelAboutToChange();
    // Drops whatever was logged before, so the empty log below speaks for the late return alone.
    Engine::Log::ClearCapture();
    kept.Free(); // e.g. a loot item returning itself after the level change
    EXPECT_EQ(pool->InUseCount(), 0);
    EXPECT_EQ(Engine::Log::Entries().size(), 0u) << "nothing went wrong";
}

TEST_F(ObjectPoolTest, ShouldMakeANewCopyForASlotWhoseObjectSomeoneDestroyed)
{
    ObjectPool* pool = MakePool(2, "PoolWood");
    ObjectHandle h = pool->AcquireObject({0, 0, 0});
    h.obj->transform()->SetParent(nullptr);
    Engine::Object::Destroy(h.obj.Get()); // against the rules: pooled objects are returned
    Step();
    h.Free();               // the object is gone: the handle is cleared, the slot cannot be freed by it
    // Slot 0 still counts as lent, because the cleared handle could not return it. Without this
    // call the next request would get slot 1 and never meet the missing object.
    pool->FreeAllObjects(); // the level changes
    // Lending finds the object of slot 0 gone, logs the error and puts a new copy under the pool,
    // so the caller still gets a usable handle.
    const ObjectHandle again = pool->AcquireObject({0, 0, 0});
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(again.indexInPool, 0);
    EXPECT_EQ(again.obj->transform()->parent(), pool->transform());
    EXPECT_TRUE(Engine::Log::Contains("ObjectPool PoolWood: the object of slot 0 was destroyed",
                                      Engine::LogLevel::Error));
    // Detaching the first object left one child; the replacement brings the number back to two.
    EXPECT_EQ(pool->gameObject()->transform()->childCount(), 2) << "the pool keeps its capacity";
}

} // namespace
