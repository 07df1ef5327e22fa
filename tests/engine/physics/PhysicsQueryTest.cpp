// Ray, sphere and capsule casts and overlap tests: what they hit, in which order, and what layer
// masks and the trigger choice leave out.
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace
{
using namespace Engine;
using PhysicsTestSupport::PhysicsFixture;

// Ground at y = 0; a 1 m crate on layer Enemy standing at the origin; a trigger zone above it;
// a wall at x = 5 on Ignore Raycast.
class PhysicsQueryTest : public PhysicsFixture
{
protected:
    // The base set-up must run before any object is made. The crate spans y = 0 to 1 and the zone
    // y = 2 to 4, so a ray straight down at x = 0 meets zone, crate and ground in that order. The
    // wall spans x = 4.5 to 5.5, clear of that ray.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        m_enemy = Layers::NameToLayer("Enemy");
        Ground(0.0f, Layers::NameToLayer("Ground"));
        m_crate = StaticBox("Crate", Vec3(0, 0.5f, 0), Vec3(1.0f));
        m_crate->SetLayer(m_enemy);
        StaticBox("Zone", Vec3(0, 3, 0), Vec3(2.0f), true);
        StaticBox("Wall", Vec3(5, 1, 0), Vec3(1, 2, 10))->SetLayer(Layers::IGNORE_RAYCAST);
    }
    int m_enemy = -1;
    GameObject* m_crate = nullptr;
};

TEST_F(PhysicsQueryTest, ShouldHitTheNearestColliderTheMaskAndTriggerChoiceAllow)
{
    struct Case
    {
        const char* label;
        LayerMask mask;
        QueryTriggers triggers;
        // Null stands for no hit at all; pointY is then unused.
        const char* expected;
        float pointY;
    };
    const LayerMask all = LayerMask::Everything();
    // The index is used as a shift count below, and shifting by a negative number is undefined.
    ASSERT_GE(m_enemy, 0);
    const Case cases[] = {
        {"default mask skips the trigger", Layers::DefaultQueryMask(), QueryTriggers::Ignore, "Crate", 1.0f},
        {"triggers asked for", Layers::DefaultQueryMask(), QueryTriggers::Collide, "Zone", 4.0f},
        {"crate's layer masked out", LayerMask(all.value & ~(1u << m_enemy)), QueryTriggers::Ignore, "Ground",
         0.0f},
        {"only the crate's layer", Layers::GetMask({"Enemy"}), QueryTriggers::Ignore, "Crate", 1.0f},
        {"nothing", LayerMask(0), QueryTriggers::Collide, nullptr, 0.0f},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        const bool any = Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit, 100.0f, c.mask, c.triggers);
        // An ASSERT, because the lines below dereference hit.collider, which is only expected to
        // be set after a hit.
        ASSERT_EQ(any, c.expected != nullptr) << c.label;
        if (!any) continue;
        EXPECT_EQ(hit.collider->gameObject()->name(), c.expected) << c.label;
        EXPECT_NEAR(hit.point.y, c.pointY, 1e-3f) << c.label;
        // The ray starts at y = 10 and points down, so the distances are 6 to the zone, 9 to the
        // crate and 10 to the ground.
        EXPECT_NEAR(hit.distance, 10.0f - c.pointY, 1e-3f) << c.label;
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f) << c.label;
    }
}

TEST_F(PhysicsQueryTest, ShouldStopAtTheMaxDistance)
{
    RaycastHit hit;
    // The crate's top is exactly 9 m below the start, so 8.9 falls short and 9.1 reaches it.
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit, 8.9f));
    EXPECT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit, 9.1f));
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, 0, 0), hit)) << "no direction, no hit";
}

