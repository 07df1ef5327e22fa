// Bodies: resting on the ground, the four force modes, drag, teleports, compound bodies, mesh
// ground, springs and a determinism check.
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SpringJoint.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>

namespace
{
using namespace Engine;
using PhysicsTestSupport::PhysicsFixture;

// Builds bodies in a small world, runs a set number of frames and compares position, velocity or
// sleep state with values worked out from the step length. At the default settings a frame is one
// step of 0.02 s, so 50 steps make a second. Forces are added between calls to Steps and act in
// the next step, while Pusher adds its force from OnPhysicsStep, inside the step. Tests that
// compare several runs call Restart and build their bodies again after it.
class RigidbodyTest : public PhysicsFixture
{
};

TEST_F(RigidbodyTest, ShouldComeToRestOnTheGroundAtItsHalfHeight)
{
    struct Case
    {
        const char* label;
        ColliderShape shape;
        float restY; // centre height at rest [m]
    };
    const Case cases[] = {
        {"1 m box", ColliderShape::Box, 0.5f},
        {"sphere of radius 0.5", ColliderShape::Sphere, 0.5f},
        {"upright capsule 2 m tall", ColliderShape::Capsule, 1.0f},
    };
    Ground();
    std::vector<Rigidbody*> bodies;
    // The bodies stand at x = -6, -2 and 2, too far apart to touch, so each one settles on its
    // own.
    float x = -6.0f;
    for (const Case& c : cases)
    {
        Rigidbody* rb = Body(c.label, Vec3(x, 3.0f, 0.0f));
        x += 4.0f;
        if (c.shape == ColliderShape::Box) rb->gameObject()->AddComponent<BoxCollider>();
        if (c.shape == ColliderShape::Sphere) rb->gameObject()->AddComponent<SphereCollider>();
        if (c.shape == ColliderShape::Capsule)
        {
            rb->gameObject()->AddComponent<CapsuleCollider>();
            // A free capsule could tip over and come to rest on its side, at its radius instead of
            // at 1 m.
            rb->SetFreezeRotation(true);
        }
        bodies.push_back(rb);
    }
    Steps(250); // 5 s
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const Vec3 p = bodies[i]->position();
        EXPECT_NEAR(p.y, cases[i].restY, 0.02f) << cases[i].label;
        EXPECT_LT(glm::length(bodies[i]->velocity()), 0.05f) << cases[i].label;
    }
    // Being slow is not yet being asleep, so the bodies get another 5 s to fall asleep.
    Steps(250);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_TRUE(bodies[i]->IsSleeping()) << cases[i].label << " never slept";
}

TEST_F(RigidbodyTest, ShouldFallUnderGravityAsPhysicsSays)
{
    // After 50 steps the drop is 9.81 * 0.0004 * 1275 = 5.003 m, so y is about 94.997. The exact
    // formula g t^2 / 2 would give 4.905 m, which the tolerance of 1e-3 tells apart.
    Rigidbody* rb = BoxBody("Faller", Vec3(0, 100, 0));
    Steps(50); // 1 s of semi-implicit Euler: v = g t, y = y0 + g dt^2 n(n+1)/2
    EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(rb->position().y, 100.0f - 9.81f * 0.02f * 0.02f * 50 * 51 / 2, 1e-3f);
}

TEST_F(RigidbodyTest, ShouldChangeVelocityByForceModeAsPhysicsSays)
{
    struct Case
    {
        ForceMode mode;
        float expectedVx; // after one step, mass 2 kg, push 10 along +x
    };
    const float dt = 0.02f;
    // Force and Impulse divide by the mass, the other two ignore it; Force and Acceleration are
    // spread over the step, the other two act in full. The speeds are 0.1, 0.2, 5 and 10 m/s.
    const Case cases[] = {
        {ForceMode::Force, 10.0f / 2.0f * dt},
        {ForceMode::Acceleration, 10.0f * dt},
        {ForceMode::Impulse, 10.0f / 2.0f},
        {ForceMode::VelocityChange, 10.0f},
    };
    std::vector<Rigidbody*> bodies;
    float z = 0.0f;
    for (const Case& c : cases)
    {
        Rigidbody* rb = BoxBody(EnumName(c.mode), Vec3(0, 0, z));
        // 5 m between the boxes keeps them from touching, so the only push is the one under test.
        z += 5.0f;
        rb->SetMass(2.0f);
        rb->SetUseGravity(false);
        bodies.push_back(rb);
    }
    Steps(1); // built and at rest
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        bodies[i]->AddForce(Vec3(10, 0, 0), cases[i].mode);
        EXPECT_EQ(bodies[i]->velocity().x, 0.0f) << "forces wait for the step";
    }
    Steps(1);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        EXPECT_NEAR(bodies[i]->velocity().x, cases[i].expectedVx, 1e-5f) << EnumName(cases[i].mode);
        // The step updates velocity before position, so the body already moves with its new speed:
        // the impulse case goes 5 * 0.02 = 0.1 m in this first step.
        EXPECT_NEAR(bodies[i]->position().x, cases[i].expectedVx * dt, 1e-5f) << EnumName(cases[i].mode);
    }
    // Had the force been kept, the first body would now move at 0.2 m/s instead of 0.1.
    Steps(1);
    EXPECT_NEAR(bodies[0]->velocity().x, cases[0].expectedVx, 1e-5f) << "a force acts for one step only";
}

