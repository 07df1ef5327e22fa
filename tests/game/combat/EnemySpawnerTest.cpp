// Enemy waves on the clock and waiting for removal (the time of every creation and state change),
// empty waves and scripts, entry stats, paused time, broken entries; the enemy's contact trigger.
#include "game/combat/EnemySpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider.h"
#include "game/characters/CharacterStatus.h"
#include "game/combat/EnemyAttackTrigger.h"
#include "helpers/core/TimeScaleManager.h"

#include "tests/support/CleanProcess.h"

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
using Game::EnemySpawner;

// An enemy with base values of 10 health and 1 strength, to which the entry stats of a wave are
// added. Its contact trigger sits on a child object, so it has to find its owner among its
// parents.
std::shared_ptr<Engine::Template> EnemyTemplate()
{
    return Engine::Template::FromJson(
        {{"name", "Enemy"},
         {"tag", "Enemy"},
         {"components",
          {{{"type", "CharacterStatus"},
            {"m_showHealthbar", false},
            {"m_stats", {{"maxHealth", 10}, {"strength", 1}}}}}},
         {"children",
          {{{"name", "Hit"},
            {"components",
             {{{"type", "SphereCollider"}, {"m_isTrigger", true}}, {{"type", "EnemyAttackTrigger"}}}}}}}},
        "templates/test/Enemy.json");
}

// One observed change in the spawner. The recorded list and the expected list both use it, so they
// can be compared item by item.
struct Event
{
    std::string what;
    double at; // [s]
};

// Runs a spawner step by step and turns what it does into a timeline, so that a test can state a
// whole script of waves as a list of times.
class EnemySpawnerTest : public TestSupport::WorldTest
{
protected:
    // A spawner whose waves have these numbers of spawn points each.
    EnemySpawner* MakeSpawner(const std::vector<int>& pointsPerWave, bool waitForRemoval = false)
    {
        GameObject* go = GameObject::Create("Spawner");
        auto* spawner = go->AddComponent<EnemySpawner>();
        // Tests that do not want the 3 s delay set it to 0 after this call and before the first
        // step.
        spawner->m_firstWaveDelay = 3.0f;
        // The spawner's own flag has the opposite sense: skipping the check means that waves
        // follow the clock, whether or not the enemies are still there.
        spawner->m_skipAllEnemiesDeadCheck = !waitForRemoval;
        const Engine::AssetRef<Engine::Template> enemy(EnemyTemplate(), "templates/test/Enemy.json");
        for (int points : pointsPerWave)
        {
            Game::EnemySpawnData entry;
            entry.enemyTemplate = enemy;
            for (int p = 0; p < points; ++p)
            {
                GameObject* point = GameObject::Create("Point", go->transform());
                // The points stand 1 m apart along x, all at z = 5, which lets a test recognise an
                // enemy created at its point.
                point->transform()->SetPosition(Vec3(static_cast<float>(p), 0, 5));
                entry.spawnPoints.emplace_back(point->transform());
            }
            // Each wave gets exactly one entry. A count of 0 still gives an entry, only without
            // points, and that is the empty wave of the tests.
            spawner->m_waves.push_back({{entry}});
        }
        return spawner;
    }

    // This finds each character status in the world, not just those of enemies, so a test that
    // also makes a player has to call it before that.
    std::vector<CharacterStatus*> Enemies() const
    {
        std::vector<CharacterStatus*> out;
        for (CharacterStatus* s : world->FindObjectsOfType<CharacterStatus>())
        {
            out.push_back(s);
        }
        return out;
    }

