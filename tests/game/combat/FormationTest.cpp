// The formation on a small navigation mesh: slot counts by upgrade level, units one per interval
// while the level is prepared, walking into a slot and turning to its heading (a slot at the origin
// too), leaving it when the fight starts, and going for the nearest hostile within the aggro range.
#include "game/combat/UnitGrid.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerCollisionMatrix.h"
#include "game/characters/CharacterStatus.h"
#include "game/combat/PathFinding.h"
#include "game/combat/UnitInput.h"
#include "game/level/LevelManager.h"

#include "tests/game/combat/NavLevelTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using Engine::GameObject;
using Engine::Vec3;
using Game::CharacterStatus;
using Game::LevelState;
using Game::UnitGrid;
using Game::UnitGridSlot;
using Game::UnitSpawner;

// One recipe serves for player units, enemies and minions: the tag doubles as the name, and the
// tag is what the tests vary to get a different kind. Gravity is off and rotation is frozen on all
// three axes, so physics neither pulls the body down nor tips it over. The capsule's bottom sits
// at 0.9 - 1.8 / 2 = 0, level with the object's own position and so with the top of the ground.
nlohmann::json UnitJson(const char* tag)
{
    return {{"name", tag},
            {"tag", tag},
            {"components",
             {{{"type", "Rigidbody"},
               {"m_useGravity", false},
               {"m_constraints", {"FreezeRotationX", "FreezeRotationY", "FreezeRotationZ"}}},
              {{"type", "CapsuleCollider"}, {"m_center", {0, 0.9, 0}}, {"m_radius", 0.35}, {"m_height", 1.8}},
              {{"type", "CharacterTransform"}},
              {{"type", "CharacterStatus"},
               {"m_showHealthbar", false},
               {"m_stats", {{"movementSpeed", 4}, {"maxHealth", 10}, {"strength", 1}}}},
              {{"type", "CharacterMovement"}},
              {{"type", "UnitInput"}}}}};
}

// Builds formations on the level of NavLevelTest. MakeGrid and MakeSpawner together give the
// normal route, where a unit is spawned and handed a slot; MakeUnit puts a unit straight into the
// level without a slot, for the tests about targets and paths. Everything these helpers make hangs
// below levelObject.
class FormationTest : public TestSupport::NavLevelTest
{
protected:
    // The base must run first, since it builds the level the helpers attach to. The template is
    // parsed from JSON in memory; the path only labels it, and MakeSpawner hands the same
    // reference to every spawner.
    void SetUp() override
    {
        NavLevelTest::SetUp();
        unitTemplate = Engine::AssetRef<Engine::Template>(
            Engine::Template::FromJson(UnitJson("PlayerUnit"), "templates/test/Unit.json"),
            "templates/test/Unit.json");
    }

    // A grid of `count` slots in a row along x from `origin`, each facing `yaw`.
    UnitGrid* MakeGrid(int count, Vec3 origin = Vec3(0, 0, 6), float yaw = 90.0f)
    {
        // Slots stand 2 m apart: three from the default origin lie at x = 0, 2 and 4 with z = 6.
        GameObject* go = GameObject::Create("Grid", levelObject->transform());
        for (int i = 0; i < count; ++i)
        {
            GameObject* slot = GameObject::Create("Slot", go->transform());
            slot->transform()->SetPosition(origin + Vec3(2.0f * static_cast<float>(i), 0, 0));
            slot->transform()->SetRotation(Engine::Math::Euler(0, yaw, 0));
            slot->AddComponent<UnitGridSlot>();
        }
        auto* grid = go->AddComponent<UnitGrid>();
        grid->OnCreate(); // finds the slots added after it
        return grid;
    }

    // Places the spawner at z = -6, 12 m from the default row, so a unit has a real walk to its
    // slot. The grid may be null, which is how the last test gets a spawner without one. Both
    // fields are set after the component is added and before the next Step.
    UnitSpawner* MakeSpawner(UnitGrid* grid)
    {
        GameObject* go = GameObject::Create("Spawner", levelObject->transform());
        go->transform()->SetPosition(Vec3(0, 0, -6));
        auto* spawner = go->AddComponent<UnitSpawner>();
        spawner->m_unitTemplate = unitTemplate;
        spawner->m_unitGrid = grid;
        return spawner;
    }

