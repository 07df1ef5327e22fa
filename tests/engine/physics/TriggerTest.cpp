// Trigger enter / stay / exit and collision enter / exit: a body passing through, a collider switched
// on inside, the other side disabled or destroyed, child colliders reporting to the body's object.
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <functional>

namespace
{
using namespace Engine;
using PhysicsTestSupport::ContactLog;
using PhysicsTestSupport::PhysicsFixture;

// Moves, switches, rebuilds and destroys colliders and checks which contact callbacks the objects
// hear. A test adds ContactLogs, runs Steps and then reads Sequence for the order and Count for
// the totals. SetUpZone builds a pair that several tests share and keeps it in the fixture; a call
// in a new world replaces the pointers. Callbacks come while steps run, so a change made between
// steps shows in a log after the next Steps.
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
    // These point into the current world and dangle once it is reset or the object is destroyed.
    GameObject* m_zone = nullptr;
    ContactLog* m_zoneLog = nullptr;
    Rigidbody* m_ball = nullptr;
    ContactLog* m_ballLog = nullptr;
};

TEST_F(TriggerTest, ShouldEnterStayEveryStepAndExitOnceForABodyPassingThrough)
{
    SetUpZone(-5.0f);
    m_ball->SetVelocity(Vec3(5, 0, 0)); // 0.1 m per step
    // 200 steps carry the ball 20 m, from x = -5 to 15, well clear of the zone on the far side.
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
    // Switched off before the first step, so the ball is already inside when the trigger appears
    // and no movement can cause the enter.
    box->SetEnabled(false);
    Steps(5);
    EXPECT_EQ(m_zoneLog->entries.size(), 0u);
    box->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(m_zoneLog->Sequence(), "trigger enter");
    EXPECT_EQ(m_ballLog->Sequence(), "trigger enter");
    Steps(3);
    // The step of the enter gives no stay, so three more steps give exactly three.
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
        // The old world is destroyed before the new one is made, so the two never exist side by
        // side.
        world.reset();
        world = std::make_unique<World>();
        SetUpZone(0.0f);
        Steps(3);
        ASSERT_EQ(m_zoneLog->Count("trigger enter"), 1) << label;
        // Fetched before the change, because m_ball must not be used once its object is destroyed.
        GameObject* ball = m_ball->gameObject();
        switch (ending)
        {
        case Ending::DisableCollider:
            ball->GetComponent<SphereCollider>()->SetEnabled(false);
            break;
        case Ending::DeactivateObject:
            ball->SetActive(false);
            break;
        case Ending::DestroyObject:
            Object::Destroy(ball);
            break;
        case Ending::DestroyCollider:
            Object::Destroy(ball->GetComponent<SphereCollider>());
            break;
        }
        Steps(3);
        // Only the zone's log is read, as the ball's own log is gone when its object is destroyed.
        EXPECT_EQ(m_zoneLog->Sequence(), "trigger enter, trigger stay, trigger exit") << label;
        EXPECT_EQ(m_zoneLog->Count("trigger exit"), 1) << label;
        // The log takes this name from the collider in the exit callback, so the collider must
        // still be readable there even when it is being destroyed.
        EXPECT_EQ(m_zoneLog->entries.back().other, "Ball") << label;
        world.reset();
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
    // The 1 m sensor reaches 1.5 m ahead of the root and the body's own box 0.25 m, so the sensor
    // meets the pillar well before the body does.
    sensor->transform()->SetLocalPosition(Vec3(1, 0, 0));
    auto* sensorBox = sensor->AddComponent<BoxCollider>();
    sensorBox->SetTrigger(true);
    auto* sensorLog = sensor->AddComponent<ContactLog>();
    StaticBox("Pillar", Vec3(0, 0, 0), Vec3(1.0f));
    rb->SetVelocity(Vec3(5, 0, 0));
    // After 36 steps the root is at x = -1.4: the sensor is inside the pillar and the solid box is
    // still 0.65 m short of it, so no collision disturbs the movement.
    Steps(36); // the sensor's edge reaches the pillar after 30 steps, the body's after 43
    EXPECT_EQ(sensorLog->Count("trigger enter"), 1);
    EXPECT_EQ(rootLog->Count("trigger enter"), 1);
    EXPECT_EQ(rootLog->entries.front().other, "Pillar");
    // The sensor sits on a child object, yet it belongs to the body of its parent.
    EXPECT_EQ(sensorBox->attachedRigidbody(), rb);
}