TEST_F(PhysicsQueryTest, ShouldListEveryHitAlongARayNearestFirst)
{
    const auto hits = Physics::RaycastAll(Vec3(0, 10, 0), Vec3(0, -1, 0), 100.0f, LayerMask::Everything(),
                                          QueryTriggers::Collide);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject()->name(), "Zone");
    EXPECT_EQ(hits[1].collider->gameObject()->name(), "Crate");
    EXPECT_EQ(hits[2].collider->gameObject()->name(), "Ground");
    // The last argument caps the number of hits: two of the three above.
    EXPECT_EQ(Physics::RaycastAll(Vec3(0, 10, 0), Vec3(0, -1, 0), 100.0f, LayerMask::Everything(),
                                  QueryTriggers::Collide, 2)
                  .size(),
              2u);
}

TEST_F(PhysicsQueryTest, ShouldSweepASphereToWhereItFirstTouches)
{
    RaycastHit hit;
    // From x = -5 at crate height towards +x: the sphere (r 0.3) touches the crate's face at x = -0.5.
    ASSERT_TRUE(Physics::SphereCast(Vec3(-5, 0.5f, 0), 0.3f, Vec3(1, 0, 0), hit, 20.0f));
    EXPECT_EQ(hit.collider->gameObject()->name(), "Crate");
    // The distance is how far the centre travels, here 4.2 m, not how far the contact point is
    // from the start.
    EXPECT_NEAR(hit.distance, 5.0f - 0.5f - 0.3f, 0.02f);
    EXPECT_NEAR(hit.point.x, -0.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 0.02f);
    // The wall behind it is on Ignore Raycast: only an explicit mask finds it.
    const auto past = Physics::SphereCastAll(Vec3(2, 0.5f, 0), 0.3f, Vec3(1, 0, 0), 20.0f);
    EXPECT_TRUE(past.empty());
    const auto wall =
        Physics::SphereCastAll(Vec3(2, 0.5f, 0), 0.3f, Vec3(1, 0, 0), 20.0f, LayerMask::Everything());
    ASSERT_EQ(wall.size(), 1u);
    // The sweep starts past the crate and the sphere's lowest point is at y = 0.2, above the
    // ground, so the wall is the one thing left. Its near face at 4.5 gives 2.2 m of travel.
    EXPECT_NEAR(wall[0].distance, 4.5f - 2.0f - 0.3f, 0.02f);
}

TEST_F(PhysicsQueryTest, ShouldSortCapsuleCastHitsByDistance)
{
    // The boxes' near faces are at z = -2.5 and z = -7.5, behind the crate as seen from the start.
    StaticBox("Near", Vec3(0, 1, -3), Vec3(1.0f));
    StaticBox("Far", Vec3(0, 1, -8), Vec3(1.0f));
    // An upright capsule (r 0.4, 0.5 m to 1.5 m) sweeping towards -z from z = 2.
    const auto hits = Physics::CapsuleCastAll(Vec3(0, 0.5f + 0.4f, 2), Vec3(0, 1.5f, 2), 0.4f, Vec3(0, 0, -1),
                                              20.0f, LayerMask::Everything());
    std::vector<std::string> names;
    for (const RaycastHit& h : hits)
        names.push_back(h.collider->gameObject()->name());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Crate");
    EXPECT_EQ(names[1], "Near");
    EXPECT_EQ(names[2], "Far");
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    // The crate's face is at z = 0.5, so the capsule travels 2 - 0.4 - 0.5 = 1.1 m. For the next
    // box it is 2 - 0.4 + 2.5 = 4.1 m.
    EXPECT_NEAR(hits[0].distance, 2.0f - 0.4f - 0.5f, 0.05f);
    EXPECT_NEAR(hits[1].distance, 2.0f - 0.4f + 2.5f, 0.05f);
}

