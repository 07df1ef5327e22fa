// Fighting in a small world: the swing and its hit window, who may attack whom, the ranged shot,
// projectiles and explosions, hazards, damage numbers, deaths, far-away culling, the damage flash
// and ragdolls.
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/characters/CharacterAnimator.h"
#include "game/characters/DeathHandlers.h"
#include "game/characters/MoverDamageColorEffect.h"
#include "game/combat/CharacterInteractionTrigger.h"
#include "game/combat/CombatLevel.h"
#include "game/combat/DamageText.h"
#include "game/combat/DamageTrigger.h"
#include "game/combat/Projectile.h"
#include "game/combat/ResourceHitter.h"
#include "game/loot/Resource.h"
#include "helpers/core/RagdollComponent.h"
#include "helpers/core/TimeScaleManager.h"
#include "tests/game/characters/CharacterTestSupport.h"

namespace
{
using namespace CharacterTest;
using Game::BuffType;
using Game::CharacterInteractionTrigger;
using Game::CharacterInteractionTriggerType;
using Game::CharacterType;
using Game::LevelState;

// Stands in for the running level: a test picks the phase of the fight through state and reads
// back how many kills were reported. It begins as Fighting, so a test that sets nothing has the
// fight already under way.
class FakeCombatLevel final : public Game::ICombatLevel
{
public:
    LevelState FightState() const override { return state; }
    void AddEnemyKill() override { ++kills; }
    LevelState state = LevelState::Fighting;
    int kills = 0;
};

// Base of the combat tests. It adds the fake level to the character fixture and builds complete
// fighters; the numbers in the tests follow from 0.02 s steps, so 40 steps are 0.8 s.
class CombatTest : public CharacterFixture
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        // The service gets the address of a fixture member, so one test body can change the state
        // or read the kills while the game code uses the same object.
        Engine::Services::Set<Game::ICombatLevel>(&level);
    }

    // Plain pointers into the world, not owners. For a ranged fighter hitter and weapon stay null,
    // so only tests of melee fighters may use them.
    struct Fighter
    {
        Character c;
        Game::CharacterAnimator* animator;
        CharacterInteractionTrigger* trigger;
        Game::ResourceHitter* hitter;
        Collider* weapon;
    };

    // A character with the kit's rig and animator, a trigger volume of that kind and radius
    // around it and, for melee, a weapon box in front.
    Fighter MakeFighter(const std::string& tag, Vec3 position, CharacterInteractionTriggerType type,
                        float radius = 1.5f, int maxHealth = 10)
    {
        Fighter f{Make(tag, position, maxHealth), nullptr, nullptr, nullptr, nullptr};
        std::string error;
        Engine::AssetRef<Engine::Template> rig;
        EXPECT_TRUE(rig.Load("templates/characters/kit/Humanoid.json", error)) << error;
        GameObject* model = Engine::Instantiate(*rig.Get(), f.c.go->transform());
        f.animator = model->AddComponent<Game::CharacterAnimator>();
        GameObject* volume = GameObject::Create("Trigger");
        volume->transform()->SetParent(f.c.go->transform(), false);
        auto* sphere = volume->AddComponent<SphereCollider>();
        sphere->SetTrigger(true);
        sphere->SetRadius(radius);
        sphere->SetCenter(Vec3(0, 0.9f, 0));
        f.trigger = volume->AddComponent<CharacterInteractionTrigger>();
        f.trigger->m_type = type;
        // The trigger reads the fixture's own data, so a test can change a setting there and have
        // the fighter follow it.
        f.trigger->UseData(&data);
        if (type == CharacterInteractionTriggerType::Melee)
        {
            GameObject* weapon = GameObject::Create("Weapon");
            weapon->transform()->SetParent(f.c.go->transform(), false);
            // With the size set below, the box spans 0.2 to 1.4 m in front and 0.6 m to either
            // side. A victim 1.2 m ahead is inside it, while a neighbour 3 m to the side is not.
            weapon->transform()->SetLocalPosition(Vec3(0, 0.9f, 0.8f));
            auto* box = weapon->AddComponent<BoxCollider>();
            box->SetTrigger(true);
            box->SetSize(Vec3(1.2f, 1.0f, 1.2f));
            f.weapon = box;
            f.hitter = weapon->AddComponent<Game::ResourceHitter>();
        }
        // One step lets the new components run before the caller looks at them, so that a fresh
        // weapon can be checked as closed.
        Steps(1);
        return f;
    }

    FakeCombatLevel level;
};