TEST_F(TriggerTest, ShouldNotTriggerBetweenTwoStaticColliders)
{
    StaticBox("A", Vec3(0, 0, 0), Vec3(2.0f), true)->AddComponent<ContactLog>();
    // The boxes share the space from x = -0.5 to 1, so the lack of events cannot come from a gap
    // between them.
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
        // The cart is moved by hand in steps of 0.1 m up to x = 3.9. It overlaps the zone while
        // |x| < 1.5, so it cannot jump across between two steps.
        rb->transform()->SetPosition(Vec3(-4.0f + 0.1f * i, 0, 0));
        Steps(1);
    }
    EXPECT_EQ(log->Sequence(), "trigger enter, trigger stay, trigger exit");
}

TEST_F(TriggerTest, ShouldReportCollisionEnterAndExitWithTheOtherObjectAndLayer)
{
    const int ground = Layers::NameToLayer("Ground");
    // A project without this layer stops here, before a negative number is used as a layer.
    ASSERT_GE(ground, 0);
    Ground(0.0f, ground);
    Rigidbody* rb = BoxBody("Crate", Vec3(0, 2, 0));
    auto* log = rb->gameObject()->AddComponent<ContactLog>();
    Steps(100);
    // ContactLog does not record collision stays, so a crate at rest adds nothing after its enter.
    // The check is fatal because the next lines read entries[0].
    ASSERT_EQ(log->Sequence(), "collision enter");
    EXPECT_EQ(log->entries[0].other, "Ground");
    EXPECT_EQ(log->entries[0].otherLayer, ground);
    // Must hold before contacts[0] is read.
    ASSERT_FALSE(log->lastCollision.contacts.empty());
    EXPECT_GT(log->lastCollision.contacts[0].normal.y, 0.9f)
        << "the normal points from the ground to the crate";
    EXPECT_EQ(log->lastCollision.rigidbody, nullptr) << "the ground is static";
    // Dropped from 1.5 m above the ground: about sqrt(2 g h) = 5.4 m/s at impact, the ground rising
    // towards the crate as the crate sees it.
    EXPECT_NEAR(log->lastCollision.relativeVelocity.y, 5.4f, 0.3f);
    rb->transform()->SetPosition(Vec3(0, 5, 0));
    // Two steps are too short to fall back from 5 m, so the exit is not followed by a new enter.
    Steps(2);
    EXPECT_EQ(log->Sequence(), "collision enter, collision exit");
}