TEST_F(PhysicsQueryTest, ShouldFindOverlappingCollidersByMask)
{
    // Sorts the names, so the checks don't depend on the order in which an overlap lists its
    // colliders.
    auto names = [](const std::vector<Collider*>& cs)
    {
        std::vector<std::string> out;
        for (Collider* c : cs)
            out.push_back(c->gameObject()->name());
        std::sort(out.begin(), out.end());
        return out;
    };
    // The sphere reaches from y = 0.7 to 1.7: into the crate, but neither to the ground at 0 nor
    // to the zone at 2.
    EXPECT_EQ(names(Physics::OverlapSphere(Vec3(0, 1.2f, 0), 0.5f)), std::vector<std::string>{"Crate"});
    // With a radius of 2 it spans y = -0.8 to 3.2 and meets all three; the wall's face, 4.5 m away
    // in x, stays out of reach.
    EXPECT_EQ(names(Physics::OverlapSphere(Vec3(0, 1.2f, 0), 2.0f, LayerMask::Everything(),
                                           QueryTriggers::Collide)),
              (std::vector<std::string>{"Crate", "Ground", "Zone"}));
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0, 1.2f, 0), 0.5f, Layers::GetMask({"Ground"})).empty());
    EXPECT_EQ(
        names(Physics::OverlapBox(Vec3(5, 1, 0), Vec3(0.2f), Quat(1, 0, 0, 0), LayerMask::Everything())),
        std::vector<std::string>{"Wall"});
    EXPECT_TRUE(Physics::OverlapBox(Vec3(5, 1, 0), Vec3(0.2f)).empty())
        << "the default mask leaves out Ignore Raycast";
}

TEST_F(PhysicsQueryTest, ShouldSeeABodyWhereTheLastStepLeftIt)
{
    Rigidbody* rb = BoxBody("Falling", Vec3(3, 5, 0));
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.rigidbody, rb);
    // The expected height is taken from the body itself, half a metre above its centre, so the
    // check holds whatever distance one step of falling covers.
    EXPECT_NEAR(hit.point.y, rb->position().y + 0.5f, 1e-3f);
}

TEST_F(PhysicsQueryTest, ShouldTreatCollidersOverlappingTheStartOfASweepTheSameWayEveryTime)
{
    // Its near face is at z = 5.5, the first thing on the sweep that the sphere doesn't already
    // overlap.
    StaticBox("Beyond", Vec3(0, 0.5f, 6), Vec3(1.0f));
    struct Case
    {
        const char* label;
        float startZ; // the sphere (r 0.5, 5 cm into the ground) starts here and sweeps towards +z
    };
    // The crate's face is at z = 0.5. From z = 0.8 the sphere reaches back to 0.3, so it overlaps
    // the crate in both cases.
    const Case cases[] = {
        {"centre inside the crate", 0.0f},
        {"straddling the crate's face", 0.8f},
    };
    for (const Case& c : cases)
    {
        RaycastHit hit;
        ASSERT_TRUE(Physics::SphereCast(Vec3(0, 0.45f, c.startZ), 0.5f, Vec3(0, 0, 1), hit, 20.0f))
            << c.label;
        EXPECT_EQ(hit.collider->gameObject()->name(), "Beyond")
            << c.label << ": the single cast skips the crate";
        // The sphere's centre stops at z = 5, so the travel is 5 m from the first start and 4.2 m
        // from the second.
        EXPECT_NEAR(hit.distance, 5.5f - 0.5f - c.startZ, 0.02f) << c.label;

        const auto all = Physics::SphereCastAll(Vec3(0, 0.45f, c.startZ), 0.5f, Vec3(0, 0, 1), 20.0f);
        ASSERT_EQ(all.size(), 3u) << c.label << ": crate, ground and the box beyond";
        // Unlike the single cast, the list keeps colliders overlapped at the start, marked by a
        // distance of exactly 0. They have no real contact, so the point is zero and the normal
        // faces back along the sweep.
        std::vector<std::string> atZero;
        for (const RaycastHit& h : all)
            if (h.distance == 0.0f)
            {
                atZero.push_back(h.collider->gameObject()->name());
                EXPECT_EQ(h.point, Vec3(0.0f)) << c.label;
                EXPECT_EQ(h.normal, Vec3(0, 0, -1)) << c.label;
            }
        // Both have distance 0, so their order between themselves is left open.
        std::sort(atZero.begin(), atZero.end());
        EXPECT_EQ(atZero, (std::vector<std::string>{"Crate", "Ground"}))
            << c.label << ": the sphere starts inside both";
        EXPECT_EQ(all.back().collider->gameObject()->name(), "Beyond") << c.label;
    }
}
} // namespace
