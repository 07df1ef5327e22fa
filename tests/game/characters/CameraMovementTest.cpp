// The level camera: follow, pointing elsewhere and back, the fall-back to the player, the shake
// on the player's damage, and the damage subscription that goes with the camera.
#include "tests/game/characters/CharacterTestSupport.h"

#include "engine/render/Camera.h"
#include "game/camera/CameraMovement.h"
#include "helpers/camera/CameraScreenShake.h"

namespace
{
using namespace CharacterTest;

// Runs a camera rig through whole world frames and checks its position, smoothing, zoom, shake and
// event subscription. The tests with a player make the character first and put it in
// context.player, then build the camera with Rig; the first Steps call starts the rig against that
// context. From there a test moves, retargets or destroys things and steps again, because the rig
// reacts over frames and not at the call.
class CameraMovementTest : public CharacterFixture
{
protected:
    // The shake component sits on the same object as the rig. The orthographic size of 8 set here
    // is the zoom a test expects back once the rig returns to the player.
    Game::CameraMovement* Rig(Vec3 position)
    {
        GameObject* go = GameObject::Create("Camera");
        go->transform()->SetPositionAndRotation(position, Math::Euler(45, 0, 0));
        auto* camera = go->AddComponent<Camera>();
        camera->m_orthographic = true;
        camera->m_orthographicSize = 8.0f;
        go->AddComponent<Helpers::CameraScreenShake>();
        auto* rig = go->AddComponent<Game::CameraMovement>();
        context.rig = rig;
        return rig;
    }
};

TEST_F(CameraMovementTest, ShouldFollowThePlayerAtItsOffsetAndComeBackFromAnotherTarget)
{
    Character player = Make("Player", Vec3(0));
    context.player = player.status;
    Game::CameraMovement* rig = Rig(Vec3(0, 10, -10));
    Steps(1);
    EXPECT_EQ(rig->Offset(), Vec3(0, 10, -10));
    player.body->SetPosition(Vec3(3, 0, 0));
    // 120 frames are 2.4 s, time enough to settle at player plus offset: (3, 0, 0) + (0, 10, -10)
    // = (3, 10, -10).
    Steps(120);
    EXPECT_LT(glm::distance(rig->transform()->position(), Vec3(3, 10, -10)), 0.05f);

    GameObject* stage = GameObject::Create("Stage");
    stage->transform()->SetPosition(Vec3(-5, 4, 2));
    rig->SetTarget(stage->transform(), 0.5f);
    rig->m_endOrthoSize = 4.0f;
    Steps(200);
    EXPECT_LT(glm::distance(rig->transform()->position(), Vec3(-5, 4, 2)), 0.05f);
    EXPECT_NEAR(rig->gameObject()->GetComponent<Camera>()->m_orthographicSize, 4.0f, 0.05f);

    rig->SetTargetToPlayer();
    EXPECT_FLOAT_EQ(rig->SmoothTime(), 0.5f) << "the return starts with the last smoothing";
    float last = rig->SmoothTime();
    // The smoothing time has to shrink on each of these frames yet stay above 0.3, so a jump
    // straight to the default fails as well as a value that stands still.
    for (int i = 0; i < 10; ++i)
    {
        Steps(1);
        EXPECT_LT(rig->SmoothTime(), last);
        EXPECT_GT(rig->SmoothTime(), 0.3f);
        last = rig->SmoothTime();
    }
    Steps(400);
    EXPECT_NEAR(rig->SmoothTime(), 0.3f, 1e-3f) << "eased back to the default";
    EXPECT_NEAR(rig->gameObject()->GetComponent<Camera>()->m_orthographicSize, 8.0f, 0.05f) << "default zoom";
}

TEST_F(CameraMovementTest, ShouldFollowThePlayerTheFrameAfterItsTargetIsDestroyed)
{
    Character player = Make("Player", Vec3(0));
    context.player = player.status;
    Game::CameraMovement* rig = Rig(Vec3(0, 10, -10));
    Steps(1);
    GameObject* stage = GameObject::Create("Stage");
    rig->SetTarget(stage->transform(), 0.5f);
    Steps(1);
    Object::Destroy(stage);
    Steps(1); // gone at the end of this frame
    // The stage still exists while the previous frame updates, so the rig can find its target gone
    // only in this one.
    Steps(1);
    EXPECT_TRUE(rig->TargetIsPlayer());
    EXPECT_EQ(rig->GetTarget(), player.go->transform());
}

TEST_F(CameraMovementTest, ShouldShakeOnThePlayersDamageAndUnsubscribeWhenDestroyed)
{
    Character player = Make("Player", Vec3(0));
    Character enemy = Make("Enemy", Vec3(3, 0, 0));
    context.player = player.status;
    Game::CameraMovement* rig = Rig(Vec3(0, 10, -10));
    auto* shake = rig->gameObject()->GetComponent<Helpers::CameraScreenShake>();
    // The event is static, so the test compares with a count taken here. Taking it after Rig but
    // before the first frame also shows that the rig subscribes when it starts, not when it is
    // added.
    const std::size_t before = Game::CharacterStatus::OnCharDamageTaken.Count();
    Steps(1);
    EXPECT_EQ(Game::CharacterStatus::OnCharDamageTaken.Count(), before + 1);

    enemy.status->TakeDamage(1, Vec3(0), false, 0);
    EXPECT_FALSE(shake->IsShaking()) << "only the player's damage shakes";
    player.status->TakeDamage(1, Vec3(3, 0, 0), false, 0);
    EXPECT_TRUE(shake->IsShaking());

    // A level switch destroys the camera; the next hit must not reach it.
    Object::Destroy(rig->gameObject());
    // 20 frames are 0.4 s, longer than the 0.3 s of invulnerability left by the hit above;
    // otherwise the last hit would be refused.
    Steps(20);
    EXPECT_EQ(Game::CharacterStatus::OnCharDamageTaken.Count(), before);
    EXPECT_TRUE(player.status->TakeDamage(1, Vec3(3, 0, 0), false, 0));
}

TEST_F(CameraMovementTest, ShouldStayPutAndLogOnceWithoutAPlayer)
{
    Game::CameraMovement* rig = Rig(Vec3(1, 10, -10));
    Steps(30);
    EXPECT_EQ(rig->transform()->position(), Vec3(1, 10, -10));
    EXPECT_EQ(Log::WarningCount(), 1);
}

} // namespace
