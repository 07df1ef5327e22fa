// A minion's choice of target on a small navigation mesh: home first when loaded past the share (in
// floating point), the nearest loose loot, a resource, home; an unreachable option skipped in the
// same frame; a target given up after standing still; a full camp; a minion without its miner.
#include "game/combat/LootMinerStandIn.h"
#include "game/combat/MinionInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "game/characters/CharacterStatus.h"
#include "game/loot/Loot.h"
#include "game/loot/LootHolder.h"
#include "game/loot/Resource.h"

#include "tests/game/combat/NavLevelTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace
{

using Engine::GameObject;
using Engine::Vec3;
using Game::LootType;
using Game::MinionInput;

// Adds a camp at x = -10 with a miner of capacity 10 to the level of NavLevelTest. A test places
// loot and resources, makes a minion, steps a few frames and compares TargetPos with the place it
// expects. As the minions can't walk, distances stay as set up, and standing still is their normal
// state here.
class MinionTest : public TestSupport::NavLevelTest
{
protected:
    void SetUp() override
    {
        NavLevelTest::SetUp();
        GameObject* camp = GameObject::Create("Camp", levelObject->transform());
        camp->transform()->SetPosition(Vec3(-10, 0, 0));
        miner = camp->AddComponent<Game::LootMinerStandIn>();
        // Small enough that a single delivery of 10 fills the camp, as the last test needs.
        miner->m_capacity = 10;
    }

    // A minion that never moves by itself (no movement component): the tests read its choices.
    MinionInput* MakeMinion(Vec3 at, bool withMiner = true)
    {
        const nlohmann::json json = {{"name", "Minion"},
                                     {"tag", "Minion"},
                                     {"components",
                                      {{{"type", "CharacterStatus"},
                                        {"m_type", "Minion"},
                                        {"m_stats", {{"maxHealth", 5}, {"lootCapacity", 20}}}},
                                       {{"type", "LootHolder"}},
                                       {{"type", "MinionInput"}}}}};
        GameObject* go = Engine::Instantiate(*Engine::Template::FromJson(json, "inline:Minion"), at,
                                             Engine::Quat(1, 0, 0, 0), levelObject->transform());
        auto* minion = go->GetComponent<MinionInput>();
        // Without this link the minion has no miner and chooses nothing, which two tests use: one
        // to load the minion before it may choose, one to check that very state.
        if (withMiner)
        {
            miner->AddMinion(minion);
        }
        return minion;
    }
    Game::Loot* MakeLoot(Vec3 at)
    {
        GameObject* go = GameObject::Create("Wood", levelObject->transform());
        go->transform()->SetPosition(at);
        return go->AddComponent<Game::Loot>(); // registers itself with the level
    }
    Game::Resource* MakeResource(Vec3 at)
    {
        GameObject* go = GameObject::Create("Tree", levelObject->transform());
        go->transform()->SetPosition(at);
        return go->AddComponent<Game::Resource>(); // registers itself with the level
    }
    // Ignores height, since a target point on the mesh needn't have the same y as the object it
    // belongs to.
    static float PlanarDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

    // Belongs to the camp object in the world; the fixture only points to it.
    Game::LootMinerStandIn* miner = nullptr;
};

// The switch lies between 5 and 6 carried: 5 still goes for loot, 6 goes home. Whole-number
// division would give 0 for both, so the 6 also shows that the share is worked out in floating
// point.
TEST_F(MinionTest, ShouldGoHomeFirstOnlyWhenLoadedPastTheShare)
{
    struct Case
    {
        int carried;
        bool home;
    };
    for (const Case c : {Case{6, true}, Case{5, false}, Case{0, false}})
    {
        // Loot lies 4 m away in each row and the camp 10 m, so going home can't be explained by
        // distance.
        Game::Loot* loot = MakeLoot(Vec3(4, 0, 0));             // beyond the holder's own sweep
        MinionInput* minion = MakeMinion(Vec3(0, 0, 0), false); // stands until it has its miner
        Step();
        minion->gameObject()->GetComponent<Game::LootHolder>()->AddLoot(
            LootType::Wood, c.carried, false, std::nullopt, std::nullopt, false, true);
        // Linked only after loading. With a miner from the start, the Step above would let the
        // minion choose the loot while it still carried nothing.
        miner->AddMinion(minion);
        Step();
        ASSERT_TRUE(minion->HasTarget()) << c.carried;
        const Vec3 expected = c.home ? miner->MinionWalkTargetPoint() : loot->transform()->position();
        EXPECT_LT(PlanarDistance(minion->TargetPos(), expected), 0.5f) << c.carried << " of 10";
        // Both must go before the next row, or its minion would find this row's loot as well.
        Engine::Object::Destroy(minion->gameObject());
        Engine::Object::Destroy(loot->gameObject());
        Step();
    }
}

// Takes the options away one after another and makes a new minion for each stage, since the
// earlier ones already have a target and would not be choosing from scratch.
TEST_F(MinionTest, ShouldTakeTheNearestLootThenAReachableResourceThenHome)
{
    MakeLoot(Vec3(0, 0, 6));
    // The nearest is created second, between two farther ones, so order of creation can't give the
    // right answer by chance.
    Game::Loot* nearest = MakeLoot(Vec3(4, 0, 0));
    MakeLoot(Vec3(0, 0, 12)); // out of the 10 m range
    MinionInput* minion = MakeMinion(Vec3(0, 0, 0));
    Step(2);
    // Of the distances 6, 4 and 12, two are within 10 m.
    EXPECT_EQ(minion->FindLootInRange(10.0f).size(), 2u);
    EXPECT_EQ(minion->FindLootInRange(10.0f).back(), nearest) << "farthest first, the nearest last";
    ASSERT_TRUE(minion->HasTarget());
    EXPECT_LT(PlanarDistance(minion->TargetPos(), Vec3(4, 0, 0)), 0.5f);

    // No loot: a resource on another island is refused and home is chosen in the same frame.
    for (Game::Loot* loot : levelObject->GetComponentsInChildren<Game::Loot>())
        Engine::Object::Destroy(loot->gameObject());
    // Lets the removal take effect before the next minion looks for loot.
    Step();
    Game::Resource* island = MakeResource(Vec3(ISLAND_X, 0, 0));
    MinionInput* second = MakeMinion(Vec3(0, 0, 2));
    Step(2);
    ASSERT_TRUE(second->HasTarget());
    // The island's resource exists but no path leads to it, so the minion must end up with the
    // camp as its target and not with nothing.
    EXPECT_LT(PlanarDistance(second->TargetPos(), miner->MinionWalkTargetPoint()), 0.5f);
    Engine::Object::Destroy(island->gameObject());
    Step();
    Game::Resource* tree = MakeResource(Vec3(5, 0, 5));
    MinionInput* third = MakeMinion(Vec3(0, 0, -2));
    Step(2);
    EXPECT_LT(PlanarDistance(third->TargetPos(), tree->transform()->position()), 0.5f) << "the reachable one";
}

// The minion has no movement component, so it stands still from the moment it has a target.
TEST_F(MinionTest, ShouldGiveUpATargetAfterStandingStillThenPauseAndChooseAgain)
{
    MakeResource(Vec3(8, 0, 0));
    MinionInput* minion = MakeMinion(Vec3(0, 0, 0));
    Step(2);
    ASSERT_TRUE(minion->HasTarget());
    // 240 frames at 60 a second. The target must still be there then and be gone at most 90 frames
    // later, which puts the limit between 4 and 5.5 s.
    Step(60 * 4);
    EXPECT_TRUE(minion->HasTarget()) << "not yet after 4 s";
    ASSERT_TRUE(StepUntil([&] { return !minion->HasTarget(); }, 90));
    EXPECT_TRUE(minion->IsWaiting()) << "the pause for the resource";
    // The resource is still there, so the minion can choose again; the pause must end within 1.5
    // s.
    ASSERT_TRUE(StepUntil([&] { return minion->HasTarget(); }, 90)) << "chooses again after the pause";
}

TEST_F(MinionTest, ShouldStandWhileItsCampIsFullOrItHasNoMiner)
{
    MakeResource(Vec3(8, 0, 0));
    // A plain holder stands in for a delivering minion, so the camp can be filled without any
    // walking.
    GameObject* carrier = GameObject::Create("Carrier");
    auto* holder = carrier->AddComponent<Game::LootHolder>();
    Step();
    holder->AddLoot(LootType::Wood, 10, false, std::nullopt, std::nullopt, false, true);
    // Returns the amount accepted. All 10 fit an empty camp of capacity 10, which leaves it
    // exactly full.
    EXPECT_EQ(miner->TakeDelivery(*holder), 10);
    ASSERT_TRUE(miner->IsFull());
    MinionInput* minion = MakeMinion(Vec3(0, 0, 0));
    // A reachable resource is 8 m away for the whole second, so only the full camp can keep the
    // minion idle.
    Step(60);
    EXPECT_FALSE(minion->HasTarget());
    EXPECT_EQ(minion->GetInputVector(), Engine::Vec2(0.0f));
    miner->Empty();
    Step(2);
    EXPECT_TRUE(minion->HasTarget()) << "works again once emptied";

    Engine::Log::ClearCapture();
    // The camp is empty again and the resource still there, so the missing miner is the only
    // reason left to stand. Thirty frames must log it once.
    MinionInput* orphan = MakeMinion(Vec3(0, 0, 3), false);
    Step(30);
    EXPECT_FALSE(orphan->HasTarget());
    EXPECT_EQ(Engine::Log::Count("no loot miner; the minion stands"), 1);
}

} // namespace
