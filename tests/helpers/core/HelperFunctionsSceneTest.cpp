// HelperFunctions against the engine: the capsule cast returns its hits nearest first whatever
// order the colliders were made in, and the rigid body reset stops a body.
#include "helpers/core/HelperFunctions.h"

#include "engine/physics/Physics.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <string>

namespace
{

using namespace Engine;
using Helpers::HelperFunctions;
using PhysicsTestSupport::PhysicsFixture;

class HelperFunctionsSceneTest : public PhysicsFixture
{
};

TEST_F(HelperFunctionsSceneTest, ShouldReturnCapsuleHitsNearestFirst)
{
    // Made far to near, so creation order and distance order differ.
    StaticBox("Far", Vec3(0, 1, 9), Vec3(1.0f));
    StaticBox("Near", Vec3(0, 1, 3), Vec3(1.0f));
    StaticBox("Middle", Vec3(0, 1, 6), Vec3(1.0f));
    StaticBox("Beyond", Vec3(0, 1, 20), Vec3(1.0f)); // past the end point
    Steps(1);

    const auto& hits =
        HelperFunctions::CapsuleCastAllSorted(Vec3(0, 1, 0), Vec3(0, 1, 12), 0.25f, LayerMask::Everything());
    std::string order;
    for (const RaycastHit& hit : hits)
    {
        order += (order.empty() ? "" : ",") + hit.collider->gameObject()->name();
    }
    EXPECT_EQ(order, "Near,Middle,Far");
    for (std::size_t i = 1; i < hits.size(); ++i)
    {
        EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    }
}

TEST_F(HelperFunctionsSceneTest, ShouldStopABodyAndSetItsRotationOnReset)
{
    Rigidbody* body = BoxBody("Crate", Vec3(0, 5, 0));
    Steps(1);
    body->SetVelocity(Vec3(3, 1, 0));
    body->SetAngularVelocity(Vec3(0, 4, 0));
    HelperFunctions::ResetRigidbody(body, Math::Euler({0, 90, 0}));
    EXPECT_EQ(body->velocity(), Vec3(0.0f));
    EXPECT_EQ(body->angularVelocity(), Vec3(0.0f));
    EXPECT_NEAR(body->transform()->eulerAngles().y, 90.0f, 1e-3f);
    HelperFunctions::ResetRigidbody(nullptr, Quat(1, 0, 0, 0)); // nothing to reset
}

} // namespace