    // Parses a new template on each call because the tag differs between calls. The quaternion is
    // given w first, so (1, 0, 0, 0) is no rotation.
    CharacterStatus* MakeUnit(const char* tag, Vec3 at)
    {
        GameObject* go =
            Engine::Instantiate(*Engine::Template::FromJson(UnitJson(tag), "templates/test/Unit.json"), at,
                                Engine::Quat(1, 0, 0, 0), levelObject->transform());
        return go->GetComponent<CharacterStatus>();
    }

    Engine::AssetRef<Engine::Template> unitTemplate;
};

// Checks how a list entry becomes a number of open slots: by level, by the last entry when the
// level runs past the list, and limited by the slots that exist.
TEST_F(FormationTest, ShouldOpenSlotsByUpgradeLevelWithTheLastEntryPastTheList)
{
    struct Case
    {
        std::vector<int> slotsByLevel;
        int level;
        int active;
    };
    // With eight slots, level 2 of {2, 4, 6} opens 6, and level 5 falls back to the last entry,
    // also 6. Level 2 of {2, 4, 20} asks for 20 but can open only the 8 there are.
    const std::vector<Case> cases = {
        {{2, 4, 6}, 0, 2},
        {{2, 4, 6}, 2, 6},
        {{2, 4, 6}, 5, 6},
        {{2, 4, 20}, 2, 8},
    };
    for (const Case& c : cases)
    {
        // A new world for each row, so slots opened by one row can't count in the next.
        Restart();
        GameObject* go = GameObject::Create("Grid");
        for (int i = 0; i < 8; ++i)
            GameObject::Create("Slot", go->transform())->AddComponent<UnitGridSlot>();
        auto* grid = go->AddComponent<UnitGrid>();
        grid->OnCreate();
        grid->m_gridSlotsByUpgradeLevel = c.slotsByLevel;
        // No Step lies between this call and the check, so the count comes from ApplyUpgradeLevel
        // alone and not from the grid's own frame.
        grid->ApplyUpgradeLevel(c.level);
        EXPECT_EQ(grid->GetNumFreeSlots(), c.active) << "level " << c.level;
    }

    // Without a linked site the grid keeps to its first entry.
    Restart();
    UnitGrid* unlinked = MakeGrid(6);
    // Only 4 of the 6 slots may count as free after one frame, although the test never calls
    // ApplyUpgradeLevel here.
    unlinked->m_gridSlotsByUpgradeLevel = {4};
    Step();
    EXPECT_EQ(unlinked->GetNumFreeSlots(), 4);
}

// Follows one spawner through its states: due at once, waiting out the interval, grid inactive,
// grid full, and fighting. The counts build on each other, so the order of the sections matters.
// UnitsSpawned counts units ever made, not those alive, which is why it can reach 4 with three
// slots.
TEST_F(FormationTest, ShouldSpawnOneUnitPerIntervalWhilePreparingIntoFreeActiveSlotsOnly)
{
    UnitGrid* grid = MakeGrid(3);
    UnitSpawner* spawner = MakeSpawner(grid);
    Step(); // due at once
    EXPECT_EQ(spawner->UnitsSpawned(), 1);
    // At 60 frames a second the 2 s interval is 120 frames. The first unit came in frame 1, so
    // frame 116 is still too early and frame 122, after the next Step, is just past it.
    Step(115);
    EXPECT_EQ(spawner->UnitsSpawned(), 1) << "the next after 2 s";
    Step(6);
    EXPECT_EQ(spawner->UnitsSpawned(), 2);
    EXPECT_TRUE(grid->m_slots[1]->Unit()->CompareTag("PlayerUnit"));
    EXPECT_EQ(grid->m_slots[0]->Unit()->UnitGridSlot(), grid->m_slots[0].Get()) << "the unit knows its slot";

    // Inactive grid: nothing; full grid: the timer waits for a slot a removed body frees.
    grid->gameObject()->SetActive(false);
    // 240 frames are two whole intervals, enough for two more units if an inactive grid were still
    // served.
    Step(240);
    EXPECT_EQ(spawner->UnitsSpawned(), 2);
    grid->gameObject()->SetActive(true);
    // The limit of 200 frames leaves room for one full interval of 120 after the grid is active
    // again.
    ASSERT_TRUE(StepUntil([&] { return spawner->UnitsSpawned() == 3; }, 200));
    Step(300);
    EXPECT_EQ(spawner->UnitsSpawned(), 3) << "no free slot";
    // The timer ran out during the 300 frames with a full grid, so the replacement must come
    // within 2 frames and not after another 120.
    Engine::Object::Destroy(grid->m_slots[1]->Unit()->gameObject());
    Step(2);
    EXPECT_EQ(spawner->UnitsSpawned(), 4) << "the first frame a slot is free again";
    // The new unit must take the very slot that was freed, as the other two are still occupied.
    EXPECT_NE(grid->m_slots[1]->Unit(), nullptr);

    // None in a fight.
    Engine::Object::Destroy(grid->m_slots[2]->Unit()->gameObject());
    // Slot 2 is emptied first on purpose. With a full grid the count would stay at 4 anyway, and
    // the test would say nothing about the fight.
    level->StartFighting();
    Step(300);
    EXPECT_EQ(spawner->UnitsSpawned(), 4);
}

