// Trigger enter / stay / exit and collision enter / exit: a body passing through, a collider switched
// on inside, the other side disabled or destroyed, child colliders reporting to the body's object.
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace
{
using namespace Engine;
using PhysicsTestSupport::ContactLog;
using PhysicsTestSupport::PhysicsFixture;

class TriggerTest : public PhysicsFixture
{
protected:
    // A 2 m trigger cube at the origin and a 1 m ball body (gravity off) at `x`.
    void SetUpZone(float x)
    {
        m_zone = StaticBox("Zone", Vec3(0, 0, 0), Vec3(2.0f), true);
        m_zoneLog = m_zone->AddComponent<ContactLog>();
        m_ball = Body("Ball", Vec3(x, 0, 0));
        m_ball->gameObject()->AddComponent<SphereCollider>();
        m_ball->SetUseGravity(false);
        m_ballLog = m_ball->gameObject()->AddComponent<ContactLog>();
    }
    GameObject* m_zone = nullptr;
    ContactLog* m_zoneLog = nullptr;
    Rigidbody* m_ball = nullptr;
    ContactLog* m_ballLog = nullptr;
};

TEST_F(TriggerTest, ShouldEnterStayEveryStepAndExitOnceForABodyPassingThrough)
{
    SetUpZone(-5.0f);
    m_ball->SetVelocity(Vec3(5, 0, 0)); // 0.1 m per step
    Steps(200);
    for (ContactLog* log : {m_zoneLog, m_ballLog})
    {
        EXPECT_EQ(log->Sequence(), "trigger enter, trigger stay, trigger exit");
        EXPECT_EQ(log->Count("trigger enter"), 1);
        EXPECT_EQ(log->Count("trigger exit"), 1);
        // Overlapping while |x| < 1.5: 3 m at 0.1 m per step.
        EXPECT_NEAR(log->Count("trigger stay"), 29, 2);
    }
    EXPECT_EQ(m_zoneLog->entries.front().other, "Ball");
    EXPECT_EQ(m_ballLog->entries.front().other, "Zone");
}

TEST_F(TriggerTest, ShouldEnterWhenATriggerIsSwitchedOnAroundABodyAlreadyInside)
{
    SetUpZone(0.3f);
    auto* box = m_zone->GetComponent<BoxCollider>();
    box->SetEnabled(false);
    Steps(5);
    EXPECT_EQ(m_zoneLog->entries.size(), 0u);
    box->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(m_zoneLog->Sequence(), "trigger enter");
    EXPECT_EQ(m_ballLog->Sequence(), "trigger enter");
    Steps(3);
    EXPECT_EQ(m_zoneLog->Count("trigger stay"), 3);
}

TEST_F(TriggerTest, ShouldExitWhenTheOtherSideIsDisabledOrDestroyed)
{
    enum class Ending
    {
        DisableCollider,
        DeactivateObject,
        DestroyObject,
        DestroyCollider
    };
    const std::pair<Ending, const char*> cases[] = {
        {Ending::DisableCollider, "collider disabled"},
        {Ending::DeactivateObject, "object deactivated"},
        {Ending::DestroyObject, "object destroyed"},
        {Ending::DestroyCollider, "collider destroyed"},
    };
    for (const auto& [ending, label] : cases)
    {
        m_world.reset();
        m_world = std::make_unique<World>();
        SetUpZone(0.0f);
        Steps(3);
        ASSERT_EQ(m_zoneLog->Count("trigger enter"), 1) << label;
        GameObject* ball = m_ball->gameObject();
        switch (ending)
        {
        case Ending::DisableCollider: ball->GetComponent<SphereCollider>()->SetEnabled(false); break;
        case Ending::DeactivateObject: ball->SetActive(false); break;
        case Ending::DestroyObject: Object::Destroy(ball); break;
        case Ending::DestroyCollider: Object::Destroy(ball->GetComponent<SphereCollider>()); break;
        }
        Steps(3);
        EXPECT_EQ(m_zoneLog->Sequence(), "trigger enter, trigger stay, trigger exit") << label;
        EXPECT_EQ(m_zoneLog->Count("trigger exit"), 1) << label;
        EXPECT_EQ(m_zoneLog->entries.back().other, "Ball") << label;
        m_world.reset();
    }
}

TEST_F(TriggerTest, ShouldReportAChildTriggerToTheChildAndToTheBodysObject)
{
    // A body with a trigger "sensor" on a child object: both objects hear about the wall it enters.
    Rigidbody* rb = Body("Walker", Vec3(-5, 0, 0));
    rb->SetUseGravity(false);
    rb->gameObject()->AddComponent<BoxCollider>()->SetSize(Vec3(0.5f));
    auto* rootLog = rb->gameObject()->AddComponent<ContactLog>();
    GameObject* sensor = GameObject::Create("Sensor", rb->transform());
    sensor->transform()->SetLocalPosition(Vec3(1, 0, 0));
    auto* sensorBox = sensor->AddComponent<BoxCollider>();
    sensorBox->SetTrigger(true);
    auto* sensorLog = sensor->AddComponent<ContactLog>();
    StaticBox("Pillar", Vec3(0, 0, 0), Vec3(1.0f));
    rb->SetVelocity(Vec3(5, 0, 0));
    Steps(36); // the sensor's edge reaches the pillar after 30 steps, the body's after 43
    EXPECT_EQ(sensorLog->Count("trigger enter"), 1);
    EXPECT_EQ(rootLog->Count("trigger enter"), 1);
    EXPECT_EQ(rootLog->entries.front().other, "Pillar");
    EXPECT_EQ(sensorBox->attachedRigidbody(), rb);
}

TEST_F(TriggerTest, ShouldNotTriggerBetweenTwoStaticColliders)
{
    StaticBox("A", Vec3(0, 0, 0), Vec3(2.0f), true)->AddComponent<ContactLog>();
    auto* log = StaticBox("B", Vec3(0.5f, 0, 0), Vec3(2.0f))->AddComponent<ContactLog>();
    Steps(5);
    EXPECT_TRUE(log->entries.empty()) << "a trigger needs a body on one side";
}

TEST_F(TriggerTest, ShouldTriggerWithAKinematicBody)
{
    StaticBox("Zone", Vec3(0, 0, 0), Vec3(2.0f), true);
    Rigidbody* rb = BoxBody("Cart", Vec3(-4, 0, 0));
    rb->SetKinematic(true);
    auto* log = rb->gameObject()->AddComponent<ContactLog>();
    for (int i = 0; i < 80; ++i)
    {
        rb->transform()->SetPosition(Vec3(-4.0f + 0.1f * i, 0, 0));
        Steps(1);
    }
    EXPECT_EQ(log->Sequence(), "trigger enter, trigger stay, trigger exit");
}

TEST_F(TriggerTest, ShouldReportCollisionEnterAndExitWithTheOtherObjectAndLayer)
{
    const int ground = Layers::NameToLayer("Ground");
    ASSERT_GE(ground, 0);
    Ground(0.0f, ground);
    Rigidbody* rb = BoxBody("Crate", Vec3(0, 2, 0));
    auto* log = rb->gameObject()->AddComponent<ContactLog>();
    Steps(100);
    ASSERT_EQ(log->Sequence(), "collision enter");
    EXPECT_EQ(log->entries[0].other, "Ground");
    EXPECT_EQ(log->entries[0].otherLayer, ground);
    ASSERT_FALSE(log->lastCollision.contacts.empty());
    EXPECT_GT(log->lastCollision.contacts[0].normal.y, 0.9f) << "the normal points from the ground to the crate";
    EXPECT_EQ(log->lastCollision.rigidbody, nullptr) << "the ground is static";
    rb->transform()->SetPosition(Vec3(0, 5, 0));
    Steps(2);
    EXPECT_EQ(log->Sequence(), "collision enter, collision exit");
}
} // namespace