// Follows one whole swing frame by frame and compares three views of it: the animator's attack
// state, the hitter's window flag and the weapon collider that does the cutting.
TEST_F(CombatTest, ShouldOpenTheHitWindowStrictlyInsideTheSwingAndNeverUnderSpin)
{
    Fighter f = MakeFighter("Player", Vec3(0.0f), CharacterInteractionTriggerType::Melee);
    EXPECT_FALSE(f.weapon->enabled()) << "the weapon is closed outside a swing";
    f.animator->SwingAxe();
    int open = 0;
    bool sawSwing = false;
    // 80 steps are 1.6 s, enough for the swing to begin, open and close its window and be over by
    // the check after the loop.
    for (int i = 0; i < 80; ++i)
    {
        Steps(1);
        sawSwing = sawSwing || f.animator->IsAttacking();
        // The collider must agree with the flag in each frame; a collider left enabled would cut
        // outside the window.
        EXPECT_EQ(f.weapon->enabled(), f.hitter->IsWindowOpen());
        if (f.hitter->IsWindowOpen())
        {
            ++open;
            EXPECT_TRUE(f.animator->IsAttacking());
            // The window lies between 0.3 and 0.6 s of the swing. The 0.021 allows one 0.02 s
            // frame plus rounding between the window's change and the reading of the time.
            EXPECT_GT(f.animator->TimeSinceAttackStarted(), 0.3f - 0.021f);
            EXPECT_LT(f.animator->TimeSinceAttackStarted(), 0.6f + 0.021f);
        }
    }
    EXPECT_TRUE(sawSwing);
    // 0.3 s at 0.02 s a frame is 15 frames; 12 to 16 leaves room for how the edges fall between
    // frames.
    EXPECT_GE(open, 12) << "about 0.3 s of 0.02 s frames";
    EXPECT_LE(open, 16);
    EXPECT_FALSE(f.animator->IsAttacking()) << "the swing has ended";

    // Under the Spin buff a swing request does nothing.
    save.Data().m_buffs[static_cast<std::size_t>(BuffType::Spin)] = Game::BuffData{1.0f, 30.0f};
    f.animator->SwingAxe();
    // 30 steps reach 0.6 s, the whole stretch in which an accepted request would have shown its
    // swing and opened its window.
    for (int i = 0; i < 30; ++i)
    {
        Steps(1);
        EXPECT_FALSE(f.animator->IsAttacking());
        EXPECT_FALSE(f.hitter->IsWindowOpen());
    }
}

// Gives the animator a controller that has a state of the right name, but on the base layer, to
// show that the name alone does not make an attack.
TEST_F(CombatTest, ShouldNeverSwingWithoutATorsoLayer)
{
    Fighter f = MakeFighter("Player", Vec3(0.0f), CharacterInteractionTriggerType::Melee);
    std::string error;
    auto controller = Engine::AnimatorController::FromJson(
        nlohmann::json::parse(R"({"parameters": [{"name": "isAttacking", "type": "Bool"}],
            "layers": [{"name": "Base Layer", "defaultState": "Swing Axe", "states": [{"name": "Swing Axe"}]}]})"),
        "inline", error);
    ASSERT_TRUE(controller) << error;
    f.animator->GetAnimator()->SetController(controller);
    f.animator->SwingAxe();
    // 0.8 s is longer than the 0.6 s at which a real swing's window closes, so a late start would
    // have had time to show.
    Steps(40);
    EXPECT_FALSE(f.animator->IsAttacking()) << "the swing state counts on the Torso layer only";
}

