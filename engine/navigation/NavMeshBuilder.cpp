// Navigation geometry from colliders, and the Recast stages that turn it into Detour data:
// rasterise, filter, erode by the agent radius, regions, contours, polygons, detail, pack.
#include "engine/navigation/internal/NavMeshBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace Engine
{
namespace
{
constexpr int PRISM_SEGMENTS = 8;    // round colliders become 8-sided prisms
constexpr int MAX_GRID_CELLS = 2000; // per side; larger levels get coarser cells
constexpr int VERTS_PER_POLY = 6;

// Where a collider's geometry goes: skipped, or walked as this level area. Colliders on inactive
// objects count only below a source that asks for it.
bool SourceArea(const Collider& c, GameObject* root, int groundLayer, int& area)
{
    // Activity is only noted here: an inactive collider can still count below a source that asks
    // for it, so it can't be turned away yet.
    const bool active = c.gameObject()->activeInHierarchy();
    // Walks from the collider's own object up to root, and the nearest enabled source that applies
    // decides. A source on a child thus overrides one on its parent, and a source higher up that
    // excludes children is passed over.
    for (Transform* t = c.transform(); t; t = t->parent())
    {
        GameObject* go = t->gameObject();
        if (auto* s = go->GetComponent<NavMeshSource>())
            if (s->enabled() && (go == c.gameObject() || s->includeChildren()))
            {
                // Returning here instead of walking on makes the refusal final: neither a source
                // further up nor the Ground rule below can bring the collider back.
                if (s->ignore() || (!active && !s->includeWhenInactive())) return false;
                area = s->area();
                return true;
            }
        // Tested after root's own source was looked at, so a source on root counts while those
        // above it don't.
        if (go == root) break;
    }
    // Reached only when no source applied; the layer then decides, and an inactive object never
    // counts.
    if (active && c.gameObject()->layer() == groundLayer)
    {
        area = NavMesh::WALKABLE;
        return true;
    }
    return false;
}

// Appends triangles to the caller's NavGeometry and keeps its triangle and area lists in step, one
// area for each index triple. Vertices must be added before a triangle names them.
class TriangleSink
{
public:
    TriangleSink(NavGeometry& out, float walkableCos) : m_out(out), m_walkableCos(walkableCos) {}

    int Vertex(const Vec3& v)
    {
        m_out.vertices.insert(m_out.vertices.end(), {v.x, v.y, v.z});
        // Three floats make a vertex, so after the fourth one there are 12 floats and the index
        // returned is 12 / 3 - 1 = 3.
        return static_cast<int>(m_out.vertices.size() / 3) - 1;
    }
    Vec3 At(int i) const
    {
        const float* p = &m_out.vertices[static_cast<size_t>(i) * 3];
        return Vec3(p[0], p[1], p[2]);
    }
    // `inside` (optional) is a point inside a convex volume: the triangle is turned to face away from it.
    void Triangle(int a, int b, int c, int levelArea, const Vec3* inside = nullptr)
    {
        // The normal's length is twice the triangle's area, which serves as the degenerate test
        // below; divided by that length, its y is the cosine of the slope.
        Vec3 n = glm::cross(At(b) - At(a), At(c) - At(a));
        // A negative dot product means the normal points back towards the inner point. Swapping
        // two corners turns the face, which also puts right the winding of a volume mirrored by a
        // negative scale.
        if (inside && glm::dot(n, (At(a) + At(b) + At(c)) / 3.0f - *inside) < 0.0f)
        {
            std::swap(b, c);
            n = -n;
        }
        const float len = glm::length(n);
        if (len <= 1e-12f) return; // degenerate
        // With a 45 degree limit the cosine is about 0.707: a floor tilted 30 degrees gives 0.866
        // and walks, one tilted 60 degrees gives 0.5 and doesn't. Undersides have a negative y and
        // fail as well.
        const bool walkable = levelArea != NavMesh::NOT_WALKABLE && n.y / len > m_walkableCos;
        m_out.triangles.insert(m_out.triangles.end(), {a, b, c});
        // Areas shift up by one because Recast keeps 0 for unwalkable: level area 0 is stored as 1
        // and 15 as 16. Unwalkable triangles are still kept, since they become solid voxels that
        // take up space and limit headroom.
        m_out.areas.push_back(walkable ? static_cast<unsigned char>(std::clamp(levelArea, 0, 15) + 1)
                                       : RC_NULL_AREA);
    }

private:
    NavGeometry& m_out;
    float m_walkableCos;
};

void AddBox(TriangleSink& sink, const BoxCollider& box, int area)
{
    const Transform* t = box.transform();
    const Vec3 h = box.size() * 0.5f;
    int v[8];
    // The bits of i pick the sign on each axis: i = 5 (binary 101) is the corner at +x, -y, +z.
    // The face table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        v[i] = sink.Vertex(t->TransformPoint(
            box.center() + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z)));
    const Vec3 inside = t->TransformPoint(box.center());
    // Each row goes round one face, so the two triangles made from it share the diagonal from its
    // first to its third corner. The winding needn't be consistent, as the sink turns faces
    // outwards.
    static const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : faces)
    {
        sink.Triangle(v[f[0]], v[f[1]], v[f[2]], area, &inside);
        sink.Triangle(v[f[0]], v[f[2]], v[f[3]], area, &inside);
    }
}