// Runs the whole life of a slot's unit: spawn, walk, turn, release. It goes through the spawner,
// so the slot is assigned in the same way as in play.
TEST_F(FormationTest, ShouldWalkIntoItsSlotTurnToItsHeadingAndLeaveItWhenTheFightStarts)
{
    // The second slot is only 0.5 m from the world origin (hypot of 0.4 and 0.3). It catches code
    // that takes a target close to zero for no target at all.
    for (const Vec3 origin : {Vec3(4, 0, 6), Vec3(0.4f, 0, 0.3f)})
    {
        Restart();
        // Gives levelObject and level fresh values for the new world; the helpers and
        // StartFighting below use them.
        BuildLevel();
        UnitGrid* grid = MakeGrid(1, origin, 90.0f);
        MakeSpawner(grid);
        // Two frames are enough, since a spawner's first unit is due at once.
        Step(2);
        CharacterStatus* unit = grid->m_slots[0]->Unit();
        ASSERT_NE(unit, nullptr);
        ASSERT_TRUE(StepUntil(
            [&]
            {
                // Measured on the ground plane only, so a difference in height between the unit
                // and the slot can't fail the arrival.
                const Vec3 d = unit->transform()->position() - origin;
                return std::hypot(d.x, d.z) < 1.0f;
            },
            900))
            << "slot at " << origin.x << ", " << origin.z;
        // Two seconds for the turn, which may still be under way when the unit comes within 1 m.
        Step(120);
        const Vec3 euler = Engine::Math::ToEuler(unit->transform()->rotation());
        // The walk can't produce this angle by itself: from (0, -6) to (4, 6) in x and z the
        // course is only about 18 degrees off the z axis, and for the second slot about 4. A yaw
        // of 90 must come from the slot.
        EXPECT_NEAR(euler.y, 90.0f, 3.0f) << "faces the slot's heading";
        EXPECT_EQ(grid->m_slots[0]->Unit(), unit);

        // There is no Step after this call, so the release has to happen inside StartFighting.
        // Both ends of the link are checked: the unit forgets the slot and the slot is free.
        level->StartFighting();
        EXPECT_EQ(unit->UnitGridSlot(), nullptr) << "released at the start";
        EXPECT_TRUE(grid->m_slots[0]->IsFree());
    }
}