// Asks the trigger directly instead of waiting for a swing, so each row tests the permission rule
// alone. Many rows differ from another one in a single condition, which shows that condition to be
// the deciding one.
TEST_F(CombatTest, ShouldAllowAttacksByStateHostilityUnitsAndLife)
{
    struct Case
    {
        const char* attacker;
        const char* target;
        LevelState state;
        bool unitAlive;
        bool targetDead;
        bool allowed;
    };
    const Case cases[] = {
        {"Player", "Enemy", LevelState::Fighting, true, false, true},
        {"Player", "Enemy", LevelState::Fighting, false, false, false}, // no fighting unit left
        {"Player", "Enemy", LevelState::Fighting, true, true, false},   // dead target
        {"Player", "PlayerUnit", LevelState::Fighting, true, false, false},
        {"Player", "Enemy", LevelState::Preparing, true, false, false}, // not before the fight
        {"Enemy", "Player", LevelState::Preparing, true, false, true},  // but the enemy does
        {"Enemy", "PlayerUnit", LevelState::Preparing, true, false, false},
        {"Enemy", "PlayerUnit", LevelState::Fighting, true, false, true},
        {"Enemy", "Enemy", LevelState::Fighting, true, false, false},
        {"PlayerUnit", "Enemy", LevelState::Fighting, true, false, true},
        {"Enemy", "Player", LevelState::Won, true, false, false},
        {"Enemy", "Player", LevelState::Dead, true, false, false},
    };
    for (const Case& c : cases)
    {
        // Each row gets a fresh world, so the dead and living characters of the row before cannot
        // decide this one. The context, registry and level are registered again after the restart,
        // before any character is made.
        Restart();
        LayerCollisionMatrix::Reload();
        Game::ICharacterContext::SetCurrent(&context);
        // Units left over from an earlier row would count as living fighters and spoil the row
        // that needs none.
        units.Clear();
        Game::IUnitRegistry::SetCurrent(&units);
        Engine::Services::Set<Game::ICombatLevel>(&level);
        level.state = c.state;
        Fighter attacker = MakeFighter(c.attacker, Vec3(0.0f), CharacterInteractionTriggerType::Melee);
        // 10 m is far outside the trigger's 1.5 m radius, so no swing starts by itself. Rows that
        // expect true at this distance also show that the question is about permission, not range.
        Character target = Make(c.target, Vec3(10, 0, 0));
        Character unit = Make("PlayerUnit", Vec3(-10, 0, 0));
        if (!c.unitAlive)
        {
            // 100 is well above the 10 health a character has here, so this one blow kills. The
            // same holds for the target below.
            unit.status->TakeDamage(100, Vec3(0.0f), false, 0);
        }
        if (c.targetDead)
        {
            target.status->TakeDamage(100, Vec3(0.0f), false, 0);
        }
        auto* collider = target.go->GetComponent<Collider>();
        EXPECT_EQ(attacker.trigger->IsAllowedToAttack(collider), c.allowed)
            << c.attacker << " at " << c.target << " in state " << int(c.state) << " unit alive "
            << c.unitAlive << " target dead " << c.targetDead;
    }
}

// The test never asks for a swing: the trigger has to notice the enemy in its 1.5 m sphere and
// start one, and the weapon then has to land the hit.
TEST_F(CombatTest, ShouldSwingAtAnEnemyInRangeAndHitItForItsStrength)
{
    // The player's strength comes from this table by level, so it is set before the player is
    // made.
    data.m_playerStatsByLevel[0].strength = 3;
    Fighter player = MakeFighter("Player", Vec3(0.0f), CharacterInteractionTriggerType::Melee);
    // A player may attack only while a fighting unit is alive. This one stands 8 m away, where it
    // meets the rule without joining in.
    Make("PlayerUnit", Vec3(-8, 0, 0));
    Character enemy = Make("Enemy", Vec3(0, 0, 1.2f), 10);
    // Waiting stops in the first frame with lost health, before a second swing can add to it: 10 -
    // 3 = 7.
    ASSERT_TRUE(StepUntil([&] { return enemy.status->Health() < 10; }, 60));
    EXPECT_EQ(enemy.status->Health(), 7);
    EXPECT_EQ(player.hitter->EnemyHits(), 1) << "one hit per swing";
}