TEST_F(RigidbodyTest, ShouldDampVelocityByDragPerStep)
{
    Rigidbody* rb = BoxBody("Slider", Vec3(0, 0, 0));
    rb->SetUseGravity(false);
    rb->SetDrag(5.0f);
    rb->SetVelocity(Vec3(10, 0, 0));
    Steps(1);
    // Drag divides the speed by 1 + drag * dt = 1.1 in a step: 10 becomes 9.091, then 8.264. A
    // division cannot turn the velocity round, however large the drag is.
    EXPECT_NEAR(rb->velocity().x, 10.0f / (1.0f + 5.0f * 0.02f), 1e-4f);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 10.0f / std::pow(1.0f + 5.0f * 0.02f, 2.0f), 1e-4f);
}

TEST_F(RigidbodyTest, ShouldTeleportWhenGameCodeMovesTheTransformAndKeepTheVelocity)
{
    Rigidbody* rb = BoxBody("Mover", Vec3(0, 0, 0));
    rb->SetUseGravity(false);
    rb->SetVelocity(Vec3(1, 0, 0));
    Steps(5);
    // The body is at x = 0.1 by now. The step must take over the new position first and then move
    // on by 1 * 0.02, without reading the 50 m jump as speed.
    rb->transform()->SetPosition(Vec3(50, 0, 0));
    Steps(1);
    EXPECT_NEAR(rb->position().x, 50.0f + 0.02f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-5f);
}

TEST_F(RigidbodyTest, ShouldHoldKinematicBodiesAndPushDynamicOnesAside)
{
    Ground();
    Rigidbody* kin = BoxBody("Kinematic", Vec3(0, 0.5f, 0));
    kin->SetKinematic(true);
    Rigidbody* dyn = BoxBody("Dynamic", Vec3(0, 2.0f, 0));
    Steps(100);
    EXPECT_NEAR(kin->position().y, 0.5f, 1e-5f) << "gravity does not move a kinematic body";
    // The kinematic box has its top at 1 m, so the centre of the box on it rests at 1.5 m.
    EXPECT_NEAR(dyn->position().y, 1.5f, 0.03f) << "the dynamic box rests on the kinematic one";
    kin->AddForce(Vec3(0, 1000, 0), ForceMode::Impulse);
    Steps(5);
    EXPECT_NEAR(kin->position().y, 0.5f, 1e-5f) << "forces do not move a kinematic body";
    kin->SetKinematic(false);
    Steps(100);
    // The box now stands on the ground by itself and carries the other one. An impulse saved up
    // while it was kinematic would throw it upwards here.
    EXPECT_NEAR(kin->position().y, 0.5f, 0.03f);
}

TEST_F(RigidbodyTest, ShouldHonourPositionAndRotationLocks)
{
    Rigidbody* rb = BoxBody("Locked", Vec3(0, 10, 0));
    // The constraints are bit flags, so several locks are joined with a bitwise or.
    rb->SetConstraints(static_cast<uint32_t>(RigidbodyConstraint::FreezePositionY) |
                       static_cast<uint32_t>(RigidbodyConstraint::FreezeRotation));
    rb->AddForce(Vec3(3, 0, 0), ForceMode::VelocityChange);
    rb->AddTorque(Vec3(0, 5, 0), ForceMode::Impulse);
    Steps(20);
    EXPECT_NEAR(rb->position().y, 10.0f, 1e-5f) << "Y is locked against gravity";
    // 20 steps are 0.4 s, which at 3 m/s makes 1.2 m; a lock on one axis must not slow another.
    EXPECT_NEAR(rb->position().x, 3.0f * 0.4f, 1e-3f) << "X is free";
    EXPECT_LT(Math::Angle(rb->rotation(), Quat(1, 0, 0, 0)), 0.01f) << "rotation is locked";
}