TEST_F(TriggerTest, ShouldKeepAContactThroughChangesThatRebuildTheBody)
{
    // Settings that rebuild the Bullet body must not look like leaving and touching again; only
    // what really changes the pair counts (a kinematic body does not collide with static ground).
    Ground();
    Rigidbody* rb = BoxBody("Crate", Vec3(0, 0.5f, 0));
    auto* log = rb->gameObject()->AddComponent<ContactLog>();
    // The zone also overlaps the ground, but both are static, so the crate is the only thing it
    // reports.
    GameObject* zone = StaticBox("Zone", Vec3(0, 0.5f, 0), Vec3(3.0f), true);
    auto* zoneLog = zone->AddComponent<ContactLog>();
    Steps(20);
    struct Stage
    {
        const char* label;
        std::function<void()> change;
        int collisionEnters, collisionExits, triggerEnters, triggerExits; // totals afterwards
    };
    // The changes add up, since the stages share one crate, and so do the counts. Making the crate
    // kinematic ends its contact with the ground but not with the zone; making it dynamic again
    // brings the second collision enter.
    const Stage stages[] = {
        {"settled", [] {}, 1, 0, 1, 0},
        {"mass changed", [&] { rb->SetMass(3.0f); }, 1, 0, 1, 0},
        {"layer changed", [&] { rb->gameObject()->SetLayer(Layers::IGNORE_RAYCAST); }, 1, 0, 1, 0},
        {"rotation locked", [&] { rb->SetFreezeRotation(true); }, 1, 0, 1, 0},
        {"made kinematic", [&] { rb->SetKinematic(true); }, 1, 1, 1, 0},
        {"dynamic again", [&] { rb->SetKinematic(false); }, 2, 1, 1, 0},
    };
    for (const Stage& st : stages)
    {
        st.change();
        // Three steps give a false exit and enter time to show up in the counts.
        Steps(3);
        EXPECT_EQ(log->Count("collision enter"), st.collisionEnters) << st.label;
        EXPECT_EQ(log->Count("collision exit"), st.collisionExits) << st.label;
        EXPECT_EQ(zoneLog->Count("trigger enter"), st.triggerEnters) << st.label;
        EXPECT_EQ(zoneLog->Count("trigger exit"), st.triggerExits) << st.label;
    }
}

TEST_F(TriggerTest, ShouldWakeAndDropASleepingBodyWhenItsSupportGoes)
{
    GameObject* shelf = StaticBox("Shelf", Vec3(0, 1, 0), Vec3(2, 0.2f, 2));
    Ground(-5.0f);
    // The top of the shelf is at 1.1 m, so the crate starts right at its resting height of 1.6 m.
    Rigidbody* rb = BoxBody("Crate", Vec3(0, 1.6f, 0));
    auto* log = rb->gameObject()->AddComponent<ContactLog>();
    Steps(300);
    ASSERT_TRUE(rb->IsSleeping());
    // A sleeping body is not simulated, so losing the shelf has to wake it or it would hang in the
    // air.
    shelf->GetComponent<BoxCollider>()->SetEnabled(false);
    Steps(100);
    EXPECT_LT(rb->position().y, -4.0f) << "falls to the lower ground";
    // The enters are the shelf and then the lower ground, where the crate rests at -4.5 m.
    EXPECT_EQ(log->Sequence(), "collision enter, collision exit, collision enter");
    // And a support that moves away from under a sleeper.
    rb->transform()->SetPosition(Vec3(0, 1.6f, 0));
    shelf->GetComponent<BoxCollider>()->SetEnabled(true);
    Steps(300);
    ASSERT_TRUE(rb->IsSleeping());
    // The shelf now spans x = 9 to 11, clear of the crate. The collider stays enabled, so here the
    // move alone has to wake the sleeper.
    shelf->transform()->SetPosition(Vec3(10, 1, 0));
    Steps(100);
    EXPECT_LT(rb->position().y, -4.0f);
}

TEST_F(TriggerTest, ShouldLetABodyWithOnlyATriggerPassThroughAndReportIt)
{
    // A projectile: a body whose only collider is a trigger on its own object.
    Rigidbody* shot = Body("Shot", Vec3(-5, 1, 0));
    shot->SetUseGravity(false);
    auto* sphere = shot->gameObject()->AddComponent<SphereCollider>();
    sphere->SetRadius(0.2f);
    sphere->SetTrigger(true);
    auto* shotLog = shot->gameObject()->AddComponent<ContactLog>();
    auto* targetLog = StaticBox("Target", Vec3(0, 1, 0), Vec3(1.0f))->AddComponent<ContactLog>();
    // 0.2 m per step, with an overlap while |x| < 0.7, leaves about seven steps inside the target,
    // enough for an enter and some stays.
    shot->SetVelocity(Vec3(10, 0, 0));
    Steps(100);
    EXPECT_GT(shot->position().x, 4.0f) << "nothing stops it";
    EXPECT_EQ(shotLog->Sequence(), "trigger enter, trigger stay, trigger exit");
    EXPECT_EQ(targetLog->Sequence(), "trigger enter, trigger stay, trigger exit");
}

