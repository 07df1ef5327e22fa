// Navigation meshes built from a level's colliders: corner paths around an obstacle, nearest points,
// unreachable islands, area masks, the per-template cache and levels with nothing to walk on.
#include "engine/navigation/NavMesh.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/physics/Collider.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using namespace Engine;

// Builds navigation meshes from box colliders and checks what the mesh then answers to path and
// nearest-point queries. The fixture lays out a level in SetUp but loads no mesh, so a test can
// add more boxes before it calls Build. Build hands the level and a cache key to
// NavMesh::AddFromLevel, and from then on the static queries work on whatever data is loaded.
// Loaded data and cached meshes are shared by all tests in the process, so order matters: geometry
// first, then build, then query.
constexpr int CUSTOM_AREA = 3;

// A 30 x 30 m ground (top at y = 0) on layer Ground, a 4 x 2 x 4 m block at the origin marked
// Not Walkable, and a 10 x 10 m island at x = 30, 10 m beyond the ground's edge.
class NavMeshTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the level objects below are created after it. The
        // cache is cleared because most tests build under the key "level_test" with differing
        // geometry, and a mesh cached by one test would otherwise be handed to the next.
        WorldTest::SetUp();
        NavMesh::ClearCache();
        m_level = GameObject::Create("Level");
        m_ground = Layers::NameToLayer("Ground");
        ASSERT_GE(m_ground, 0);
        // The centre at y = -0.5 with height 1 puts the top at y = 0. The ground spans -15 to 15
        // and the island 25 to 35 in x, which leaves the gap from 15 to 25.
        Box("Ground", Vec3(0, -0.5f, 0), Vec3(30, 1, 30))->SetLayer(m_ground);
        Box("Island", Vec3(30, -0.5f, 0), Vec3(10, 1, 10))->SetLayer(m_ground);
        GameObject* block = Box("Block", Vec3(0, 1, 0), Vec3(4, 2, 4));
        block->AddComponent<NavMeshSource>()->SetArea(NavMesh::NOT_WALKABLE);
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        NavMesh::ClearCache();
    }

    // Every box is a child of m_level, which makes it part of what AddFromLevel(m_level) looks at.
    // The box stays on its default layer, so the caller must set layer Ground or add a
    // NavMeshSource for it to count.
    GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size)
    {
        GameObject* go = GameObject::Create(name, m_level->transform());
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }

    // Uses EXPECT because gtest's ASSERT macros need a function returning void. Callers may drop
    // the result: the data stays loaded without the handle. A repeated key yields the cached mesh,
    // so a changed level needs another key.
    NavMeshDataInstance Build(const std::string& key = "level_test")
    {
        NavMeshDataInstance inst = NavMesh::AddFromLevel(m_level, key);
        EXPECT_TRUE(inst.valid());
        return inst;
    }

    GameObject* m_level = nullptr;
    int m_ground = -1;
};

// Distance from a point to the block's 4 x 4 footprint in the ground plane (0 inside).
float FootprintDistance(const Vec3& p)
{
    // Each axis counts only what lies beyond the block's half width of 2 m. For (-6, 0.3) that
    // gives dx = 4 and dz = 0, so 4 m; for (3, 3) it gives 1 and 1, so about 1.41 m. Height plays
    // no part.
    const float dx = std::max(0.0f, std::abs(p.x) - 2.0f);
    const float dz = std::max(0.0f, std::abs(p.z) - 2.0f);
    return std::sqrt(dx * dx + dz * dz);
}