    // Steps `seconds` and notes the time of every enemy created and every change of the state;
    // `removeAt` removes every living enemy at those times. Changes seen in one frame are listed in a
    // fixed order (creations, wave, cleared, pause, ended); a flag set and reset in one frame is unseen.
    std::vector<Event> Record(EnemySpawner* spawner, double seconds, std::vector<double> removeAt = {})
    {
        std::vector<Event> events;
        // Creations count from 0, while the other values start from the present state. Enemies
        // made before the call would therefore be listed in the first frame, but an earlier change
        // of state would not.
        int created = 0;
        int wave = spawner->WaveIndex();
        bool cleared = spawner->WaveCleared(), pause = spawner->IsIntermission(), ended = spawner->HasEnded();
        double t = 0.0;
        // Rounding rather than cutting off, because the division can come out just below a whole
        // number and would then lose a frame.
        const int frames = static_cast<int>(std::lround(seconds / FRAME));
        for (int i = 0; i < frames; ++i)
        {
            Step();
            t += FRAME;
            // The removal comes after the step, so the spawner's script can react to it in the
            // next step at the earliest. One removal time is used up per frame.
            if (!removeAt.empty() && t >= removeAt.front())
            {
                removeAt.erase(removeAt.begin());
                for (CharacterStatus* s : Enemies())
                    Engine::Object::Destroy(s->gameObject());
            }
            // A loop, because several enemies can appear in one frame and each needs its own
            // event.
            for (; created < spawner->EnemiesCreated(); ++created)
                events.push_back({"create", t});
            // The assignment inside the text also stores the new value as the one to compare with
            // next. The checks below work the same way.
            if (spawner->WaveIndex() != wave)
                events.push_back({"wave " + std::to_string(wave = spawner->WaveIndex()), t});
            if (spawner->WaveCleared() != cleared)
                events.push_back({(cleared = spawner->WaveCleared()) ? "cleared" : "uncleared", t});
            if (spawner->IsIntermission() != pause)
                events.push_back({(pause = spawner->IsIntermission()) ? "pause" : "unpause", t});
            if (spawner->HasEnded() != ended)
                events.push_back({(ended = spawner->HasEnded()) ? "ended" : "unended", t});
        }
        return events;
    }
};

// Plays whole scripts of waves for 20 s and compares the complete timeline, so an extra event
// fails the test just as a missing one does.
TEST_F(EnemySpawnerTest, ShouldRunTheWavesOnTheClockOrWaitingForRemoval)
{
    struct Case
    {
        const char* name;
        std::vector<int> points;
        bool waitForRemoval;
        std::vector<double> removeAt;
        std::vector<Event> expected;
    };
    // On the clock the times add up so: 3 s of delay, enemies at 3 and 4, cleared 1 s after the
    // last at 5, a pause of 5 s to 10, one enemy, cleared at 11 and ended 2.5 s later at 13.5.
    // When waiting, the removals at 7 and 15 take the place of the clearing times and the same
    // pauses follow.
    const std::vector<Case> cases = {
        {"on the clock: wave 2 comes 5 s after wave 1's last enemy, defeated or not",
         {2, 1},
         false,
         {},
         {{"create", 3},
          {"unpause", 3},
          {"create", 4},
          {"cleared", 5},
          {"pause", 5},
          {"create", 10},
          {"wave 1", 10},
          {"uncleared", 10},
          {"unpause", 10},
          {"cleared", 11},
          {"pause", 11},
          {"ended", 13.5}}},
        {"waiting: each wave is over when its enemies are removed",
         {2, 1},
         true,
         {7.0, 15.0},
         {{"create", 3},
          {"unpause", 3},
          {"create", 4},
          {"cleared", 7},
          {"pause", 7},
          {"create", 12},
          {"wave 1", 12},
          {"uncleared", 12},
          {"unpause", 12},
          {"cleared", 15},
          {"pause", 15},
          {"ended", 17.5}}},
        {"a wave without spawn points passes at once to its pause",
         {0, 1},
         true,
         {},
         {{"cleared", 3}, {"create", 8}, {"wave 1", 8}, {"uncleared", 8}, {"unpause", 8}}},
        {"no waves: ended right after the first delay", {}, false, {}, {{"ended", 3}}},
    };
    for (const Case& c : cases)
    {
        Restart();
        EnemySpawner* spawner = MakeSpawner(c.points, c.waitForRemoval);
        Step(); // starts
        // The delay before the first wave counts as a pause too, which is why the timelines begin
        // with an unpause and not with a pause. An empty first wave goes from this pause into the
        // next without a visible change.
        EXPECT_TRUE(spawner->IsIntermission()) << c.name;
        EXPECT_TRUE(spawner->m_waitfor1stWave) << c.name;
        // 20 s reach past the latest expected event at 17.5, so anything surplus after the end
        // would be recorded as well.
        const std::vector<Event> events = Record(spawner, 20.0, c.removeAt);
        // This check stops the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(events.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ(events[i].what, c.expected[i].what) << c.name << " #" << i;
            // One frame of start and up to two of rounding at each wait.
            EXPECT_NEAR(events[i].at, c.expected[i].at, 3.5 * FRAME) << c.name << " " << events[i].what;
        }
        EXPECT_FALSE(spawner->m_waitfor1stWave) << c.name;
    }
}