// The blade cuts whoever is hostile to its wielder and never its own side, whatever the swing
// was started at.
TEST_F(CombatTest, ShouldCutOnlyCharactersHostileToTheWielder)
{
    struct Case
    {
        const char* wielder;
        const char* victim;
        bool hurt;
    };
    const Case cases[] = {
        {"Player", "Enemy", true},       {"PlayerUnit", "Enemy", true}, {"Enemy", "Player", true},
        {"Enemy", "PlayerUnit", true},   {"Enemy", "Enemy", false},     {"PlayerUnit", "Player", false},
        {"Player", "PlayerUnit", false},
    };
    data.m_playerStatsByLevel[0].strength = 3;
    // Side by side, 3 m apart: each blade reaches only the victim in front of it.
    std::vector<std::pair<Fighter, Character>> pairs;
    float x = 0.0f;
    for (const Case& c : cases)
    {
        // A trigger radius of 0.1 m leaves the victim at 1.2 m outside, so the trigger starts no
        // swing of its own. The swings requested below are then the only ones, even for pairs that
        // are not hostile.
        Fighter attacker =
            MakeFighter(c.wielder, Vec3(x, 0, 0), CharacterInteractionTriggerType::Melee, 0.1f);
        // The table above serves the player only; the other wielders get their strength here.
        attacker.c.status->m_stats.strength = 3;
        pairs.emplace_back(attacker, Make(c.victim, Vec3(x, 0, 1.2f), 10));
        x += 3.0f;
    }
    Steps(1);
    for (auto& [attacker, victim] : pairs)
    {
        attacker.animator->SwingAxe();
    }
    // 0.8 s carries all the swings past the end of their hit window at 0.6 s, so an unhurt victim
    // was really spared and not just not reached yet.
    Steps(40);
    for (std::size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_EQ(pairs[i].second.status->Health() < 10, cases[i].hurt)
            << cases[i].wielder << " cutting " << cases[i].victim;
    }
}

// Takes one shot through its stages: a target is chosen, the shooter turns, the delay runs in game
// time, and the projectile flies and hurts the target only.
TEST_F(CombatTest, ShouldShootTheNearestTargetAfterItsDelayInGameTimeFacingIt)
{
    // With random choice off the pick is predictable. Both enemies are inside the 8 m range, at 6
    // m and 4 m, and the farther one is made first, so taking the first one made would fail.
    data.m_unitSelectRandomTargetInRange = false;
    Character far = Make("Enemy", Vec3(0, 0, 6));
    Character nearer = Make("Enemy", Vec3(4, 0, 0));
    Fighter shooter = MakeFighter("PlayerUnit", Vec3(0.0f), CharacterInteractionTriggerType::Range, 8.0f);
    shooter.c.status->m_stats.strength = 4;
    shooter.trigger->m_rangeAttackDelay = 0.5f;
    // Without gravity the shot keeps its height on the way to the target, and as a trigger it
    // reports contact without pushing anyone.
    const std::string projectile = R"({"name": "Shot", "components": [
        {"type": "Rigidbody", "m_useGravity": false},
        {"type": "SphereCollider", "m_isTrigger": true, "m_radius": 0.2},
        {"type": "Projectile", "m_speed": 20}]})";
    shooter.trigger->m_projectileTemplate = Engine::AssetRef<Engine::Template>(
        Engine::Template::FromJson(nlohmann::json::parse(projectile), "Shot"));
    // 10 steps are 0.2 s, less than the 0.5 s delay, so the shot is caught while still being
    // aimed.
    ASSERT_TRUE(StepUntil([&] { return shooter.trigger->ShotInProgress(); }, 10));
    EXPECT_EQ(shooter.trigger->CurrentTarget(), nearer.status);
    // Turning the forward axis by the wanted rotation gives the aim. The nearer enemy stands along
    // +X, so x must be 1. The target rotation is read, so the turn itself need not be finished.
    const Vec3 facing = shooter.c.heading->TargetRotation() * Vec3(0, 0, 1);
    EXPECT_NEAR(facing.x, 1.0f, 1e-3f) << "turned toward the nearer target";

    // Paused, the aim holds.
    Helpers::TimeScaleManager::Pause();
    // 60 steps are 1.2 s, more than twice the delay. A delay counted in real time would have fired
    // by now.
    Steps(60);
    EXPECT_EQ(shooter.trigger->ShotsFired(), 0);
    Helpers::TimeScaleManager::Unpause();
    // The time is taken on resuming. The few frames of aiming that may have passed before the
    // pause are covered by the 0.05 s tolerance.
    const double aimed = Time::GameTime();
    ASSERT_TRUE(StepUntil([&] { return shooter.trigger->ShotsFired() == 1; }, 60));
    EXPECT_NEAR(Time::GameTime() - aimed, 0.5, 0.05);
    // 4 m at a speed of 20 takes about 0.2 s, or 10 steps. The hit takes the shooter's strength of
    // 4 from 10 health and leaves 6.
    ASSERT_TRUE(StepUntil([&] { return nearer.status->Health() < 10; }, 60));
    EXPECT_EQ(nearer.status->Health(), 6);
    EXPECT_EQ(far.status->Health(), 10);
}

