// Lifecycle order, activation of subtrees, deferred destruction and weak references.
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// GCC 12 at -O3 reports an overlapping copy inside std::string when a one-letter literal is
// assigned to the names below (a known false alarm of its library headers, GCC bug 105329).
#pragma GCC diagnostic ignored "-Wrestrict"

using namespace Engine;

namespace
{
// Records every callback as a "name.event" string in one shared log and compares that log with the
// exact order expected. Probes write the log, while small helper behaviours create, destroy or
// change objects from inside their own update. A test sets the next name, adds a probe, steps the
// world by a frame and takes the log, which also empties it. Log and name are globals shared by
// the tests, so the fixture clears the log first and each test puts the name back to "p" after
// changing it.
std::vector<std::string> g_log;
std::string g_nextName = "p"; // name of the next Probe made (callbacks run inside AddComponent)

class Probe : public Behaviour
{
public:
    // Copied when the probe is constructed, so the global must be set before AddComponent;
    // changing it later doesn't rename a probe.
    std::string tagName = g_nextName;
    void OnCreate() override { g_log.push_back(tagName + ".create"); }
    void OnEnable() override { g_log.push_back(tagName + ".enable"); }
    void OnStart() override { g_log.push_back(tagName + ".start"); }
    void OnUpdate() override { g_log.push_back(tagName + ".update"); }
    void OnLateUpdate() override { g_log.push_back(tagName + ".late"); }
    void OnPhysicsStep() override { g_log.push_back(tagName + ".physics"); }
    void OnDisable() override { g_log.push_back(tagName + ".disable"); }
    void OnDestroy() override { g_log.push_back(tagName + ".destroy"); }
};

// Spawns a child probe in its first update and destroys itself in its second.
class Spawner : public Behaviour
{
public:
    int frames = 0;
    Ref<GameObject> spawned;
    void OnUpdate() override
    {
        // Counts this behaviour's own updates, so the spawn falls in its first and the destruction
        // in its second, whatever the world's frame number.
        ++frames;
        g_log.push_back("s.update");
        if (frames == 1)
        {
            GameObject* go = GameObject::Create("spawned");
            g_nextName = "n";
            go->AddComponent<Probe>();
            g_nextName = "p";
            spawned = go;
        }
        // Deferred: the object lives on to the end of this frame, so "s.destroy" is logged after
        // the late updates.
        if (frames == 2) Object::Destroy(gameObject());
    }
    void OnDestroy() override { g_log.push_back("s.destroy"); }
};

struct LifecycleTest : ::testing::Test
{
    void SetUp() override { g_log.clear(); }
    // Both clocks move on by the same 1/60 s: the first argument is the length of the frame, the
    // second the real time it is stepped to.
    void Frame() { world.Step(1.0 / 60.0, Time::RealtimeSinceStartup() + 1.0 / 60.0); }
    std::vector<std::string> Take()
    {
        // Copies before clearing, so each expectation sees just what was logged since the previous
        // Take.
        auto out = g_log;
        g_log.clear();
        return out;
    }
    TestSupport::CleanProcess clean; // before the world, so it outlives it
    World world;
};
} // namespace

TEST_F(LifecycleTest, CreationRunsAtOnceAndStartWaitsForTheNextFrame)
{
    GameObject* go = GameObject::Create("a");
    go->AddComponent<Probe>();
    EXPECT_EQ(Take(), (std::vector<std::string>{"p.create", "p.enable"}));
    Frame(); // 1/60 s < fixed step 0.02: no physics step yet
    EXPECT_EQ(Take(), (std::vector<std::string>{"p.start", "p.update", "p.late"}));
    Frame();
    // Two frames add up to 0.0333 s, past the 0.02 fixed step, so one physics step runs, ahead of
    // the update. "p.start" doesn't come again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"p.physics", "p.update", "p.late"}));
}

TEST_F(LifecycleTest, ObjectsMadeDuringAFrameStartInTheNextAndDestroyedOnesGetNoMoreCalls)
{
    GameObject* host = GameObject::Create("host");
    auto* spawner = host->AddComponent<Spawner>();
    Frame(); // spawner starts, updates once and spawns
    const auto first = Take();
    // The new probe is created and enabled inside the spawner's update, yet gets no start, update
    // or late update in this frame.
    EXPECT_EQ(first, (std::vector<std::string>{"s.update", "n.create", "n.enable"}));
    Ref<Spawner> ref = spawner;
    Frame(); // the new probe starts this frame; the spawner destroys itself
    // The start comes before the physics step, and the spawner, which started a frame earlier,
    // still updates ahead of the new probe.
    EXPECT_EQ(Take(), (std::vector<std::string>{"n.start", "n.physics", "s.update", "n.update", "n.late",
                                                "s.destroy"}));
    EXPECT_FALSE(ref) << "a destroyed behaviour's Ref must test false after the frame ends";
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"n.physics", "n.update", "n.late"}));
}