TEST_F(RigidbodyTest, ShouldBuildOneBodyFromChildCollidersAndRestOnTheLowestOne)
{
    Ground();
    // The root has no collider of its own; the shapes come from the two children, which are
    // attached to the nearest body above them.
    Rigidbody* rb = Body("Root", Vec3(0, 5, 0));
    rb->SetFreezeRotation(true);
    GameObject* foot = GameObject::Create("Foot", rb->transform());
    foot->transform()->SetLocalPosition(Vec3(0, -1, 0));
    foot->AddComponent<BoxCollider>()->SetSize(Vec3(1, 0.5f, 1));
    GameObject* head = GameObject::Create("Head", rb->transform());
    head->transform()->SetLocalPosition(Vec3(0, 1, 0));
    head->AddComponent<SphereCollider>();
    Steps(200);
    // The foot's bottom (1.25 m below the root) stands on the ground.
    EXPECT_NEAR(rb->position().y, 1.25f, 0.03f);
    EXPECT_EQ(foot->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    // -1 is the centre of the foot, where the centre of mass would lie if the head were left out.
    EXPECT_GT(rb->centerOfMass().y, -1.0f) << "the head's volume pulls the centre of mass up";
}

TEST_F(RigidbodyTest, ShouldRestOnATriangleMeshGround)
{
    GameObject* ground = GameObject::Create("MeshGround");
    // Two triangles facing up ((v1 - v0) x (v2 - v0) along +Y in our left-handed space).
    ground->AddComponent<MeshCollider>()->SetMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}},
                                                  {0, 1, 2, 0, 2, 3});
    // At x = z the box lands across the diagonal that the two triangles share, so both have to
    // carry it.
    Rigidbody* rb = BoxBody("Box", Vec3(1, 2, 1));
    Steps(150);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.03f);
}

TEST_F(RigidbodyTest, ShouldRefuseABrokenMeshWithAWarningAndNoVolume)
{
    // Cleared first, so that a warning from an earlier test cannot satisfy the check at the end.
    Log::ClearCapture();
    GameObject* ground = GameObject::Create("BrokenMesh");
    // Index 7 points past the two vertices, so the mesh has to be refused before anything reads
    // that vertex.
    ground->AddComponent<MeshCollider>()->SetMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
    Rigidbody* rb = BoxBody("Box", Vec3(0, 1, 0));
    Steps(50);
    EXPECT_LT(rb->position().y, 0.0f) << "nothing to stand on";
    EXPECT_TRUE(Log::Contains("MeshCollider on BrokenMesh", LogLevel::Warning));
}

TEST_F(RigidbodyTest, ShouldHangFromASpringJointAtItsMaxDistancePlusTheStretch)
{
    GameObject* anchor = GameObject::Create("Anchor");
    anchor->transform()->SetPosition(Vec3(0, 10, 0));
    // The load starts 1 m below the anchor, so it falls 2 m with the spring slack before the
    // spring pulls.
    Rigidbody* load = Body("Load", Vec3(0, 9, 0), 10.0f);
    load->gameObject()->AddComponent<SphereCollider>()->SetRadius(0.2f);
    auto* joint = anchor->AddComponent<SpringJoint>();
    joint->SetConnectedBody(load);
    // A steel-rope-like spring: stiff enough that an explicit spring would blow up at 0.02 s.
    const float k = (10.0f + 3.0f * 0.001256637f * 7750.0f) * 9.81f / 0.01f;
    joint->SetSpring(k);
    joint->SetDamper(0.8f * k);
    joint->SetMaxDistance(3.0f);
    Steps(300);
    // k is about 38,500, so a weight of 98.1 N stretches the spring by only 2.5 mm.
    EXPECT_NEAR(joint->CurrentDistance(), 3.0f + 10.0f * 9.81f / k, 0.01f);
    EXPECT_LT(glm::length(load->velocity()), 0.05f);
    joint->SetConnectedBody(nullptr); // cut
    // 0.5 s of free fall is about 1.28 m, from about 7 m to 5.7 m. A load that has gone to sleep
    // on the spring must be woken by the cut for this to hold.
    Steps(25);
    EXPECT_LT(load->position().y, 6.0f) << "a cut rope lets the load fall";
}