// The death falls between aiming and firing. The delay must then end without a projectile, and the
// shot must not stay marked as in progress.
TEST_F(CombatTest, ShouldNotFireAShotAimedWhenItsCharacterDied)
{
    Fighter shooter = MakeFighter("Enemy", Vec3(0.0f), CharacterInteractionTriggerType::Range, 8.0f);
    [[maybe_unused]] Character player = Make("Player", Vec3(4, 0, 0)); // the shooter's target
    ASSERT_TRUE(StepUntil([&] { return shooter.trigger->ShotInProgress(); }, 10));
    shooter.c.status->TakeDamage(100, Vec3(0.0f), false, 0);
    Steps(40);
    EXPECT_EQ(shooter.trigger->ShotsFired(), 0);
    EXPECT_EQ(player.status->Health(), 10);
    EXPECT_FALSE(shooter.trigger->ShotInProgress()) << "cleared either way";
}

// Adds bare projectiles that are placed right where they should touch something, so these tests
// need no shooter and no flight.
class ProjectileTest : public CombatTest
{
protected:
    // The raw pointer is good only until the shot ends and its object is destroyed. Tests that
    // step on keep it in a Ref, which turns empty then.
    Game::Projectile* Shot(Vec3 position, CharacterType attacker, int damage, bool explosive = false)
    {
        GameObject* go = GameObject::Create("Shot");
        go->transform()->SetPosition(position);
        auto* body = go->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->SetTrigger(true);
        sphere->SetRadius(0.3f);
        auto* p = go->AddComponent<Game::Projectile>();
        p->m_explosive = explosive;
        p->m_explosionMaxDamage = 3;
        p->m_explosionRange = 4.0f;
        // The zero vector leaves the shot hanging where it was placed. The blast values are set
        // before this call, and they matter only for an explosive shot.
        p->Create(Vec3(0.0f), attacker, damage);
        return p;
    }
    // A shot that ended destroys its object at the end of that frame: gone counts as ended.
    static bool Ended(const Engine::Ref<Game::Projectile>& shot) { return !shot || shot->HasEnded(); }
};