TEST_F(TriggerTest, ShouldMoveAColliderToTheBodyItIsReparentedUnder)
{
    Ground();
    Rigidbody* rb = Body("Cart", Vec3(0, 3, 0));
    rb->SetFreezeRotation(true);
    GameObject* plank = StaticBox("Plank", Vec3(10, 0.1f, 0), Vec3(1, 0.2f, 1));
    Steps(5);
    // Five steps of free fall are only about 6 cm, enough to show that nothing holds the cart.
    EXPECT_LT(rb->position().y, 3.0f) << "no solid collider yet: the cart falls through everything";
    rb->transform()->SetPosition(Vec3(0, 3, 0));
    // The plank was a static collider until now; the new parent has a body, so its shape has to
    // leave the static world and join that body.
    plank->transform()->SetParent(rb->transform(), false);
    plank->transform()->SetLocalPosition(Vec3(0, -0.5f, 0));
    Steps(150);
    EXPECT_EQ(plank->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    // The plank's underside is 0.5 + 0.1 = 0.6 m below the cart's origin.
    EXPECT_NEAR(rb->position().y, 0.6f, 0.03f) << "the plank now carries the cart on the ground";
}

// Destroys whatever enters it, at once, from inside the callback.
class Shredder final : public Behaviour
{
public:
    // other and its object are gone when this returns, while the physics step that called it is
    // still running.
    void OnTriggerEnter(Collider* other) override { Object::DestroyImmediate(other->gameObject()); }
};

TEST_F(TriggerTest, ShouldSurviveAHandlerThatDestroysTheOtherSideAtOnce)
{
    SetUpZone(0.0f);
    // The zone now has two behaviours that hear the same enter: one records it, the other destroys
    // the object that came in.
    m_zone->AddComponent<Shredder>();
    // This body starts inside the zone as well, so there is a further contact to report after the
    // first object has been destroyed.
    Rigidbody* second = Body("Second", Vec3(0.2f, 0, 0));
    second->SetUseGravity(false);
    second->gameObject()->AddComponent<SphereCollider>();
    Steps(3);
    // Looked up by name, because m_ball and second may point to destroyed objects by now.
    EXPECT_EQ(world->Find("Ball"), nullptr);
    EXPECT_EQ(world->Find("Second"), nullptr);
    EXPECT_EQ(m_zoneLog->Count("trigger enter"), m_zoneLog->Count("trigger exit"))
        << "every enter the zone heard was closed when its other side went";
}

TEST_F(TriggerTest, ShouldTurnStaticCollidersIntoABodyAndBackWhenARigidbodyComesAndGoes)
{
    Ground();
    GameObject* crate = StaticBox("Crate", Vec3(0, 3, 0), Vec3(1.0f));
    Steps(20);
    EXPECT_NEAR(crate->transform()->position().y, 3.0f, 1e-6f) << "static: it hangs in the air";
    // The collider is older than the body here, so adding the Rigidbody has to take over a shape
    // that already exists as static.
    auto* rb = crate->AddComponent<Rigidbody>();
    Steps(100);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f) << "a body now: it fell";
    EXPECT_EQ(crate->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
    Object::Destroy(rb);
    // One step lets the removal take effect before the crate is moved.
    Steps(1);
    crate->transform()->SetPosition(Vec3(0, 3, 0));
    Steps(20);
    EXPECT_NEAR(crate->transform()->position().y, 3.0f, 1e-6f) << "static again";
    RaycastHit hit;
    // The ray meets the top of the crate at 3 + 0.5 m. If queries had lost the crate, it would go
    // on to the ground at y = 0.
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f) << "and queries find it where it was put";
}
} // namespace