// A prism around the collider's axis: spheres stand in as a cylinder as tall as they are wide.
void AddPrism(TriangleSink& sink, const Collider& c, float radius, float height, int axis, int area)
{
    const Transform* t = c.transform();
    Vec3 up(0.0f), u(0.0f), w(0.0f);
    // The other two axes follow cyclically, so axis 1 (Y) gives a ring in the Z-X plane.
    up[axis] = 1.0f;
    u[(axis + 1) % 3] = 1.0f;
    w[(axis + 2) % 3] = 1.0f;
    int bottom[PRISM_SEGMENTS], top[PRISM_SEGMENTS];
    for (int i = 0; i < PRISM_SEGMENTS; ++i)
    {
        const float a = 2.0f * Math::PI * static_cast<float>(i) / PRISM_SEGMENTS;
        const Vec3 ring = (u * std::cos(a) + w * std::sin(a)) * radius;
        // Corners lie on the circle, so the flat sides run slightly inside it: for radius 0.5
        // their middles are about 0.46 from the axis. Each point goes through the transform, which
        // applies the object's scale and rotation.
        bottom[i] = sink.Vertex(t->TransformPoint(c.center() + ring - up * (height * 0.5f)));
        top[i] = sink.Vertex(t->TransformPoint(c.center() + ring + up * (height * 0.5f)));
    }
    const int bc = sink.Vertex(t->TransformPoint(c.center() - up * (height * 0.5f)));
    const int tc = sink.Vertex(t->TransformPoint(c.center() + up * (height * 0.5f)));
    const Vec3 inside = t->TransformPoint(c.center());
    for (int i = 0; i < PRISM_SEGMENTS; ++i)
    {
        // Wraps round so that segment 7 joins segment 0. Each segment adds two side triangles and
        // one for each cap, 32 in all.
        const int j = (i + 1) % PRISM_SEGMENTS;
        sink.Triangle(bottom[i], bottom[j], top[j], area, &inside);
        sink.Triangle(bottom[i], top[j], top[i], area, &inside);
        sink.Triangle(bc, bottom[j], bottom[i], area, &inside);
        sink.Triangle(tc, top[i], top[j], area, &inside);
    }
}