TEST_F(EnemySpawnerTest, ShouldCountThePauseDownToZeroAndStopWhileGameTimeIsPaused)
{
    EnemySpawner* spawner = MakeSpawner({1});
    Step();
    // The first step already counts down by one frame, so 3 s less one frame is left.
    EXPECT_NEAR(spawner->IntermissionTime(), 3.0f - FRAME, 1e-4);
    Helpers::TimeScaleManager::Pause();
    // 600 steps are far more than the delay needs, so a countdown in real time would have created
    // the enemy. The remaining time must also be exactly where it was.
    Step(600);
    EXPECT_EQ(spawner->EnemiesCreated(), 0) << "paused time stops the script";
    EXPECT_NEAR(spawner->IntermissionTime(), 3.0f - FRAME, 1e-4);
    Helpers::TimeScaleManager::Unpause();
    ASSERT_TRUE(StepUntil([&] { return spawner->EnemiesCreated() == 1; }, 200));
    ASSERT_TRUE(StepUntil([&] { return spawner->HasEnded(); }, 400));
    // The last step of a countdown usually overshoots, and the rest must then be held at 0 and not
    // turn negative.
    EXPECT_GE(spawner->IntermissionTime(), 0.0f) << "never below 0";
    EXPECT_NEAR(spawner->IntermissionTime(), 0.0f, 1e-4);
}

TEST_F(EnemySpawnerTest, ShouldAddTheEntryStatsToEachEnemyAndHitThePlayerWithItsStrength)
{
    EnemySpawner* spawner = MakeSpawner({1});
    // The delay and the stats are changed before the first step, so the script starts with them.
    // Without a delay three steps are enough for the enemy to appear.
    spawner->m_firstWaveDelay = 0.0f;
    spawner->m_waves[0].enemySpawns[0].stats.maxHealth = 20;
    spawner->m_waves[0].enemySpawns[0].stats.strength = 3;
    spawner->m_waves[0].enemySpawns[0].stats.lootCapacity = 9;
    Step(3);
    ASSERT_EQ(Enemies().size(), 1u);
    CharacterStatus* enemy = Enemies()[0];
    // The entry adds to the template: 10 + 20 = 30 health and 1 + 3 = 4 strength. The 9 of loot
    // capacity must not arrive.
    EXPECT_EQ(enemy->Health(), 30);
    EXPECT_EQ(enemy->GetStats().strength, 4);
    EXPECT_EQ(enemy->GetStats().lootCapacity, 0) << "the loot capacity is not added";
    EXPECT_TRUE(enemy->CompareTag("Enemy"));
    EXPECT_FLOAT_EQ(enemy->transform()->position().z, 5.0f) << "at its spawn point";

    GameObject* player = GameObject::Create("Player");
    player->SetTag("Player");
    auto* status = player->AddComponent<CharacterStatus>();
    status->m_showHealthbar = false;
    status->SetHealth(100);
    auto* hit = enemy->gameObject()->GetComponentInChildren<Game::EnemyAttackTrigger>();
    ASSERT_NE(hit, nullptr);
    // The damage is applied directly, without waiting for physics to report a contact. It takes
    // the raised strength from the player: 100 - 4 = 96.
    EXPECT_TRUE(hit->ApplyDamage(player->AddComponent<Engine::SphereCollider>()));
    EXPECT_EQ(status->Health(), 96) << "hits of 4";
}

// A broken entry or point must cost only itself: the rest of the wave is still created and the
// script still reaches its end.
TEST_F(EnemySpawnerTest, ShouldLogAndSkipAnEntryWithoutTemplateOrWithASpawnPointGone)
{
    Engine::Log::ClearCapture();
    EnemySpawner* spawner = MakeSpawner({2});
    spawner->m_firstWaveDelay = 0.0f;
    Game::EnemySpawnData noTemplate;
    noTemplate.spawnPoints = spawner->m_waves[0].enemySpawns[0].spawnPoints;
    // Inserting at the front makes the broken entry number 0 and moves the good one to number 1,
    // which are the numbers expected in the log.
    spawner->m_waves[0].enemySpawns.insert(spawner->m_waves[0].enemySpawns.begin(), noTemplate);
    // Both entries refer to this same point, but entry 0 is skipped for its missing template, so
    // the lost point is reported for entry 1.
    Engine::Object::Destroy(spawner->m_waves[0].enemySpawns[1].spawnPoints[0]->gameObject());
    ASSERT_TRUE(StepUntil([&] { return spawner->HasEnded(); }, 600));
    EXPECT_EQ(spawner->EnemiesCreated(), 1) << "only the point still there";
    // One message for the entry, although it lists two spawn points.
    EXPECT_EQ(Engine::Log::Count("wave 0 entry 0 has no enemy template"), 1);
    EXPECT_TRUE(Engine::Log::Contains("wave 0 entry 1 spawn point 0 is gone"));
}