TEST_F(LifecycleTest, RefStaysValidUntilTheEndOfTheFrameOfDestroy)
{
    class Killer : public Behaviour
    {
    public:
        Ref<GameObject> victim;
        bool sawAliveAfterDestroy = false;
        void OnUpdate() override
        {
            // Get returns null once the victim is freed, so later updates would skip the block.
            if (GameObject* v = victim.Get())
            {
                Object::Destroy(v);
                // Read right after Destroy, in the same update: the reference must still test true
                // while the object is already marked as pending.
                sawAliveAfterDestroy = static_cast<bool>(victim) && v->IsDestroyPending();
            }
        }
    };
    GameObject* victim = GameObject::Create("victim");
    g_nextName = "v";
    victim->AddComponent<Probe>();
    g_nextName = "p";
    // The killer is made after the victim, so the victim's update has run by the time it is
    // destroyed.
    auto* killer = GameObject::Create("killer")->AddComponent<Killer>();
    killer->victim = victim;
    Frame();
    EXPECT_TRUE(killer->sawAliveAfterDestroy);
    EXPECT_FALSE(killer->victim);
    const auto log = Take();
    // The victim had already updated before the killer (it started first); then it is torn down.
    EXPECT_EQ(log.back(), "v.destroy");
    EXPECT_EQ(log[log.size() - 2], "v.disable");
}

TEST_F(LifecycleTest, DeactivatingASubtreeDisablesEveryBehaviourAndReactivationEnablesWithoutRecreating)
{
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child", root->transform());
    GameObject* inactive = GameObject::Create("inactive", child->transform());
    // Switched off before its probe is added, which puts off even OnCreate until the object first
    // becomes active.
    inactive->SetActive(false);
    g_nextName = "r";
    root->AddComponent<Probe>();
    g_nextName = "p";
    g_nextName = "c";
    child->AddComponent<Probe>();
    g_nextName = "p";
    g_nextName = "i";
    inactive->AddComponent<Probe>();
    g_nextName = "p"; // no creation while inactive
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.create", "r.enable", "c.create", "c.enable"}));
    Frame();
    Take();

    root->SetActive(false);
    // The parent is disabled before the child. "i" is missing because it was never enabled, so
    // there is nothing to disable.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.disable", "c.disable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    // Switching off the root leaves the child's own flag alone; that flag is what brings the child
    // back when the root returns.
    EXPECT_TRUE(child->activeSelf());
    Frame();
    EXPECT_TRUE(Take().empty()) << "inactive objects get no frame calls";

    inactive->SetActive(true); // parent chain still inactive: nothing happens yet
    EXPECT_TRUE(Take().empty());
    root->SetActive(true);
    // "r" and "c" are only enabled again, while "i" gets its first OnCreate here, since its whole
    // parent chain is active for the first time.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.enable", "c.enable", "i.create", "i.enable"}));
}

TEST_F(LifecycleTest, DisabledBehaviourStartsOnlyWhenEnabled)
{
    GameObject* go = GameObject::Create("a");
    auto* p = go->AddComponent<Probe>();
    p->SetEnabled(false);
    // Drops the create, enable and disable entries, so the next check sees the frame alone.
    Take();
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{}));
    p->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"p.enable"}));
    Frame();
    // The start was held back, not lost: it comes first in the first frame after enabling. Only
    // the front entry is compared, as the physics and update calls that follow don't matter here.
    EXPECT_EQ(Take().front(), "p.start");
}

// Runs its action in its own update, ahead of the behaviours made after it.
class Actor : public Behaviour
{
public:
    std::function<void()> action;
    void OnUpdate() override
    {
        // The member is emptied before the call, so the action runs in one update only and not
        // again in the next frame.
        if (action) std::exchange(action, nullptr)();
    }
};

// GCC 12 at -O2 reports an overlapping copy inside std::string's assignment of a short literal
// here (a known false alarm of its library headers, GCC bug 105329); the code is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST_F(LifecycleTest, ChangesMadeDuringTheUpdateWalkTakeEffectAtOnce)
{
    struct Case
    {
        const char* name;
        void (*change)(Probe* target);
        // Expected "t.update" entries in the frame of the change and in the one after it.
        int updatesThatFrame, updatesNextFrame;
    };
    // Every change is made before the target's turn in the same walk. The first four must cancel
    // that pending update, giving 0 and 0. The last switches off and on within one call and must
    // neither lose nor double the update, giving 1 and 1.
    const Case cases[] = {
        {"disabled", [](Probe* t) { t->SetEnabled(false); }, 0, 0},
        {"object deactivated", [](Probe* t) { t->gameObject()->SetActive(false); }, 0, 0},
        {"destroyed at once", [](Probe* t) { Object::DestroyImmediate(t->gameObject()); }, 0, 0},
        {"destroyed at the end of the frame", [](Probe* t) { Object::Destroy(t); }, 0, 0},
        {"disabled and enabled again",
         [](Probe* t)
         {
             t->SetEnabled(false);
             t->SetEnabled(true);
         },
         1, 1},
    };
    for (const Case& c : cases)
    {
        // The actor must be made before the target: it then updates first, and the target's update
        // is still ahead when the change is made.
        auto* actor = GameObject::Create("actor")->AddComponent<Actor>();
        g_nextName = "t";
        Probe* target = GameObject::Create("target")->AddComponent<Probe>();
        g_nextName = "p";
        Frame(); // both start
        // Set only after the frame in which both start, so the change meets a target that is
        // already running. The captured locals outlive the call, which comes in the next Frame.
        actor->action = [&] { c.change(target); };
        // Counts updates alone, because the changes also log disable, enable and destroy entries.
        auto updates = [](const std::vector<std::string>& log)
        { return static_cast<int>(std::count(log.begin(), log.end(), "t.update")); };
        Take();
        Frame();
        EXPECT_EQ(updates(Take()), c.updatesThatFrame) << c.name;
        Frame();
        EXPECT_EQ(updates(Take()), c.updatesNextFrame) << c.name;
        // Removes this case's objects, so an earlier target can't add "t.update" entries to the
        // next case's count.
        world.Clear();
    }
}
#pragma GCC diagnostic pop