void AddMesh(TriangleSink& sink, const MeshCollider& mc, int area)
{
    if (!mc.IsValidMesh()) return;
    const Transform* t = mc.transform();
    const Mat4 m = t->localToWorldMatrix();
    const bool mirrored = glm::determinant(glm::mat3(m)) < 0.0f; // a mirror flips the winding
    // Maps the mesh's vertex numbers to the sink's, which already holds other colliders' vertices:
    // after a single box, mesh vertex 0 becomes 8.
    std::vector<int> index;
    index.reserve(mc.vertices().size());
    for (const Vec3& v : mc.vertices())
        index.push_back(sink.Vertex(Vec3(m * Vec4(v, 1.0f))));
    const auto& tris = mc.triangles();
    // The bound leaves out an incomplete triple at the end of the list.
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
    {
        const int a = index[tris[i]], b = index[tris[i + 1]], c = index[tris[i + 2]];
        // A mesh may be open or concave, so no inner point is passed and the winding alone tells
        // floor from ceiling. Without this swap, floors of a mirrored mesh would face down and not
        // be walkable.
        if (mirrored)
            sink.Triangle(a, c, b, area);
        else
            sink.Triangle(a, b, c, area);
    }
}

// Picks the matching Recast free function by pointer type, so each early return in the build
// releases what was allocated up to then.
struct RecastDeleter
{
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
template <class T> using RecastPtr = std::unique_ptr<T, RecastDeleter>;
} // namespace

// Appends to `out` without clearing it, so the caller passes an empty one for a fresh level.
void GatherNavGeometry(GameObject* root, const NavMeshBuildSettings& settings, NavGeometry& out)
{
    if (!root) return;
    const int groundLayer = Layers::NameToLayer("Ground");
    TriangleSink sink(out, std::cos(settings.agentMaxSlope * Math::DEG2RAD));
    // Inactive objects are asked for too, because SourceArea has to see them to honour sources
    // that count them.
    for (Collider* c : root->GetComponentsInChildren<Collider>(true))
    {
        int area = 0;
        if (!c->enabled() || c->isTrigger() || !SourceArea(*c, root, groundLayer, area)) continue;
        switch (c->shape())
        {
        case ColliderShape::Box:
            AddBox(sink, static_cast<const BoxCollider&>(*c), area);
            break;
        case ColliderShape::Sphere:
        {
            // The prism is built in local space, so the local radius and height are used as they stand.
            const float r = static_cast<const SphereCollider&>(*c).radius();
            AddPrism(sink, *c, r, 2.0f * r, 1, area);
            break;
        }
        case ColliderShape::Capsule:
        {
            const auto& cap = static_cast<const CapsuleCollider&>(*c);
            // A capsule can't be shorter than its two caps: radius 0.5 with height 0.6 gives a
            // prism 1.0 tall.
            AddPrism(sink, *c, cap.radius(), std::max(cap.height(), 2.0f * cap.radius()),
                     static_cast<int>(cap.direction()), area);
            break;
        }
        case ColliderShape::Mesh:
            AddMesh(sink, static_cast<const MeshCollider&>(*c), area);
            break;
        }
    }
}

