// Collider volumes in the world: bounds under rotation and scale, and the body a collider belongs to.
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>
#include <functional>

namespace
{
using namespace Engine;
using PhysicsTestSupport::PhysicsFixture;

// Checks the world-space box a collider reports, the size it has in the simulation and the
// rigidbody it is attached to. The bounds and attachment tests read the collider straight after
// changing objects, without a physics step. The scale test instead lets a body settle on the
// ground and reads the collider's size from its resting height.
class ColliderTest : public PhysicsFixture
{
};

TEST_F(ColliderTest, ShouldBoundTheVolumeInWorldSpace)
{
    struct Case
    {
        const char* label;
        std::function<Collider*(GameObject*)> make;
        Vec3 position, euler, scale;
        // The expected box is given as centre and half sizes, so a unit box has extents of 0.5.
        Vec3 center, extents;
    };
    const float d = std::sqrt(2.0f); // a 2 m square turned 45 degrees spans 2 sqrt 2
    const Case cases[] = {
        {"box", [](GameObject* go) { return go->AddComponent<BoxCollider>(); }, Vec3(1, 2, 3), Vec3(0),
         Vec3(1), Vec3(1, 2, 3), Vec3(0.5f)},
        {"box turned 45 degrees about Y",
         [](GameObject* go)
         {
             auto* b = go->AddComponent<BoxCollider>();
             b->SetSize(Vec3(2, 1, 2));
             return b;
         },
         Vec3(0), Vec3(0, 45, 0), Vec3(1), Vec3(0), Vec3(d, 0.5f, d)},
        {"box with an offset centre, scaled",
         [](GameObject* go)
         {
             // The scale applies to the offset as well as the size: centre y goes from 1 to 2 and
             // the half size from 0.5 to 1.
             auto* b = go->AddComponent<BoxCollider>();
             b->SetCenter(Vec3(0, 1, 0));
             return b;
         },
         Vec3(0), Vec3(0), Vec3(2), Vec3(0, 2, 0), Vec3(1)},
        {"sphere takes the largest scale", [](GameObject* go) { return go->AddComponent<SphereCollider>(); },
         Vec3(0), Vec3(0), Vec3(1, 3, 1), Vec3(0), Vec3(1.5f)},
        {"capsule along X",
         [](GameObject* go)
         {
             // The height includes both round ends: 3 m along X gives a half size of 1.5, and the
             // radius gives 0.5 on the other axes.
             auto* c = go->AddComponent<CapsuleCollider>();
             c->SetDirection(CapsuleDirection::X);
             c->SetRadius(0.5f);
             c->SetHeight(3.0f);
             return c;
         },
         Vec3(0), Vec3(0), Vec3(1), Vec3(0), Vec3(1.5f, 0.5f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        GameObject* go = GameObject::Create(c.label);
        go->transform()->SetPosition(c.position);
        go->transform()->SetEulerAngles(c.euler);
        go->transform()->SetLocalScale(c.scale);
        const Bounds b = c.make(go)->bounds();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(b.center[i], c.center[i], 1e-4f) << c.label << " centre " << i;
            EXPECT_NEAR(b.extents[i], c.extents[i], 1e-4f) << c.label << " extents " << i;
        }
    }
}

TEST_F(ColliderTest, ShouldCollideAtTheSizeTheScaleGivesIt)
{
    Ground();
    Rigidbody* rb = BoxBody("Scaled", Vec3(0, 5, 0));
    rb->transform()->SetLocalScale(Vec3(1, 3, 1));
    // Keeps the tall box upright, so its resting height is half its height: 1.5 at scale 3. After
    // shrinking it drops 1 m to rest at 0.5.
    rb->SetFreezeRotation(true);
    Steps(150);
    EXPECT_NEAR(rb->position().y, 1.5f, 0.03f);
    rb->transform()->SetLocalScale(Vec3(1, 1, 1)); // shrinks at run time
    Steps(100);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.03f);
}

TEST_F(ColliderTest, ShouldBelongToTheNearestEnabledBody)
{
    // Outer and Mid carry bodies and Leaf only a collider, so the search climbs the parents from
    // Leaf.
    Rigidbody* outer = Body("Outer", Vec3(0));
    GameObject* mid = GameObject::Create("Mid", outer->transform());
    Rigidbody* inner = mid->AddComponent<Rigidbody>();
    GameObject* leaf = GameObject::Create("Leaf", mid->transform());
    auto* box = leaf->AddComponent<BoxCollider>();
    EXPECT_EQ(box->attachedRigidbody(), inner);
    // A disabled body is passed over as if absent, which leads on to Outer and, once that is
    // disabled too, to null.
    inner->SetEnabled(false);
    EXPECT_EQ(box->attachedRigidbody(), outer);
    outer->SetEnabled(false);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
}
} // namespace