TEST_F(NavMeshTest, ShouldGoRoundTheObstacleByCornersShorterThanTheDetour)
{
    Build();
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(Vec3(-6, 0, 0.3f), Vec3(6, 0, -0.3f), NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Two ends and at least one turn make three corners. The assert also keeps front() and back()
    // below from reading an empty list.
    ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the block";
    EXPECT_NEAR(path.corners.front().x, -6.0f, 0.05f);
    EXPECT_NEAR(path.corners.back().x, 6.0f, 0.05f);

    // The corners keep the agent's radius (0.5 m, less a cell) from the block, and no leg cuts it.
    for (const Vec3& c : path.corners)
        EXPECT_GE(FootprintDistance(c), 0.3f) << c.x << ", " << c.z;
    for (size_t i = 1; i < path.corners.size(); ++i)
        for (int s = 0; s <= 20; ++s)
        {
            // Corners alone prove little: (-6, 0) and (6, 0) are both 4 m from the block, yet the
            // leg between them runs through it. So each leg is sampled at 21 points, both ends
            // included.
            const Vec3 p = glm::mix(path.corners[i - 1], path.corners[i], static_cast<float>(s) / 20.0f);
            EXPECT_GT(FootprintDistance(p), 0.2f)
                << "leg " << i << " passes through the block at " << p.x << ", " << p.z;
        }

    // Shorter than going the long way round through a far point, longer than the straight line.
    NavMeshPath out, back;
    // The two halves by way of z = 10 come to at least 11.4 m and 11.9 m, some 23 m together,
    // while the straight line is about 12.01 m.
    ASSERT_TRUE(NavMesh::CalculatePath(Vec3(-6, 0, 0.3f), Vec3(0, 0, 10), NavMesh::ALL_AREAS, out));
    ASSERT_TRUE(NavMesh::CalculatePath(Vec3(0, 0, 10), Vec3(6, 0, -0.3f), NavMesh::ALL_AREAS, back));
    EXPECT_LT(path.Length(), out.Length() + back.Length());
    EXPECT_GT(path.Length(), glm::length(Vec3(12, 0, -0.6f)));
    // The bound is 17 m: 12 m across, plus 2.5 m out and 2.5 m back, where 2.5 is the block's half
    // width of 2 plus the agent's radius of 0.5.
    EXPECT_LT(path.Length(), 12.0f + 2.0f * 2.5f) << "it turns at the near corner, not further out";
}

TEST_F(NavMeshTest, ShouldFindTheNearestMeshPointWithinTheRadiusOnly)
{
    Build();
    struct Case
    {
        const char* label;
        Vec3 query;
        float radius;
        bool found;
    };
    // The first two queries are 3 m above the ground, between the radii 2 and 4. From the block's
    // centre the mesh starts about 2.5 m away, within 4. The gap's middle at x = 20 is 5 m from
    // either edge, beyond 2.
    const Case cases[] = {
        {"above open ground, in reach", Vec3(8, 3, 8), 4.0f, true},
        {"above open ground, out of reach", Vec3(8, 3, 8), 2.0f, false},
        {"inside the block", Vec3(0, 0.5f, 0), 4.0f, true},
        {"in the gap between ground and island", Vec3(20, 0, 0), 2.0f, false},
        {"far away", Vec3(100, 0, 100), 10.0f, false},
    };
    for (const Case& c : cases)
    {
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(c.query, hit, c.radius), c.found) << c.label;
        EXPECT_EQ(hit.hit, c.found) << c.label;
        if (!c.found) continue;
        EXPECT_LE(hit.distance, c.radius) << c.label;
        // The distance is measured in three dimensions, so a query 3 m above open ground reports
        // about 3, not 0.
        EXPECT_NEAR(hit.distance, glm::length(hit.position - c.query), 1e-4f) << c.label;
        EXPECT_NEAR(hit.position.y, 0.0f, 0.25f) << c.label << ": on the ground";
        EXPECT_GE(FootprintDistance(hit.position), 0.3f) << c.label << ": not on or beside the block";
    }
}

