// The generic scene spawners: a copy that grows back 5 s after it is gone, a container gone once
// empty, colliders switched on one after another (none: done at once), and objects shown only
// near the player (no player: out of range, logged once).
#include "game/combat/SceneSpawners.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/level/LevelManager.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

namespace
{

using Engine::GameObject;
using Engine::Vec3;

// Needs neither mesh nor level by default; each test builds the few objects it uses, and the one
// about the player adds its own level.
class SceneSpawnersTest : public TestSupport::WorldTest
{
};

// Counts in frames of 1/60 s, so the 5 s delay is 300 frames.
TEST_F(SceneSpawnersTest, ShouldGrowACopyBackFiveSecondsAfterItIsGoneThenWaitForThatOne)
{
    GameObject* go = GameObject::Create("Tree Spot");
    GameObject* child = GameObject::Create("Tree", go->transform());
    child->transform()->SetPosition(Vec3(2, 0, 3));
    auto* spawner = go->AddComponent<Game::SingleSpawner>();
    spawner->m_childObjectToRespawn = child;
    spawner->OnCreate(); // the child was set after creation
    Step();
    EXPECT_FALSE(child->activeSelf()) << "the template child is hidden";
    GameObject* first = spawner->Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->activeSelf());
    // The copy takes the place of the hidden child, not that of the spawner's own object.
    EXPECT_EQ(first->transform()->position(), Vec3(2, 0, 3));
    // Ten seconds, twice the delay: the timer must not run while the copy lives, or a second one
    // would replace it.
    Step(600);
    EXPECT_EQ(spawner->Current(), first) << "waits while the copy lives";

    Engine::Object::Destroy(first);
    Step(2);
    EXPECT_EQ(spawner->Current(), nullptr);
    // With the 2 frames above this makes 297, just short of 300. The 10 frames allowed next carry
    // it past the mark.
    Step(295);
    EXPECT_EQ(spawner->Current(), nullptr) << "not before 5 s";
    ASSERT_TRUE(StepUntil([&] { return spawner->Current() != nullptr; }, 10));
}

// Removes the children one at a time, so the container must outlive the first and go only with the
// second.
TEST_F(SceneSpawnersTest, ShouldRemoveAContainerOnceItsLastChildIsGone)
{
    GameObject* box = GameObject::Create("Rocks");
    GameObject* a = GameObject::Create("A", box->transform());
    GameObject* b = GameObject::Create("B", box->transform());
    // A Ref turns false once its object is destroyed, so it can still be asked after the raw
    // pointer has become invalid.
    Engine::Ref<GameObject> ref(box);
    box->AddComponent<Game::DestroyOnChildrenDestroyed>();
    Engine::Object::Destroy(a);
    Step(3);
    EXPECT_TRUE(ref);
    Engine::Object::Destroy(b);
    Step(3);
    EXPECT_FALSE(ref);
}

// Each collider waits for the removal of the one before it, not for a time to pass.
TEST_F(SceneSpawnersTest, ShouldSwitchCollidersOnOneAfterAnotherAsEachIsRemoved)
{
    GameObject* go = GameObject::Create("Quarry");
    std::vector<GameObject*> rocks;
    for (int i = 0; i < 3; ++i)
    {
        rocks.push_back(GameObject::Create("Rock", go->transform()));
        rocks.back()->AddComponent<Engine::SphereCollider>();
    }
    // Added after the rocks, so all three colliders exist when it starts.
    auto* enabler = go->AddComponent<Game::SequentialChildColliderEnabler>();
    Step();
    // Asks for the base type Collider, which also finds the sphere colliders added above.
    auto on = [&](int i)
    { return rocks[static_cast<std::size_t>(i)]->GetComponent<Engine::Collider>()->enabled(); };
    EXPECT_TRUE(on(0));
    EXPECT_FALSE(on(1));
    EXPECT_FALSE(on(2));
    // Two seconds with nothing removed: time alone must not switch on the second.
    Step(120);
    EXPECT_FALSE(on(1)) << "waits for the first to be removed";
    Engine::Object::Destroy(rocks[0]);
    // Rocks 0 and 1 go in the same frame. The enabler has to pass over the missing one and reach
    // rock 2 instead of waiting for it.
    Engine::Object::Destroy(rocks[1]); // gone before its turn: skipped
    Step(3);
    EXPECT_TRUE(on(2));
    Engine::Object::Destroy(rocks[2]);
    Step(70);
    EXPECT_TRUE(enabler->IsDone());

    auto* empty = GameObject::Create("Empty")->AddComponent<Game::SequentialChildColliderEnabler>();
    Step();
    EXPECT_TRUE(empty->IsDone()) << "without colliders it is done at once";
}

// The checker stays at the origin, so the player's x is the distance.
TEST_F(SceneSpawnersTest, ShouldShowObjectsOnlyWhileThePlayerIsNear)
{
    GameObject* levelObject = GameObject::Create("Level");
    GameObject* player = GameObject::Create("Player", levelObject->transform());
    player->SetTag("Player");
    levelObject->AddComponent<Game::LevelManager>();
    GameObject* checkerObject = GameObject::Create("Checker", levelObject->transform());
    // The bar is a child of the checker's object, so hiding it leaves the checker itself active
    // and able to show it again.
    GameObject* shown = GameObject::Create("Bar", checkerObject->transform());
    auto* checker = checkerObject->AddComponent<Game::RangeToPlayerChecker>();
    checker->m_objecsEnabledWhenInRange = {shown};
    struct Case
    {
        float x;
        bool in;
    };
    // The order goes in, out, in, out, so both changes are tested and not just the first state.
    // The range is exclusive: 4.9 is inside and 5.0 is not.
    for (const Case c : {Case{4.9f, true}, Case{5.0f, false}, Case{0.0f, true}, Case{8.0f, false}})
    {
        player->transform()->SetPosition(Vec3(c.x, 0, 0));
        Step();
        EXPECT_EQ(checker->IsInRange(), c.in) << c.x;
        EXPECT_EQ(shown->activeSelf(), c.in) << c.x;
    }

    Engine::Log::ClearCapture();
    // Takes the player along, as it is a child of this object, so the checker made next finds
    // none.
    Engine::Object::Destroy(levelObject);
    Step();
    auto* orphan = GameObject::Create("Orphan")->AddComponent<Game::RangeToPlayerChecker>();
    // Three frames must give one message.
    Step(3);
    EXPECT_FALSE(orphan->IsInRange());
    EXPECT_EQ(Engine::Log::Count("no player; out of range"), 1);
}

} // namespace