// The shot deals 5 on contact and its blast 3. Whoever takes the direct hit is invulnerable when
// the blast comes and must not lose both, which would leave 2.
TEST_F(ProjectileTest, ShouldExplodeOnceFlatOnHostilesInRangeWhileTheHitOneIsInvulnerable)
{
    Character a = Make("Enemy", Vec3(0, 0, 0));
    Character b = Make("Enemy", Vec3(0, 0, 0.5f)); // touched in the same step
    Character c = Make("Enemy", Vec3(3, 0, 0));
    Character d = Make("Enemy", Vec3(9, 0, 0));
    Character friendly = Make("PlayerUnit", Vec3(-2, 0, 0));
    // z = 0.25 is halfway between the first two enemies, so both touch the shot at once. Which one
    // is hit first is left open, and the check below accepts either order.
    Engine::Ref<Game::Projectile> p = Shot(Vec3(0, 0.9f, 0.25f), CharacterType::PlayerUnit, 5, true);
    Steps(2);
    EXPECT_TRUE(Ended(p));
    const int ha = a.status->Health();
    const int hb = b.status->Health();
    EXPECT_TRUE((ha == 5 && hb == 7) || (ha == 7 && hb == 5))
        << ha << " " << hb << ": one direct hit, one blast";
    // 3 m is close to the 4 m edge of the blast. Damage that fell off with distance would be below
    // 3 here and leave more than 7.
    EXPECT_EQ(c.status->Health(), 7) << "flat damage at 3 m";
    EXPECT_EQ(d.status->Health(), 10) << "out of range";
    EXPECT_EQ(friendly.status->Health(), 10);
}

// The shot overlaps an enemy and a resource from the start, so having survived three steps means
// that both were ignored, not missed.
TEST_F(ProjectileTest, ShouldPassEnemiesAndResourcesAsAnEnemyShotAndEndOnThePlayer)
{
    Character enemy = Make("Enemy", Vec3(0, 0, 0));
    GameObject* rock = GameObject::Create("Rock");
    rock->SetTag("Resource");
    rock->transform()->SetPosition(Vec3(0, 0.9f, 0));
    rock->AddComponent<BoxCollider>();
    Engine::Ref<Game::Projectile> p = Shot(Vec3(0, 0.9f, 0), CharacterType::EnemyUnit, 2);
    Steps(3);
    EXPECT_FALSE(Ended(p));
    EXPECT_EQ(enemy.status->Health(), 10);
    // The player is made on top of the waiting shot, so the contact needs no movement. The damage
    // of 2 leaves 8 of 10 health.
    Character player = Make("Player", Vec3(0, 0, 0));
    Steps(2);
    EXPECT_TRUE(Ended(p));
    EXPECT_EQ(player.status->Health(), 8);
}

// Two shots touch nothing and end for different reasons: one is given gravity and falls, the other
// hangs still until its time is up.
TEST_F(ProjectileTest, ShouldEndAMissBelowTheKillHeightOrAfterItsLifetime)
{
    Engine::Ref<Game::Projectile> falling = Shot(Vec3(0, -4.0f, 0), CharacterType::PlayerUnit, 1);
    falling->gameObject()->GetComponent<Rigidbody>()->SetUseGravity(true);
    Engine::Ref<Game::Projectile> hovering = Shot(Vec3(5, 3, 0), CharacterType::PlayerUnit, 1);
    // The lifetime also sets the order of the checks: the falling shot must be gone before 1 s has
    // passed, or the hovering one would no longer be there to be checked.
    hovering->m_lifetime = 1.0f;
    ASSERT_TRUE(StepUntil([&] { return Ended(falling); }, 100)) << "under the kill height";
    EXPECT_FALSE(Ended(hovering));
    ASSERT_TRUE(StepUntil([&] { return Ended(hovering); }, 60));
}

// The hazard keeps its default choice of whom to hurt, which takes in the enemy and leaves out the
// player. Both stand inside the box, which reaches 3 m to either side.
TEST_F(CombatTest, ShouldHurtOnlyTheConfiguredKindsFromAHazardOncePerInvulnerability)
{
    GameObject* hazard = GameObject::Create("Spikes");
    auto* box = hazard->AddComponent<BoxCollider>();
    box->SetTrigger(true);
    box->SetSize(Vec3(6, 2, 2));
    auto* spikes = hazard->AddComponent<Game::DamageTrigger>();
    spikes->m_damage = 2;
    // Without the knock-back the enemy stays in the box, so the second hit comes from staying and
    // not from entering again.
    spikes->m_knockBack = false;
    Character enemy = Make("Enemy", Vec3(-1, 0, 0));
    Character player = Make("Player", Vec3(1, 0, 0));
    Steps(1);
    EXPECT_EQ(enemy.status->Health(), 8);
    EXPECT_EQ(player.status->Health(), 10);
    Steps(20); // 0.4 s of staying: one more hit after the invulnerability
    EXPECT_EQ(enemy.status->Health(), 6);
}