TEST_F(NavMeshTest, ShouldReportAPathToAnUnreachableIslandAsPartial)
{
    Build();
    NavMeshPath path;
    // The call succeeds although the goal can't be reached: both ends lie on the mesh, and only
    // the status tells that the path stops short.
    ASSERT_TRUE(NavMesh::CalculatePath(Vec3(-8, 0, -8), Vec3(30, 0, 0), NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    EXPECT_LT(path.corners.back().x, 15.0f) << "it ends on the near ground's edge";
    // The ground ends at x = 15 and the agent's radius takes off about 0.5 m, so the last corner
    // is expected near 14.5.
    EXPECT_GT(path.corners.back().x, 13.5f);

    NavMeshPath onIsland;
    ASSERT_TRUE(NavMesh::CalculatePath(Vec3(28, 0, 2), Vec3(32, 0, -2), NavMesh::ALL_AREAS, onIsland));
    EXPECT_EQ(onIsland.status, NavMeshPathStatus::PathComplete) << "the island is walkable in itself";

    NavMeshPath offMesh;
    // Here the goal is near no mesh at all, 65 m past the island's edge. That is a failure with no
    // corners, unlike the partial path above; a start off the mesh fails the same way.
    EXPECT_FALSE(NavMesh::CalculatePath(Vec3(-8, 0, -8), Vec3(100, 0, 0), NavMesh::ALL_AREAS, offMesh));
    EXPECT_EQ(offMesh.status, NavMeshPathStatus::PathInvalid);
    EXPECT_TRUE(offMesh.corners.empty());
    EXPECT_FALSE(NavMesh::CalculatePath(Vec3(100, 0, 0), Vec3(0, 0, 8), NavMesh::ALL_AREAS, offMesh));
    EXPECT_EQ(offMesh.status, NavMeshPathStatus::PathInvalid);
}

TEST_F(NavMeshTest, ShouldKeepPathsToTheAreasInTheMask)
{
    // A 2 m strip of the level's own area across the whole ground at z = 8.
    GameObject* strip = Box("Mud", Vec3(0, -0.04f, 8), Vec3(30, 0.1f, 2));
    // The strip's top is at y = 0.01, just above the ground, and it spans z = 7 to 9. It isn't on
    // layer Ground, so the source component brings it in, and this must happen before Build.
    strip->AddComponent<NavMeshSource>()->SetArea(CUSTOM_AREA);
    Build();
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition(Vec3(0, 0, 8), hit, 1.0f));
    EXPECT_EQ(hit.area, CUSTOM_AREA);

    NavMeshPath all, avoiding;
    ASSERT_TRUE(NavMesh::CalculatePath(Vec3(0, 0, 4), Vec3(0, 0, 12), NavMesh::ALL_AREAS, all));
    EXPECT_EQ(all.status, NavMeshPathStatus::PathComplete);
    // The mask has one bit per area index. Area 3 is bit value 8, and the complement keeps all the
    // others.
    const int withoutMud = ~(1 << CUSTOM_AREA);
    ASSERT_TRUE(NavMesh::CalculatePath(Vec3(0, 0, 4), Vec3(0, 0, 12), withoutMud, avoiding));
    EXPECT_EQ(avoiding.status, NavMeshPathStatus::PathPartial) << "the strip cuts the level in two";
    EXPECT_LT(avoiding.corners.back().z, 7.5f);
}

TEST_F(NavMeshTest, ShouldBuildOncePerTemplateAndAddAndRemovePerLevel)
{
    // Counts are compared with this starting value, so earlier builds in the process don't matter.
    const int before = NavMesh::BuildCount();
    NavMeshDataInstance first = Build("level_3");
    NavMeshDataInstance second = Build("level_3");
    EXPECT_EQ(NavMesh::BuildCount(), before + 1)
        << "the second level of the same template comes from the cache";
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(NavMesh::DataCount(), 2);
    NavMesh::RemoveData(first);
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(NavMesh::DataCount(), 1);
    NavMeshHit hit;
    // Both instances cover the same place, so the second still answers once the first is gone.
    EXPECT_TRUE(NavMesh::SamplePosition(Vec3(8, 0, 8), hit, 1.0f));
    NavMesh::RemoveData(second);
    EXPECT_EQ(NavMesh::DataCount(), 0);
    EXPECT_FALSE(NavMesh::SamplePosition(Vec3(8, 0, 8), hit, 1.0f)) << "no mesh, no point";
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath(Vec3(-6, 0, 0), Vec3(6, 0, 0), NavMesh::ALL_AREAS, path));
    // The level is unchanged; the new key alone causes the second build.
    Build("level_4");
    EXPECT_EQ(NavMesh::BuildCount(), before + 2) << "another template builds its own";
}