TEST_F(LifecycleTest, ABehaviourDisabledWhileAnotherWorldIsCurrentIsNotUpdatedInItsOwn)
{
    Probe* p = GameObject::Create("a")->AddComponent<Probe>();
    Frame();
    {
        World other; // current while it exists
        // The probe belongs to the fixture's world, not to the current one, so the change has to
        // reach the probe's own world.
        p->SetEnabled(false);
        other.Step(1.0 / 60.0, 1.0);
    }
    Take();
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{}));
    p->SetEnabled(true);
    Frame();
    // "p.enable" comes from SetEnabled itself. No "p.start" follows, since the probe already
    // started in the first frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"p.enable", "p.physics", "p.update", "p.late"}));
}

TEST_F(LifecycleTest, QueriesWalkTheHierarchyInOrderWithAndWithoutInactive)
{
    GameObject* root = GameObject::Create("root");
    GameObject* a = GameObject::Create("a", root->transform());
    GameObject* b = GameObject::Create("b", root->transform());
    GameObject* a1 = GameObject::Create("a1", a->transform());
    a1->SetTag("Enemy");
    b->SetTag("Enemy");
    auto* pa1 = a1->AddComponent<Probe>();
    auto* pb = b->AddComponent<Probe>();
    // Hides a1 as well, though a1's own flag stays on.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(false), (std::vector<Probe*>{pb}));
    // Depth first: a1 lies under a, which comes before its sibling b.
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true), (std::vector<Probe*>{pa1, pb}));
    // The search begins at the object itself, so a1 finds its own probe.
    EXPECT_EQ(a1->GetComponentInParent<Probe>(true), pa1);
    EXPECT_EQ(world.FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{b}));
    EXPECT_EQ(world.FindObjectsOfType<Probe>(true).size(), 2u);
    // Moves b ahead of a, which must turn the order of the results round.
    b->transform()->SetSiblingIndex(0);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true), (std::vector<Probe*>{pb, pa1}));
    // The path is followed by name from the root and also finds objects under the inactive a.
    EXPECT_EQ(root->transform()->Find("a/a1"), a1->transform());
    EXPECT_NE(pa1->GetInstanceID(), pb->GetInstanceID());
}

TEST_F(LifecycleTest, WorldPoseFollowsTheParentAndSetParentKeepsWorldPose)
{
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Math::Euler(0, 90, 0));
    GameObject* child = GameObject::Create("child");
    child->transform()->SetPosition({10, 0, 5});
    // With true the world position is kept and the local one worked out anew: the offset (0, 0, 5)
    // under a parent turned 90° about +Y becomes (-5, 0, 0) locally.
    child->transform()->SetParent(parent->transform(), true);
    EXPECT_NEAR(glm::distance(child->transform()->position(), Vec3(10, 0, 5)), 0.0f, 1e-4f);
    // +Z forward rotated 90° about +Y points to +X (left-handed, +Y up).
    const Vec3 f = parent->transform()->forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.z, 0.0f, 1e-5f);
    const Vec3 e = Math::ToEuler(Math::Euler(30, 45, 60));
    EXPECT_NEAR(e.x, 30, 1e-3f);
    EXPECT_NEAR(e.y, 45, 1e-3f);
    EXPECT_NEAR(e.z, 60, 1e-3f);
}

// Uses no fixture, because the fixture's own world would still be current where the last line
// expects none.
TEST(WorldCurrent, DestroyingWorldsInAnyOrderLeavesALiveOneCurrent)
{
    auto a = std::make_unique<World>();
    auto b = std::make_unique<World>();
    EXPECT_EQ(World::Current(), b.get());
    a.reset(); // the older one goes first
    EXPECT_EQ(World::Current(), b.get());
    b.reset();
    EXPECT_EQ(World::Current(), nullptr);
}
