// Camera helpers: the rotation smoothing, the shake and the pose-to-pose transition.
#include "helpers/camera/CameraScreenShake.h"
#include "helpers/camera/CameraTransitionSmooth.h"
#include "helpers/camera/QuaternionSmoothDamp.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using namespace Engine;

// Checks camera motion by feeding it fixed time steps and looking at the resulting poses. The
// rotation smoothing is a free function whose velocity the caller keeps between calls. The shake
// is advanced by hand through UpdateManually, while the transition runs with the world's steps and
// moves its own object towards one of a list of target transforms. The checks centre on the ends
// of each motion: zero-length input, arrival without overshoot, and requests that must be ignored.
class CameraHelpersTest : public TestSupport::WorldTest
{
};

TEST_F(CameraHelpersTest, ShouldSmoothARotationToItsTargetWithoutOvershoot)
{
    struct Case
    {
        const char* label;
        Quat from, to;
    };
    // From 170 to -170 degrees is 20 degrees the short way and 340 the long way. A negated
    // quaternion stands for the same rotation, so the third case must turn 60 degrees and not take
    // the long way because of the sign.
    const Case cases[] = {
        {"a quarter turn", Math::Euler(0, 0, 0), Math::Euler(0, 90, 0)},
        {"the long way round is taken short", Math::Euler(0, 170, 0), Math::Euler(0, -170, 0)},
        {"a target given negated", Math::Euler(10, 20, 0), -Math::Euler(10, 80, 0)},
    };
    for (const Case& c : cases)
    {
        Quat q = c.from;
        // Carries the smoothing's velocity from call to call, so every rotation being smoothed
        // needs its own, starting at zero.
        Quat deriv(0, 0, 0, 0);
        float last = Math::Angle(q, c.to);
        const float start = last;
        // 300 steps of 1/60 s make 5 s, fifty times the smoothing time of 0.1 s, which is ample
        // for settling.
        for (int i = 0; i < 300; ++i)
        {
            q = Helpers::SmoothDampQuaternion(q, c.to, deriv, 0.1f, 1.0f / 60.0f);
            const float angle = Math::Angle(q, c.to);
            // Float acos resolves about 0.05 degrees near zero.
            ASSERT_LE(angle, last + 0.06f) << c.label << ": never turns back past the target";
            last = angle;
        }
        EXPECT_LT(last, 0.06f) << c.label;
        EXPECT_LE(start, 180.0f);
        EXPECT_NEAR(glm::length(glm::vec4(q.x, q.y, q.z, q.w)), 1.0f, 1e-5f) << c.label;
    }
    Quat deriv(0, 0, 0, 0);
    const Quat q = Math::Euler(0, 30, 0);
    // Compared exactly: with no time passed the input has to come back unchanged, not merely close
    // to it.
    EXPECT_EQ(Helpers::SmoothDampQuaternion(q, Math::Euler(0, 90, 0), deriv, 0.1f, 0.0f), q) << "a zero step";
}

TEST_F(CameraHelpersTest, ShouldShakeOnceAtATimeUnlessOverwritingIsAllowed)
{
    GameObject* go = GameObject::Create("Camera");
    auto* shake = go->AddComponent<Helpers::CameraScreenShake>();
    EXPECT_FALSE(shake->IsShaking());

    Helpers::CameraScreenShakeParams none;
    none.duration = 0.0f;
    shake->StartShake(none);
    EXPECT_FALSE(shake->IsShaking()) << "a zero-length shake does nothing";
    shake->UpdateManually(0.02f);
    EXPECT_EQ(go->transform()->position(), Vec3(0.0f));

    Helpers::CameraScreenShakeParams first;
    first.duration = 0.5f;
    first.amount = 1.0f;
    shake->StartShake(first);
    shake->UpdateManually(0.02f);
    EXPECT_EQ(shake->Counter(), 1) << "the first offset at the first step";
    EXPECT_NE(go->transform()->position(), Vec3(0.0f));
    // The offset stays within x and y, so a shake doesn't move the camera along z.
    EXPECT_EQ(go->transform()->position().z, 0.0f);

    // Differs from the first only in duration, which makes Params() show which of the two is in
    // force.
    Helpers::CameraScreenShakeParams second = first;
    second.duration = 2.0f;
    shake->StartShake(second);
    EXPECT_FLOAT_EQ(shake->Params().duration, 0.5f) << "ignored while one runs";
    shake->m_allowCurrentShakeOverwrite = true;
    shake->StartShake(second);
    EXPECT_FLOAT_EQ(shake->Params().duration, 2.0f);
    // Overwriting restarts the count from 0; the first offset of the new shake comes with its next
    // update.
    EXPECT_EQ(shake->Counter(), 0);
}

TEST_F(CameraHelpersTest, ShouldEaseBetweenPosesAndReportArrival)
{
    GameObject* a = GameObject::Create("PoseA");
    GameObject* b = GameObject::Create("PoseB");
    b->transform()->SetPositionAndRotation(Vec3(4, 2, 0), Math::Euler(30, 45, 0));
    GameObject* rig = GameObject::Create("Rig");
    auto* transition = rig->AddComponent<Helpers::CameraTransitionSmooth>();
    // The order sets the indices: PoseA is 0, where the rig starts, and PoseB is 1.
    transition->m_targets = {Ref<Transform>(a->transform()), Ref<Transform>(b->transform())};
    transition->m_smoothTime = 0.2f;
    Step(1);
    EXPECT_TRUE(transition->HasReachedTarget()) << "jumped to the first pose at once";

    transition->StartTransition(1);
    EXPECT_FALSE(transition->HasReachedTarget());
    Step(10);
    EXPECT_FALSE(transition->HasReachedTarget());
    Step(300);
    EXPECT_TRUE(transition->HasReachedTarget()) << "the rotation's angle must not come out NaN at the pose";
    EXPECT_LT(glm::distance(rig->transform()->position(), Vec3(4, 2, 0)), 0.05f);

    // With two targets the valid indices are 0 and 1, so both calls are out of range, one on each
    // side. Together they log a single error.
    transition->StartTransition(5);
    transition->StartTransition(-1);
    EXPECT_EQ(transition->TargetIndex(), 1) << "an index out of range is ignored";
    EXPECT_EQ(Log::ErrorCount(), 1) << "and logged once";
}

} // namespace