TEST_F(NavMeshTest, ShouldWarnAndAddNothingForALevelWithoutWalkableGeometry)
{
    Log::ClearCapture();
    GameObject* empty = GameObject::Create("EmptyLevel");
    GameObject* wall = GameObject::Create("Wall", empty->transform());
    wall->AddComponent<BoxCollider>(); // on layer Default, not a source: ignored
    NavMeshDataInstance inst = NavMesh::AddFromLevel(empty, "empty");
    EXPECT_FALSE(inst.valid());
    // Zero also shows that SetUp's level adds no data until it is built.
    EXPECT_EQ(NavMesh::DataCount(), 0);
    EXPECT_TRUE(Log::Contains("NavMesh for EmptyLevel: no walkable geometry", LogLevel::Warning));
}

TEST_F(NavMeshTest, ShouldNotWalkSlopesSteeperThanTheAgentMay)
{
    struct Case
    {
        const char* label;
        float degrees;
        bool walkable;
    };
    for (const Case& c : {Case{"gentle ramp", 20.0f, true}, Case{"steep ramp", 60.0f, false}})
    {
        Restart();
        GameObject* level = GameObject::Create("RampLevel");
        GameObject* ramp = GameObject::Create("Ramp", level->transform());
        ramp->SetLayer(m_ground);
        ramp->transform()->SetEulerAngles(Vec3(0, 0, c.degrees));
        ramp->AddComponent<BoxCollider>()->SetSize(Vec3(10, 0.2f, 10));
        const NavMeshDataInstance inst = NavMesh::AddFromLevel(level, "");
        NavMeshHit hit;
        // A steep ramp may give no mesh at all or a mesh without a point here; both count as not
        // walkable. The probe is within 0.5 m of the surface at either angle.
        const bool found = inst.valid() && NavMesh::SamplePosition(Vec3(0, 0.1f, 0), hit, 0.5f);
        EXPECT_EQ(found, c.walkable) << c.label;
    }
}

TEST_F(NavMeshTest, ShouldWalkAnInactiveBridgeOnlyWhenItsSourceAsksForIt)
{
    for (bool include : {false, true})
    {
        // Without this the mesh from the first round would still answer in the second. The two
        // keys differ for a like reason: the cache would return the mesh built without the bridge.
        NavMesh::RemoveAllData();
        // A 4 m wide bridge over the gap to the island, switched off until it is built.
        GameObject* bridge = Box("Bridge", Vec3(20, -0.1f, 0), Vec3(12, 0.2f, 4));
        // The bridge spans x = 14 to 26, overlapping ground and island by 1 m each, with its top
        // level with theirs.
        auto* source = bridge->AddComponent<NavMeshSource>();
        source->SetIncludeWhenInactive(include);
        bridge->SetActive(false);
        NavMesh::AddFromLevel(m_level, include ? "with bridge" : "without bridge");
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::CalculatePath(Vec3(-8, 0, 0), Vec3(30, 0, 0), NavMesh::ALL_AREAS, path));
        EXPECT_EQ(path.status, include ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial)
            << (include ? "counted while inactive" : "left out while inactive");
        // The bridge goes at once, so the next round's level holds only its own.
        Object::DestroyImmediate(bridge);
    }
}
} // namespace