TEST_F(RigidbodyTest, ShouldGiveTheSameResultEveryRun)
{
    auto run = [this]()
    {
        Restart();
        Ground();
        std::vector<Rigidbody*> bodies;
        for (int i = 0; i < 30; ++i)
        {
            // The boxes are 0.8 m high and start 1.1 m apart, so none overlap at first. The
            // offsets and turns make the pile topple, which brings out any dependence on contact
            // order.
            Rigidbody* rb = BoxBody(
                "Box" + std::to_string(i),
                Vec3(0.3f * static_cast<float>(i % 5), 1.0f + 1.1f * static_cast<float>(i), 0.2f * (i % 3)),
                Vec3(0.8f));
            rb->transform()->SetEulerAngles(Vec3(0, 17.0f * i, 0));
            bodies.push_back(rb);
        }
        Steps(150);
        std::vector<float> state;
        for (Rigidbody* rb : bodies)
        {
            const Vec3 p = rb->position();
            // The positions are copied out as numbers because the next run replaces the world that
            // holds these bodies.
            state.insert(state.end(), {p.x, p.y, p.z});
        }
        return state;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    // The floats are compared exactly, with no tolerance: a difference in the last bit already
    // counts as a different result.
    EXPECT_EQ(first, second);
}

TEST_F(RigidbodyTest, ShouldFollowTheEnginesFixedStepAndTimeScale)
{
    struct Case
    {
        const char* label;
        float fixedStep;
        float timeScale;
        float fallSpeedAfterOneSecond; // of frame time [m/s]
    };
    // A frame stays at 0.02 s. The finer step runs four times per frame, half speed runs 25 steps
    // in 50 frames and reaches 4.905 m/s, and a paused world runs none.
    const Case cases[] = {
        {"default step", 0.02f, 1.0f, 9.81f},
        {"finer step", 0.005f, 1.0f, 9.81f},
        {"half speed", 0.02f, 0.5f, 9.81f * 0.5f},
        {"paused", 0.02f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Restart();
        Time::SetFixedDeltaTime(c.fixedStep);
        Time::SetTimeScale(c.timeScale);
        Rigidbody* rb = BoxBody("Faller", Vec3(0, 100, 0));
        Steps(50);
        // One default step adds 0.196 m/s and a finer one 0.049, so a single step too many or too
        // few fails.
        EXPECT_NEAR(-rb->velocity().y, c.fallSpeedAfterOneSecond, 0.02f) << c.label;
    }
}

// Pushes its body every physics step, as character movement does.
class Pusher final : public Behaviour
{
public:
    Vec3 acceleration{10, 0, 0};
    void OnPhysicsStep() override
    {
        // The object must have a Rigidbody, since the result is used unchecked. Acceleration mode
        // makes the push independent of its mass.
        gameObject()->GetComponent<Rigidbody>()->AddForce(acceleration, ForceMode::Acceleration);
    }
};

TEST_F(RigidbodyTest, ShouldApplyForcesFromOnPhysicsStepInTheSameStep)
{
    Rigidbody* rb = BoxBody("Pushed", Vec3(0, 0, 0));
    rb->SetUseGravity(false);
    rb->gameObject()->AddComponent<Pusher>();
    Steps(1); // the behaviour starts this frame and pushes in its first step
    const float dv = 10.0f * 0.02f;
    EXPECT_NEAR(rb->velocity().x, dv, 1e-5f);
    Steps(9);
    // Ten pushes of 0.2 m/s make 2 m/s; a push that waited for the following step would leave 1.8.
    EXPECT_NEAR(rb->velocity().x, 10.0f * dv, 1e-4f) << "one push per step, none lost or late";
}

TEST_F(RigidbodyTest, ShouldLetQueriesSeeMovedCollidersAfterASync)
{
    GameObject* wall = StaticBox("Wall", Vec3(0, 0, 5), Vec3(1.0f));
    RaycastHit hit;
    // No step has run yet, so a newly made collider must be visible to queries at once. The near
    // face of the wall is at 5 - 0.5 = 4.5 m.
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    wall->transform()->SetPosition(Vec3(0, 0, 8));
    // Again no step runs, so the sync alone has to carry the move into the physics world.
    Physics::SyncTransforms();
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
}
} // namespace