// Separates two things: FindTarget, which picks a hostile even while the level is prepared, and
// the hunt, which starts only with the fight. The table therefore runs before StartFighting.
TEST_F(FormationTest, ShouldGoForTheNearestHostileWithinTheAggroRangeOnlyInAFight)
{
    CharacterStatus* unit = MakeUnit("PlayerUnit", Vec3(0, 0, 0));
    Step(2);
    auto* input = unit->gameObject()->GetComponent<Game::UnitInput>();
    struct Case
    {
        const char* name;
        std::vector<Vec3> enemies;
        int expected; // index into enemies, -1 none
    };
    // The unit stands at the origin, so each distance can be read from the coordinates. The range
    // is exclusive: 10.0 fails and 9.9 passes. Three enemies at 5 m leave the first in place, so a
    // later one must be strictly nearer to replace it; 4 m beats 7 m although it comes second.
    const std::vector<Case> cases = {
        {"10.0 away with aggro 10 is ignored", {Vec3(10, 0, 0)}, -1},
        {"9.9 away is taken", {Vec3(9.9f, 0, 0)}, 0},
        {"the first of equals in the unit list", {Vec3(0, 0, 5), Vec3(5, 0, 0), Vec3(-5, 0, 0)}, 0},
        {"the nearest", {Vec3(0, 0, 7), Vec3(4, 0, 0)}, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<CharacterStatus*> enemies;
        for (const Vec3& at : c.enemies)
            enemies.push_back(MakeUnit("Enemy", at));
        Step();
        EXPECT_EQ(input->FindTarget(),
                  c.expected < 0 ? nullptr : enemies[static_cast<std::size_t>(c.expected)])
            << c.name;
        // Removed and stepped before the next row, so a row sees only its own enemies.
        for (CharacterStatus* e : enemies)
            Engine::Object::Destroy(e->gameObject());
        Step();
    }

    // Only in a fight: before it the unit stands; in it, it walks to 3 m short of the enemy.
    CharacterStatus* enemy = MakeUnit("Enemy", Vec3(8, 0, 0));
    // The minion is 7 m from the enemy and the unit 8 m. By distance alone the enemy would pick
    // the minion, so finding the unit proves that minions are left out.
    CharacterStatus* minion = MakeUnit("Minion", Vec3(1, 0, 0));
    Step(30);
    // The enemy is 8 m away and thus within the range of 10, so only the state of the level can
    // hold the unit back.
    EXPECT_LT(glm::length(input->GetInputVector()), 0.01f) << "preparing: no hunt";
    auto* enemyInput = enemy->gameObject()->GetComponent<Game::UnitInput>();
    level->StartFighting();
    Step();
    EXPECT_EQ(enemyInput->FindTarget(), unit) << "enemies take units, never minions";
    EXPECT_GT(input->GetInputVector().x, 0.9f);
    // The enemy at x = 8 less 3 m gives 5. After one frame neither has moved far, hence the small
    // tolerance.
    EXPECT_NEAR(input->TargetPos().x, 5.0f, 0.3f) << "a point 3 m short on the unit's side";
    (void)minion;
}

// Covers the case where two small moves, each below the threshold for planning anew, add up to a
// real gap.
TEST_F(FormationTest, ShouldWalkOnWhenTheHostileMovedLessThanEpsilonAfterTheUnitArrived)
{
    CharacterStatus* unit = MakeUnit("PlayerUnit", Vec3(0, 0, 0));
    CharacterStatus* enemy = MakeUnit("Enemy", Vec3(8, 0, 0));
    // No distance is below zero, so the enemy finds no target and x = 8 stays a fixed reference.
    enemy->gameObject()->GetComponent<Game::UnitInput>()->m_aggroRange = 0.0f; // it stands
    auto* input = unit->gameObject()->GetComponent<Game::UnitInput>();
    Step(2);
    level->StartFighting();
    // HasPath is part of the condition because the input is also zero before the unit has planned
    // anything; without it the wait could end before the walk starts.
    ASSERT_TRUE(
        StepUntil([&] { return input->HasPath() && glm::length(input->GetInputVector()) < 0.01f; }, 600))
        << "arrives within 1 m of the point 3 m short of the enemy";
    Step(60);
    ASSERT_NEAR(input->TargetPos().x, 5.0f, 0.3f);

    // Knocked back 0.9 m while the enemy steps 0.9 m away: the new point (5.9) lies within
    // m_epsilon of the one the path was planned to, and the unit within m_epsilon of that path's
    // end, yet 1.8 m short of where it belongs. It plans anew and walks on.
    unit->transform()->SetPosition(Vec3(input->TargetPos().x - 0.9f, 0, 0));
    enemy->transform()->SetPosition(Vec3(8.9f, 0, 0));
    Step();
    EXPECT_GT(input->GetInputVector().x, 0.9f);
    ASSERT_TRUE(StepUntil([&] { return glm::length(input->GetInputVector()) < 0.01f; }, 600));
    // The unit was put back to about 4.1 and may stop within 1 m of 5.9, so it must have passed
    // 4.9.
    EXPECT_GT(unit->transform()->position().x, 4.9f);
}

// Tests PathFinding directly first, then the same rules through UnitInput::SetTargetPosition.
TEST_F(FormationTest, ShouldRefuseAPathToAnotherIslandAndKeepOnlyAPathThatExists)
{
    // The point is passed by reference and moved onto the mesh: it starts 2 m up and ends near y =
    // 0. The second point, 30 m up, is beyond the 5 m search.
    Vec3 onMesh(3, 2, 3);
    EXPECT_TRUE(Game::PathFinding::SamplePosition(onMesh, 5.0f));
    EXPECT_NEAR(onMesh.y, 0.0f, 0.3f);
    Vec3 far(0, 30, 0);
    EXPECT_FALSE(Game::PathFinding::SamplePosition(far, 5.0f));

    int corner = -1;
    // Starts at 9 in each component, so the zero expected below shows that a failed FindPath still
    // writes its result.
    Vec3 result(9.0f);
    EXPECT_FALSE(Game::PathFinding::FindPath(Vec3(0, 0, 0), Vec3(35, 0, 0), Engine::NavMesh::ALL_AREAS,
                                             corner, result, true))
        << "another island: not complete";
    EXPECT_EQ(result, Vec3(0.0f));
    const auto path = Game::PathFinding::FindPath(Vec3(0, 0, 0), Vec3(6, 0, 8), Engine::NavMesh::ALL_AREAS,
                                                  corner, result, true);
    ASSERT_TRUE(path);
    // The index started at -1, so 0 shows that a new path begins again at its first corner.
    EXPECT_EQ(corner, 0);
    EXPECT_NEAR(result.x, 6.0f, 0.3f);

    // Stepping: the start corner lies within epsilon and is passed; the last ends the path.
    Vec3 next(1.0f);
    int index = 0;
    EXPECT_TRUE(Game::PathFinding::GetNextPositionOnPath(Vec3(0, 0, 0), 1.0f, true, &*path, index, next));
    EXPECT_EQ(index, static_cast<int>(path->corners.size()) - 1);
    // At the end of the path there is no next corner, and a null path gives the same answer.
    // Starting from 1, next must be zero afterwards.
    EXPECT_FALSE(Game::PathFinding::GetNextPositionOnPath(result, 1.0f, true, &*path, index, next));
    EXPECT_FALSE(Game::PathFinding::GetNextPositionOnPath(result, 1.0f, true, nullptr, index, next));
    EXPECT_EQ(next, Vec3(0.0f));

    // A target near the origin: the unit plans although m_targetPos starts at zero.
    CharacterStatus* unit = MakeUnit("PlayerUnit", Vec3(4, 0, 4));
    Step();
    auto* input = unit->gameObject()->GetComponent<Game::UnitInput>();
    // This point is about 0.22 m from zero, so comparing it with the initial m_targetPos alone
    // would make it look unchanged.
    EXPECT_TRUE(input->SetTargetPosition(Vec3(0.2f, 0, 0.1f)));
    EXPECT_TRUE(input->HasPath());
    EXPECT_FALSE(input->SetTargetPosition(Vec3(35, 0, 0))) << "unreachable: no path, the unit stands";
    // The same point as in the first call. After the refusal no path is left, so it must not pass
    // for already planned.
    EXPECT_TRUE(input->SetTargetPosition(Vec3(0.2f, 0, 0.1f))) << "re-planned after the failure";
}

// Ten frames with a null grid must give one message, not ten, and no unit.
TEST_F(FormationTest, ShouldLogOnceAndSkipASpawnerWithoutGridOrLevel)
{
    Engine::Log::ClearCapture();
    UnitSpawner* spawner = MakeSpawner(nullptr);
    Step(10);
    EXPECT_EQ(Engine::Log::Count("no unit grid; it spawns nothing"), 1);
    EXPECT_EQ(spawner->UnitsSpawned(), 0);
}

} // namespace