// ---- the contact trigger ----

class EnemyAttackTriggerTest : public TestSupport::WorldTest
{
protected:
    // Builds a character whose status is on the root and whose collider is on a tagged child,
    // which is handed back through the last parameter. The trigger must therefore search upward on
    // both sides, for its owner and for whom it hurts.
    CharacterStatus* Character(const char* tag, int health, GameObject*& colliderObject)
    {
        GameObject* go = GameObject::Create(tag);
        go->SetTag(tag);
        auto* status = go->AddComponent<CharacterStatus>();
        status->m_showHealthbar = false;
        status->m_stats.maxHealth = health;
        status->m_stats.strength = 5;
        colliderObject = GameObject::Create("Body", go->transform());
        colliderObject->SetTag(tag);
        colliderObject->AddComponent<Engine::SphereCollider>();
        return status;
    }
};

TEST_F(EnemyAttackTriggerTest, ShouldHurtOnlyThePlayerOncePerInvulnerabilityAndOnlyWhileTheEnemyLives)
{
    GameObject* enemyBody = nullptr;
    CharacterStatus* enemy = Character("Enemy", 10, enemyBody);
    auto* trigger = enemyBody->AddComponent<Game::EnemyAttackTrigger>();
    GameObject* playerBody = nullptr;
    CharacterStatus* player = Character("Player", 100, playerBody);
    GameObject* unitBody = nullptr;
    CharacterStatus* unit = Character("PlayerUnit", 100, unitBody);
    Step();
    player->SetHealth(100); // a player's stats come from the configuration
    auto* playerCollider = playerBody->GetComponent<Engine::Collider>();

    // The callbacks are called by hand, so the test decides in which frame a contact is reported.
    // The first one takes the enemy's strength of 5 from 100.
    trigger->OnTriggerEnter(playerCollider);
    EXPECT_EQ(player->Health(), 95) << "the status is found on the collider's parents";
    // Contact is reported in each frame, but only three more hits may land: 95 - 15 = 80. Without
    // the invulnerability the 60 reports would take all the health.
    for (int i = 0; i < 60; ++i)
    {
        trigger->OnTriggerStay(playerCollider);
        Step();
    }
    EXPECT_EQ(player->Health(), 95 - 5 * 3) << "one hit per 0.3 s over one second";
    trigger->OnTriggerEnter(unitBody->GetComponent<Engine::Collider>());
    trigger->OnTriggerStay(unitBody->GetComponent<Engine::Collider>());
    EXPECT_EQ(unit->Health(), 100) << "fighting units are never hurt by it";

    // Lets the player's invulnerability from the last hit run out. Otherwise the unchanged health
    // below could come from that and not from the enemy being dead.
    Step(30);
    enemy->TakeDamage(10, Vec3(0), false, 0);
    ASSERT_TRUE(enemy->IsDead());
    const int before = player->Health();
    trigger->OnTriggerEnter(playerCollider);
    trigger->OnTriggerStay(playerCollider);
    EXPECT_EQ(player->Health(), before) << "a body lying before removal hurts no one";

    // A player collider without any status is skipped; a trigger without an owner logs once.
    GameObject* bare = GameObject::Create("Bare");
    bare->SetTag("Player");
    // There is no status here to take the damage, so the call must report that nothing was hurt.
    EXPECT_FALSE(trigger->ApplyDamage(bare->AddComponent<Engine::SphereCollider>()));
    Engine::Log::ClearCapture();
    auto* orphan = GameObject::Create("Orphan")->AddComponent<Game::EnemyAttackTrigger>();
    Step();
    // The collider belongs to a player that can be hurt, so the refusal comes from the trigger
    // having no owner. The second call shows that the message is not repeated for each contact.
    EXPECT_FALSE(orphan->ApplyDamage(playerCollider));
    EXPECT_FALSE(orphan->ApplyDamage(playerCollider));
    EXPECT_EQ(Engine::Log::Count("no CharacterStatus on it or its parents"), 1);
}

} // namespace