// `data` is emptied first and filled only at the very end, so it is empty whenever this returns
// false. Cell size and cell height are divisors and must be above zero.
bool BuildNavMeshData(const NavGeometry& geometry, const NavMeshBuildSettings& s,
                      std::vector<unsigned char>& data, std::string& error)
{
    data.clear();
    if (geometry.Count() == 0)
    {
        error = "no walkable geometry (colliders on layer Ground or below a NavMeshSource)";
        return false;
    }
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    const int nverts = static_cast<int>(geometry.vertices.size() / 3);
    rcCalcBounds(geometry.vertices.data(), nverts, cfg.bmin, cfg.bmax);
    cfg.bmax[1] += s.agentHeight;
    const float extent = std::max(cfg.bmax[0] - cfg.bmin[0], cfg.bmax[2] - cfg.bmin[2]);
    // A level 600 m across with 0.2 m cells would need 3000 per side, so its cells grow to 600 /
    // 2000 = 0.3 m. This must come before the conversions below, which divide by the final cell
    // size.
    if (extent / cfg.cs > MAX_GRID_CELLS)
    {
        cfg.cs = extent / MAX_GRID_CELLS;
        Log::Info("NavMesh: the level is {0} m across; cells grow to {1} m", extent, cfg.cs);
    }
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so rounding never lets the agent through
    // where it wouldn't fit. A 0.5 m radius with 0.2 m cells is 2.5 cells and becomes 3.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region limits are counted in cells, hence the division by a cell's area: with 0.5 m cells, 2
    // m^2 is 2 / 0.25 = 8 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = static_cast<int>(20.0f / (cfg.cs * cfg.cs));
    cfg.maxVertsPerPoly = VERTS_PER_POLY;
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = 1.0f * cfg.ch;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // Logging and timers are off, so a failed stage shows only in its return value and the error
    // text set here.
    rcContext ctx(false);
    RecastPtr<rcHeightfield> hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    {
        error = "could not make the height field";
        return false;
    }
    if (!rcRasterizeTriangles(&ctx, geometry.vertices.data(), nverts, geometry.triangles.data(),
                              geometry.areas.data(), geometry.Count(), *hf, cfg.walkableClimb))
    {
        error = "could not rasterise the triangles";
        return false;
    }
    // This pass can make blocked spans walkable again, so it runs first; after the other two it
    // could undo what they removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    RecastPtr<rcCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
    {
        error = "could not compact the height field";
        return false;
    }
    // Later stages read only the compact field, so the larger one is released early to keep peak
    // memory down.
    hf.reset();
    // The order matters: regions grow from the distance field, which must be computed on the area
    // already shrunk by the agent's radius. The border is 0 because the level is a single tile.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    {
        error = "could not build the regions";
        return false;
    }
    RecastPtr<rcContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    {
        error = "could not trace the contours";
        return false;
    }
    RecastPtr<rcPolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
    {
        error = "could not build the polygons";
        return false;
    }
    RecastPtr<rcPolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    // Samples heights from the compact field, which therefore has to live until this stage is
    // done.
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
    {
        error = "could not build the detail mesh";
        return false;
    }
    // Every stage can succeed and still leave no polygons, for instance when erosion consumes a
    // narrow floor. Caught here, it gets its own message instead of a packing error.
    if (pmesh->npolys == 0)
    {
        error = "nothing walkable is left after the agent's radius, height and slope are applied";
        return false;
    }
    // Recast area a (1..16) is level area a - 1; its filter flag is the area's bit.
    for (int i = 0; i < pmesh->npolys; ++i)
    {
        const unsigned char a = pmesh->areas[i];
        // Undoes the shift made in the sink: Recast area 3 is level area 2 and gets flag 1 << 2 =
        // 4. Sixteen areas just fill the 16-bit flags.
        const int levelArea = (a == RC_NULL_AREA || a == RC_WALKABLE_AREA) ? 0 : a - 1;
        pmesh->areas[i] = static_cast<unsigned char>(levelArea);
        pmesh->flags[i] = static_cast<unsigned short>(1u << levelArea);
    }

    // Holds only pointers into the two meshes, so both must stay alive, with areas and flags
    // already rewritten, until the data is packed.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Detour takes the agent's measures in metres, not in the voxel counts used above.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    // Polygon vertices are stored in cells, so this has to be the cell size actually used, which
    // may be larger than the one in the settings.
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* out = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &out, &size))
    {
        error = "could not pack the mesh (" + std::to_string(pmesh->nverts) + " vertices, " +
                std::to_string(pmesh->npolys) + " polygons; at most 65535 vertices fit)";
        return false;
    }
    // The buffer belongs to Detour's allocator: it is copied for the caller and then released with
    // dtFree, not delete.
    data.assign(out, out + size);
    dtFree(out);
    return true;
}
} // namespace Engine
