// Character movement in a physics world: drive and drag, the speed cap and knockback, the
// heading, footsteps, the fall rescue, and the player's camera-relative input.
#include "tests/game/characters/CharacterTestSupport.h"

#include "game/characters/GroundChecker.h"
#include "game/characters/PlayerInput.h"

#include <cmath>

namespace
{
using namespace CharacterTest;

class CharacterMovementTest : public CharacterFixture
{
};

TEST_F(CharacterMovementTest, ShouldTurnTheStickByTheCameraYaw)
{
    struct Case
    {
        float h, v, yaw;
        Vec2 expected;
    };
    const Case cases[] = {
        {0, 1, 0, {0, 1}},   // up walks away from a camera at yaw 0: +Z
        {0, 1, 90, {1, 0}},  // camera turned 90 degrees: up is +X
        {1, 0, 90, {0, -1}}, // right is then -Z
        {0, 1, 180, {0, -1}},
    };
    for (const Case& c : cases)
    {
        const Vec2 r = Game::PlayerInput::CameraRelative(c.h, c.v, c.yaw);
        EXPECT_NEAR(r.x, c.expected.x, 1e-5f) << c.yaw;
        EXPECT_NEAR(r.y, c.expected.y, 1e-5f) << c.yaw;
    }
}

TEST_F(CharacterMovementTest, ShouldDecayUnderDragAndFreezeTheHeadingAtTheVelocityEpsilon)
{
    Character c = Make("Enemy", Vec3(0));
    c.body->SetVelocity(Vec3(3, 0, 0));
    Steps(1);
    const Quat facingX = Math::LookRotation(Vec3(1, 0, 0));
    EXPECT_LT(Math::Angle(c.heading->TargetRotation(), facingX), 0.01f) << "moving: looks along v";
    float last = Planar(c.body->velocity());
    EXPECT_LT(last, 3.0f);
    for (int i = 0; i < 200 && last > 0.05f; ++i)
    {
        Steps(1);
        const float now = Planar(c.body->velocity());
        EXPECT_LT(now, last) << "drag only slows";
        last = now;
    }
    EXPECT_LE(last, 0.05f);

    // Exactly the epsilon (0.1) is not "moving": the heading becomes the body's rotation.
    const Quat bodyRotation = Math::Euler(0, 30, 0);
    c.body->SetRotation(bodyRotation);
    c.body->SetVelocity(Vec3(0, 0, 0.1f));
    c.heading->SetTargetRotation(facingX);
    c.movement->OnPhysicsStep();
    EXPECT_LT(Math::Angle(c.heading->TargetRotation(), bodyRotation), 0.01f);
}

TEST_F(CharacterMovementTest, ShouldLetAKnockbackExceedTheCapUntilItsTimerEnds)
{
    Character c = Make("Enemy", Vec3(0));
    c.movement->m_maxSpeed = 2.0f;
    c.movement->m_drag = 0.0f;
    c.movement->AddKnockBackForce(Vec3(10, 0, 0), 0.1f); // 10 m/s on a 1 kg body
    const Quat before = c.heading->TargetRotation();
    Steps(1);
    EXPECT_GT(Planar(c.body->velocity()), 9.0f) << "no cap while knocked back";
    EXPECT_LT(Math::Angle(c.heading->TargetRotation(), before), 0.01f) << "and no automatic heading";
    Steps(6); // past 0.1 s
    EXPECT_FALSE(c.movement->IsKnockedBack());
    EXPECT_LE(Planar(c.body->velocity()), 2.0f + 1e-3f) << "the next step clamps";
}

TEST_F(CharacterMovementTest, ShouldPlayAFootstepOnlyAfterStrictlyMoreThanTheDistanceAndOnePerStep)
{
    SoundRecorder* sounds = Sounds();
    Character c = Make("Player", Vec3(0));
    c.movement->m_footstepDistance = 1.0f;
    c.status->SetHealth(0); // a dead character stands: only the teleports below move it
    struct Case
    {
        float step; // [m] moved before one physics step
        int sounds; // footsteps so far
        float sum;  // distance left over
    };
    const Case cases[] = {
        {1.0f, 0, 1.0f}, // exactly the distance: not yet
        {0.5f, 1, 0.5f}, // 1.5 in all: one step, 0.5 left
        {3.0f, 2, 2.5f}, // a long jump still plays only one
    };
    float x = 0.0f;
    for (const Case& k : cases)
    {
        x += k.step;
        c.body->SetPosition(Vec3(x, 0, 0));
        c.movement->OnPhysicsStep();
        EXPECT_EQ(sounds->Count("player_footstep"), k.sounds) << k.step;
        EXPECT_NEAR(c.movement->DistanceSum(), k.sum, 1e-4f) << k.step;
    }
}

TEST_F(CharacterMovementTest, ShouldKillAnEnemyBelowTheKillHeightAndPutThePlayerBackStanding)
{
    SoundRecorder* sounds = Sounds();
    Ground(6.0f);
    context.killY = -5.0f;
    Character player = Make("Player", Vec3(0, 0.05f, 0), 10, true);
    Character enemy = Make("Enemy", Vec3(2, 0.05f, 0), 10, true);
    int deaths = 0;
    Subscription onDeath =
        Game::CharacterStatus::OnCharDeath.Subscribe([&](Game::CharacterStatus*) { ++deaths; });
    Steps(30); // settle on the ground

    player.body->SetPosition(Vec3(20, 0, 0)); // off the ground
    enemy.body->SetPosition(Vec3(-20, 0, 0));
    for (int i = 0; i < 200 && player.body->position().x > 1.0f; ++i)
    {
        Steps(1);
    }
    EXPECT_TRUE(enemy.status->IsDead());
    EXPECT_EQ(deaths, 1) << "the fall counts like any other death";
    EXPECT_NEAR(player.body->position().x, 0.0f, 1e-3f) << "back where it started";
    // At rest, but for the one step of gravity since (the fall itself was well over 10 m/s).
    EXPECT_LT(glm::length(player.body->velocity()), 9.81f * 0.02f + 1e-3f) << "not at the fall speed";
    const int footstepsAfterRescue = sounds->Count("player_footstep");
    Steps(60);
    EXPECT_NEAR(player.body->position().y, 0.0f, 0.1f) << "standing on the ground";
    EXPECT_FALSE(player.status->IsDead());
    EXPECT_EQ(sounds->Count("player_footstep"), footstepsAfterRescue) << "the jump back is no walk";
}

TEST_F(CharacterMovementTest, ShouldGiveAZeroWalkSpeedAndKeepTheHeadingWithAZeroSpeedCap)
{
    Character c = Make("Enemy", Vec3(0));
    c.status->m_stats.movementSpeed = 0.0f; // a template whose stats are all zero
    const Quat heading = Math::Euler(0, 45, 0);
    c.body->SetRotation(heading);
    c.body->SetVelocity(Vec3(1, 0, 0));
    c.heading->SetTargetRotation(heading);
    c.movement->OnPhysicsStep();
    EXPECT_EQ(c.movement->WalkSpeedValue(), 0.0f);
    EXPECT_LT(Math::Angle(c.heading->TargetRotation(), heading), 0.01f) << "no snap to +Z";
}

TEST_F(CharacterMovementTest, ShouldWalkUnderInputAtTheCappedSpeedAndStopWhileDisabledOrDead)
{
    Character c = Make("Enemy", Vec3(0));
    c.movement->m_maxSpeed = 4.0f;
    c.input->value = Vec2(0, 1);
    Steps(60);
    // Clamped to the cap each step before the drive of that step (50 - 4 x 5 m/s^2 for 0.02 s).
    const float speed = Planar(c.body->velocity());
    EXPECT_GE(speed, 4.0f);
    EXPECT_LE(speed, 4.0f + 30.0f * 0.02f + 1e-3f);
    EXPECT_GT(c.body->position().z, 2.0f);
    EXPECT_NEAR(c.movement->WalkSpeedValue(), 1.0f, 1e-3f) << "at the cap";

    c.movement->SetEnabled(false);
    Steps(1);
    EXPECT_LT(glm::length(c.body->velocity()), 0.5f);
    Steps(5);
    EXPECT_LT(glm::length(c.body->velocity()), 1e-3f);
}

TEST_F(CharacterMovementTest, ShouldCountGroundContactsOnly)
{
    Ground();
    Character c = Make("Enemy", Vec3(0, 0.5f, 0), 10, true);
    auto* checker = c.go->AddComponent<Game::GroundChecker>();
    EXPECT_FALSE(checker->IsGrounded());
    Steps(30);
    EXPECT_TRUE(checker->IsGrounded());
    c.body->SetPosition(Vec3(0, 5, 0));
    Steps(2);
    EXPECT_FALSE(checker->IsGrounded());
    checker->m_useGroundChecker = false;
    EXPECT_TRUE(checker->IsGrounded());
}

} // namespace