// The sign is turned round for display: damage of 12 loses health and reads -12, while a negative
// amount is a heal. Thousands are shortened, so 25000 becomes 25K.
TEST(DamageTextLabel, ShouldShowDamageWithMinusAndAHealWithPlus)
{
    EXPECT_EQ(Game::DamageText::Label(12), "-12");
    EXPECT_EQ(Game::DamageText::Label(-5), "+5");
    EXPECT_EQ(Game::DamageText::Label(25000), "-25K");
}

TEST_F(CombatTest, ShouldRemoveAndCountADeadEnemyAfterItsDelayAndDropAtItsChance)
{
    Character enemy = Make("Enemy", Vec3(0.0f));
    // The handler gets one step to start before the enemy dies, so that it is there to act on the
    // death.
    enemy.go->AddComponent<Game::UnitDeathHandler>();
    Steps(1);
    enemy.status->TakeDamage(100, Vec3(0.0f), false, 0);
    const double died = Time::GameTime();
    // The Ref turns empty when the object is destroyed, which makes the removal visible; the raw
    // pointer would dangle.
    Ref<GameObject> body(enemy.go);
    ASSERT_TRUE(StepUntil([&] { return !body; }, 400));
    EXPECT_NEAR(Time::GameTime() - died, 5.0, 0.05);
    EXPECT_EQ(level.kills, 1);

    EXPECT_TRUE(body.Get() == nullptr);

    // The draw behind the drop: r in [0, 1) against the chance.
    Random::InitState(7);
    // The draws come from a fixed seed, so the counts repeat from run to run. For a chance of 0.5
    // the spread over 4000 draws is about 32, so 150 is a wide margin around 2000.
    for (const float chance : {0.0f, 0.5f, 1.0f})
    {
        int dropped = 0;
        for (int i = 0; i < 4000; ++i)
        {
            dropped += Game::UnitDeathHandler::RollsLoot(chance);
        }
        if (chance == 0.0f)
        {
            EXPECT_EQ(dropped, 0) << "0 never drops";
        }
        else if (chance == 1.0f)
        {
            EXPECT_EQ(dropped, 4000);
        }
        else
        {
            EXPECT_NEAR(dropped, 2000, 150);
        }
    }

    // A fighting unit's death counts no kill.
    Character unit = Make("PlayerUnit", Vec3(5, 0, 0));
    // A short delay replaces the 5 s seen above, so 30 steps, or 0.6 s, are enough for the
    // removal.
    unit.go->AddComponent<Game::UnitDeathHandler>()->m_delayDestroyOnDeath = 0.1f;
    Steps(1);
    unit.status->TakeDamage(100, Vec3(0.0f), false, 0);
    Ref<GameObject> unitBody(unit.go);
    ASSERT_TRUE(StepUntil([&] { return !unitBody; }, 30));
    EXPECT_EQ(level.kills, 1) << "only enemies count";
}

// Moves one enemy around the player and checks that its animator and renderer are switched off and
// on together. 25 m is far enough to be culled and 10 m is not.
TEST_F(CombatTest, ShouldCullAFarCharacterAndBringItBackInTheFrameItReturns)
{
    Character player = Make("Player", Vec3(0.0f));
    // Distance is measured from the player held by the context, so making a player object is not
    // enough.
    context.player = player.status;
    Fighter enemy = MakeFighter("Enemy", Vec3(25, 0, 0), CharacterInteractionTriggerType::Melee);
    Steps(1);
    auto renderers = enemy.c.go->GetComponentsInChildren<Engine::MeshRenderer>();
    ASSERT_FALSE(renderers.empty());
    EXPECT_FALSE(enemy.animator->GetAnimator()->enabled());
    EXPECT_FALSE(renderers[0]->enabled());
    enemy.c.go->transform()->SetPosition(Vec3(10, 0, 0));
    // A single step must do: one frame more and a returning character would be seen missing or
    // frozen.
    Steps(1);
    EXPECT_TRUE(enemy.animator->GetAnimator()->enabled());
    EXPECT_TRUE(renderers[0]->enabled());

    context.player = {}; // without a player nothing is culled
    // 40 m is farther than the 25 m that was culled before, so only the missing player can explain
    // an enabled animator.
    enemy.c.go->transform()->SetPosition(Vec3(40, 0, 0));
    Steps(1);
    EXPECT_TRUE(enemy.animator->GetAnimator()->enabled());
}

