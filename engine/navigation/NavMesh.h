// Navigation meshes of the current world: built with Recast from a level's walkable geometry when the
// level is added (cached per template), answered by Detour: nearest point on the mesh within a
// radius, and corner paths with an area mask and a complete / partial / invalid status. A level whose
// walkable set changes while it is played (a bridge finished, a fence taken down) marks its mesh
// dirty; the mesh is built again from the level as it then stands at the end of that frame.
// Areas are numbered 0-15 as in the level data (0 Walkable, 1 Not Walkable, 2 and up the level's
// own); an area mask has bit i for area i, -1 for all.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
class GameObject;

struct NavMeshBuildSettings
{
    float agentRadius = 0.5f;    // [m] walls are kept this far away
    float agentHeight = 2.0f;    // [m] clearance needed above the floor
    float agentClimb = 0.4f;     // [m] highest step walked up
    float agentMaxSlope = 45.0f; // [degrees] steeper floors are not walkable
    float cellSize = 0.2f;       // [m] horizontal voxel size
    float cellHeight = 0.1f;     // [m] vertical voxel size
    float minRegionArea = 2.0f;  // [m^2] smaller islands are dropped

    void Fields(FieldVisitor& f)
    {
        f("agentRadius", agentRadius);
        f("agentHeight", agentHeight);
        f("agentClimb", agentClimb);
        f("agentMaxSlope", agentMaxSlope);
        f("cellSize", cellSize);
        f("cellHeight", cellHeight);
        f("minRegionArea", minRegionArea);
    }
    bool operator==(const NavMeshBuildSettings&) const = default;
};

// An added navigation mesh; 0 = none.
struct NavMeshDataInstance
{
    int id = 0;
    bool valid() const { return id != 0; }
};

struct NavMeshHit
{
    Vec3 position{0.0f};
    float distance = 0.0f; // [m] from the query point
    int area = 0;          // area of the polygon found
    bool hit = false;
};

enum class NavMeshPathStatus
{
    PathComplete = 0, // reaches the target
    PathPartial = 1,  // ends where the mesh comes nearest to an unreachable target
    PathInvalid = 2   // no path at all (start or target off the mesh)
};
TOLLBROOK_ENUM(NavMeshPathStatus, {"PathComplete", 0}, {"PathPartial", 1}, {"PathInvalid", 2})

struct NavMeshPath
{
    std::vector<Vec3> corners; // from the start to the end, both on the mesh
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;

    void ClearCorners()
    {
        corners.clear();
        status = NavMeshPathStatus::PathInvalid;
    }
    // Sum of the corner-to-corner distances [m].
    float Length() const;
};

class NavMesh
{
public:
    static constexpr int ALL_AREAS = -1;
    static constexpr int WALKABLE = 0;
    static constexpr int NOT_WALKABLE = 1;

    // Builds (or takes from the cache under `cacheKey`, when not empty) the mesh of the level below
    // `levelRoot` and adds it. Geometry: enabled non-trigger colliders on layer "Ground" and every
    // collider of objects marked with NavMeshSource (area from the source), on active objects (or
    // below a source marked m_includeWhenInactive). Settings default to
    // assets/config/navigation.json. Returns an invalid instance, after logging, when there is no
    // walkable geometry.
    static NavMeshDataInstance AddFromLevel(GameObject* levelRoot, const std::string& cacheKey,
                                            const NavMeshBuildSettings* settings = nullptr);
    static void RemoveData(NavMeshDataInstance& instance);
    // Marks the added mesh whose level holds `changed` (every added mesh when `changed` is nullptr
    // or below none of them) to be built again at the end of the frame, from the colliders as they
    // are then; until then queries answer from the old mesh. Several marks in a frame cost one
    // build. A build that fails keeps the old mesh, after logging.
    static void MarkDirty(GameObject* changed = nullptr);
    static bool IsDirty();
    // Builds every marked mesh now (the frame end does it; tests and tools may call it). Returns the
    // number of meshes built.
    static int RebuildDirty();
    static void RemoveAllData();
    static int DataCount();

    // Nearest point of any added mesh within maxDistance [m] of `position`.
    static bool SamplePosition(const Vec3& position, NavMeshHit& hit, float maxDistance,
                               int areaMask = ALL_AREAS);
    // Corner path from source to target over polygons whose area is in the mask. True when a path
    // (complete or partial) was found; `path.status` tells which.
    static bool CalculatePath(const Vec3& source, const Vec3& target, int areaMask, NavMeshPath& path);

    // The settings in assets/config/navigation.json (defaults when it is missing or bad).
    static const NavMeshBuildSettings& DefaultSettings();
    // Forgets every built mesh (tests, asset reloads).
    static void ClearCache();
    // Meshes built (not taken from the cache) since start; tests use it to see the cache work.
    static int BuildCount();
};
} // namespace Engine