// Hits a second time while the first flash is still running and counts how long the flash goes on
// after that.
TEST_F(CombatTest, ShouldRestartTheFlashOnASecondHit)
{
    Fighter enemy = MakeFighter("Enemy", Vec3(0.0f), CharacterInteractionTriggerType::Melee);
    auto* flash = enemy.c.go->AddComponent<Game::MoverDamageColorEffect>();
    Steps(1);
    ASSERT_FALSE(flash->Materials().empty());
    enemy.c.status->TakeDamage(1, Vec3(0.0f), false, 0);
    Steps(5);
    EXPECT_GT(flash->Materials()[0]->GetFloat(Game::MoverDamageColorEffect::GET_HIT_PERCENTAGE), 0.5f);
    Steps(5); // 0.2 s after the first hit
    enemy.c.status->TakeDamage(1, Vec3(0.0f), false, 0);
    int frames = 0;
    // The limit of 100 frames turns a flash that does not stop into a failed check below instead
    // of an endless loop.
    while (flash->IsPlaying() && frames < 100)
    {
        Steps(1);
        ++frames;
    }
    // Without the restart 0.1 s would be left; with it, the running half-flash and three more.
    EXPECT_GE(frames, 14);
    // 14 to 21 frames are 0.28 to 0.42 s, clearly more than the 5 frames that 0.1 s would give.
    EXPECT_LE(frames, 21);
    // The flash must end exactly at 0, or the body would keep a tint.
    EXPECT_FLOAT_EQ(flash->Materials()[0]->GetFloat(Game::MoverDamageColorEffect::GET_HIT_PERCENTAGE), 0.0f);
}

TEST_F(CombatTest, ShouldRefuseToRagdollARagdolledBody)
{
    GameObject* root = GameObject::Create("Body");
    for (int i = 0; i < 2; ++i)
    {
        GameObject* limb = GameObject::Create("Limb");
        limb->transform()->SetParent(root->transform(), false);
        // The limbs start kinematic, so finding one that is not kinematic later proves that the
        // ragdoll took them over.
        limb->AddComponent<Rigidbody>()->SetKinematic(true);
        limb->AddComponent<BoxCollider>();
    }
    auto* ragdoll = root->AddComponent<Helpers::RagdollComponent>();
    Steps(1);
    EXPECT_TRUE(ragdoll->StartRagdoll(Vec3(0, 1, 0), Vec3(0.0f)));
    // The start is only accepted at first and takes effect in the step that follows, so the active
    // state is checked after it.
    Steps(1);
    EXPECT_TRUE(ragdoll->IsRagdollActive());
    EXPECT_FALSE(ragdoll->Rigidbodies()[0]->isKinematic());
    // The refusal must leave nothing waiting either: a pending start would push the limbs a second
    // time in the next step.
    EXPECT_FALSE(ragdoll->StartRagdoll(Vec3(0, 1, 0), Vec3(0.0f)));
    EXPECT_FALSE(ragdoll->IsRagdollPending()) << "nothing applied";
    ragdoll->ResetRagdoll();
    // The reset is spread over frames, so both flags are read only after a few steps.
    Steps(4);
    EXPECT_FALSE(ragdoll->IsRagdollActive());
    EXPECT_FALSE(ragdoll->IsResetting());
}

} // namespace
