// The navigation meshes added to a world (a WorldSystem, so they go with the world), the cache of
// built meshes by template, and the Detour queries.
#include "engine/navigation/NavMesh.h"

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/navigation/internal/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace Engine
{
namespace
{
// Search node pool given to each Detour query. A search that uses it up comes back with
// DT_OUT_OF_NODES, which CalculatePath reports as a partial path rather than a failure.
constexpr int QUERY_NODES = 4096;
// This and MAX_CORNERS size the stack buffers in CalculatePath, so raising them costs stack space
// on every call.
constexpr int MAX_PATH_POLYS = 1024;
constexpr int MAX_CORNERS = 256;
// How far from the mesh a path's start and end may lie [m] (agents stand on it, a little above).
constexpr float PATH_EXTENTS[3] = {1.0f, 2.0f, 1.0f};

// Detour objects come from Detour's own allocator, so plain delete must not be used on them. The
// overloads let one deleter type serve both unique_ptr members of LiveMesh.
struct MeshDeleter
{
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// Callers hold only the id, not a pointer: the vector that stores these entries may move them when
// a mesh is added or removed.
struct LiveMesh
{
    int id = 0;
    // Declared before the query so that it is destroyed after it; the query keeps a raw pointer to
    // this mesh.
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, MeshDeleter> query;
    Ref<GameObject> root; // the level it was built from, for a rebuild
    NavMeshBuildSettings settings;
    bool dirty = false;
};

// The meshes added to one world; marked ones are built again when the frame ends.
class NavMeshSystem final : public WorldSystem
{
public:
    std::vector<LiveMesh> meshes;
    // Counts up only, even after removals, so an old instance cannot match a mesh added later.
    // Starting at 1 keeps it apart from the 0 of a LiveMesh that was not added.
    int nextId = 1;
    bool anyDirty = false;

    void OnFrameEnd() override
    {
        if (anyDirty) NavMesh::RebuildDirty();
    }
};

// Readers pass false, so asking about a world without navigation does not create a system in it.
// The result is null when the thread has no current world or, with create false, when no mesh was
// ever added.
NavMeshSystem* System(bool create)
{
    World* w = World::Current();
    if (!w) return nullptr;
    return create ? w->GetOrCreateSystem<NavMeshSystem>() : w->GetSystem<NavMeshSystem>();
}

// Built meshes by template key (and settings and placement), shared by every world of the process.
std::unordered_map<std::string, std::shared_ptr<const std::vector<unsigned char>>>& Cache()
{
    // The blobs are const because worlds share them. LoadDetour copies a blob before Detour gets
    // it, as Detour takes over and later frees what it is given.
    static std::unordered_map<std::string, std::shared_ptr<const std::vector<unsigned char>>> cache;
    return cache;
}
// Counts build attempts, failed ones and rebuilds included. An add served from the cache does not
// raise it.
int s_buildCount = 0;

// Position is rounded to 3 decimals and rotation to 4, so tiny float differences still find the
// cached mesh: x = 1.2341 and x = 1.2344 both give 1.234 and share one, while x = 1.2361 gives
// 1.236 and builds anew.
std::string CacheKey(const std::string& key, const NavMeshBuildSettings& s, GameObject* root)
{
    const Vec3 p = root->transform()->position();
    const Quat q = root->transform()->rotation();
    return fmt::format(
        "{0}|{1},{2},{3},{4},{5},{6},{7}|{8:.3f},{9:.3f},{10:.3f}|{11:.4f},{12:.4f},{13:.4f},{14:.4f}", key,
        s.agentRadius, s.agentHeight, s.agentClimb, s.agentMaxSlope, s.cellSize, s.cellHeight,
        s.minRegionArea, p.x, p.y, p.z, q.x, q.y, q.z, q.w);
}

// Detour polygon flags are 16 bits wide, so the upper half of the mask is dropped. A polygon
// passes if it shares at least one bit with the mask: -1 becomes 0xFFFF and accepts any flagged
// polygon, 5 accepts bit 0 or bit 2, and 0 accepts nothing.
dtQueryFilter MakeFilter(int areaMask)
{
    dtQueryFilter filter;
    filter.setIncludeFlags(static_cast<unsigned short>(static_cast<uint32_t>(areaMask) & 0xFFFFu));
    filter.setExcludeFlags(0);
    return filter;
}

bool Validate(const NavMeshBuildSettings& s, std::string& error)
{
    auto positive = [&](const char* name, float v)
    {
        // Written as "above 0 passes" so that NaN, for which each comparison is false, is refused
        // as well.
        if (v > 0.0f) return true;
        error = fmt::format("{0} must be above 0 (got {1})", name, v);
        return false;
    };
    // Evaluation stops at the first bad value, so the message names just that one.
    if (!positive("agentRadius", s.agentRadius) || !positive("agentHeight", s.agentHeight) ||
        !positive("cellSize", s.cellSize) || !positive("cellHeight", s.cellHeight))
        return false;
    if (s.agentClimb < 0.0f || s.agentMaxSlope <= 0.0f || s.agentMaxSlope >= 90.0f || s.minRegionArea < 0.0f)
    {
        error = "agentClimb and minRegionArea must be 0 or more and agentMaxSlope within 0-90 degrees";
        return false;
    }
    return true;
}
} // namespace

float NavMeshPath::Length() const
{
    float sum = 0.0f;
    // Starts at the second corner, so a path with no corner or one has length 0. Corners (0,0,0),
    // (3,0,0), (3,0,4) give 3 + 4 = 7.
    for (size_t i = 1; i < corners.size(); ++i)
        sum += glm::length(corners[i] - corners[i - 1]);
    return sum;
}

namespace
{
constexpr const char* SETTINGS_FILE = "config/navigation.json";

// Reads agent settings from a JSON asset; every problem is named in `errors` ("file: path: what").
bool LoadSettings(const std::string& file, NavMeshBuildSettings& out, std::vector<std::string>& errors)
{
    nlohmann::json j;
    std::string error;
    if (!Assets::ReadJson(file, j, error))
    {
        errors.push_back(error);
        return false;
    }
    // Fields go into a local first, so the caller's settings stay untouched on any failure.
    // DefaultSettings relies on this to keep its built-in values.
    NavMeshBuildSettings read;
    std::vector<PendingRef> refs;
    // The list may already hold problems from elsewhere; comparing sizes counts only those added
    // here. The range check runs only when reading the fields added none.
    const size_t before = errors.size();
    JsonFieldReader reader(j, file, "", nullptr, errors, refs);
    read.Fields(reader);
    reader.ReportUnknownFields({});
    if (errors.size() == before && !Validate(read, error)) errors.push_back(file + ": " + error);
    if (errors.size() != before) return false;
    out = read;
    return true;
}

// The variable exists for its initializer, which registers the validator during static
// initialization. The validator runs the same LoadSettings as the game, so both accept and refuse
// the same files.
const bool s_validatorRegistered = []
{
    Assets::RegisterValidator(SETTINGS_FILE,
                              [](const std::string& path)
                              {
                                  std::vector<std::string> problems;
                                  NavMeshBuildSettings unused;
                                  LoadSettings(path, unused, problems);
                                  return problems;
                              });
    return true;
}();
// Hands Detour its own copy of the data (it frees tile data with dtFree) and makes the query.
bool LoadDetour(const std::vector<unsigned char>& blob, const std::string& levelName, LiveMesh& live)
{
    auto* copy = static_cast<unsigned char*>(dtAlloc(static_cast<int>(blob.size()), DT_ALLOC_PERM));
    std::memcpy(copy, blob.data(), blob.size());
    live.mesh.reset(dtAllocNavMesh());
    live.query.reset(dtAllocNavMeshQuery());
    if (!live.mesh || !live.query ||
        dtStatusFailed(live.mesh->init(copy, static_cast<int>(blob.size()), DT_TILE_FREE_DATA)))
    {
        // Detour owns the copy only once init has succeeded with DT_TILE_FREE_DATA, so it must be
        // freed here. The query failure below must not free it, as the mesh owns it by then.
        dtFree(copy);
        Log::Error("NavMesh for {0}: Detour refused the mesh data", levelName);
        return false;
    }
    if (dtStatusFailed(live.query->init(live.mesh.get(), QUERY_NODES)))
    {
        Log::Error("NavMesh for {0}: could not make a query", levelName);
        return false;
    }
    return true;
}
} // namespace

const NavMeshBuildSettings& NavMesh::DefaultSettings()
{
    static NavMeshBuildSettings settings;
    static bool loaded = false;
    if (loaded) return settings;
    // Set before reading, so a bad file is read and logged once, not on each call.
    loaded = true;
    std::vector<std::string> errors;
    if (!LoadSettings(SETTINGS_FILE, settings, errors))
    {
        for (const std::string& e : errors)
            Log::Error("{0}", e);
        Log::Error("NavMesh: {0} is not usable; using the built-in agent settings", SETTINGS_FILE);
    }
    return settings;
}

// Gets the mesh data from the cache or a fresh build, loads it into Detour and registers the
// result with the current world. Null settings mean the defaults, and an empty cacheKey bypasses
// the cache both ways. Each failure is logged and returns an empty instance.
NavMeshDataInstance NavMesh::AddFromLevel(GameObject* levelRoot, const std::string& cacheKey,
                                          const NavMeshBuildSettings* settingsIn)
{
    if (!levelRoot)
    {
        Log::Error("NavMesh.AddFromLevel: no level object");
        return {};
    }
    const NavMeshBuildSettings& settings = settingsIn ? *settingsIn : DefaultSettings();
    std::string error;
    if (!Validate(settings, error))
    {
        Log::Error("NavMesh for {0}: {1}", levelRoot->name(), error);
        return {};
    }
    std::shared_ptr<const std::vector<unsigned char>> blob;
    const std::string key = cacheKey.empty() ? std::string() : CacheKey(cacheKey, settings, levelRoot);
    if (!key.empty())
    {
        auto it = Cache().find(key);
        if (it != Cache().end()) blob = it->second;
    }
    if (!blob)
    {
        NavGeometry geometry;
        GatherNavGeometry(levelRoot, settings, geometry);
        std::vector<unsigned char> data;
        ++s_buildCount;
        if (!BuildNavMeshData(geometry, settings, data, error))
        {
            Log::Warning("NavMesh for {0}: {1}; the level has no navigation mesh", levelRoot->name(), error);
            return {};
        }
        // Reached only after a successful build, so failures are not cached and a later add tries
        // again.
        blob = std::make_shared<const std::vector<unsigned char>>(std::move(data));
        if (!key.empty()) Cache()[key] = blob;
    }

    LiveMesh live;
    if (!LoadDetour(*blob, levelRoot->name(), live)) return {};
    live.root = levelRoot;
    live.settings = settings;
    NavMeshSystem* sys = System(true);
    live.id = sys->nextId++;
    const int id = live.id;
    sys->meshes.push_back(std::move(live));
    return NavMeshDataInstance{id};
}

void NavMesh::RemoveData(NavMeshDataInstance& instance)
{
    if (NavMeshSystem* sys = System(false))
        for (auto it = sys->meshes.begin(); it != sys->meshes.end(); ++it)
            if (it->id == instance.id)
            {
                sys->meshes.erase(it);
                // The erase invalidates the iterator, so the loop must end here; ids are unique,
                // so nothing else could match.
                break;
            }
    instance = {};
}

// Marks the meshes whose level contains the changed object. With null, or an object under none of
// the levels, it marks all of them. With levels A and B, a change inside A rebuilds A alone, while
// a change outside both rebuilds both.
void NavMesh::MarkDirty(GameObject* changed)
{
    NavMeshSystem* sys = System(false);
    if (!sys) return;
    bool marked = false;
    if (changed)
        for (LiveMesh& m : sys->meshes)
            if (GameObject* root = m.root.Get(); root && changed->transform()->IsChildOf(root->transform()))
                marked = m.dirty = true;
    if (!marked)
        for (LiveMesh& m : sys->meshes)
            m.dirty = true;
    sys->anyDirty = !sys->meshes.empty();
}

bool NavMesh::IsDirty()
{
    NavMeshSystem* sys = System(false);
    return sys && sys->anyDirty;
}

// Builds from the current geometry and neither reads nor writes the cache, whose key does not
// record what changed inside a level. Returns how many meshes were replaced.
int NavMesh::RebuildDirty()
{
    NavMeshSystem* sys = System(false);
    if (!sys) return 0;
    sys->anyDirty = false;
    int built = 0;
    for (LiveMesh& m : sys->meshes)
    {
        if (!m.dirty) continue;
        // Cleared before the build, so a mesh that fails is not tried again each frame but waits
        // for the next MarkDirty.
        m.dirty = false;
        GameObject* root = m.root.Get();
        if (!root) continue; // the level is going; its mesh goes with it
        NavGeometry geometry;
        GatherNavGeometry(root, m.settings, geometry);
        std::vector<unsigned char> data;
        std::string error;
        ++s_buildCount;
        // The new mesh is loaded aside and swapped in only when complete, so a failure leaves the
        // old one working. Id, root and settings stay in the old entry, which keeps the caller's
        // instance valid.
        LiveMesh fresh;
        if (!BuildNavMeshData(geometry, m.settings, data, error))
        {
            Log::Warning("NavMesh for {0}: {1}; the mesh stays as it was", root->name(), error);
            continue;
        }
        if (!LoadDetour(data, root->name(), fresh)) continue;
        m.query = std::move(fresh.query); // the old query goes before the mesh it reads
        m.mesh = std::move(fresh.mesh);
        ++built;
    }
    return built;
}

// The id counter is left alone, so instances still held match nothing afterwards.
void NavMesh::RemoveAllData()
{
    if (NavMeshSystem* sys = System(false)) sys->meshes.clear();
}

int NavMesh::DataCount()
{
    NavMeshSystem* sys = System(false);
    return sys ? static_cast<int>(sys->meshes.size()) : 0;
}

// Meshes already added keep working, since each has its own copy of the data. The next add with a
// key builds again.
void NavMesh::ClearCache()
{
    Cache().clear();
}

int NavMesh::BuildCount()
{
    return s_buildCount;
}

bool NavMesh::SamplePosition(const Vec3& position, NavMeshHit& hit, float maxDistance, int areaMask)
{
    hit = {};
    NavMeshSystem* sys = System(false);
    // The negated test refuses NaN as well as negative distances.
    if (!sys || !(maxDistance >= 0.0f)) return false;
    const dtQueryFilter filter = MakeFilter(areaMask);
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    float best = std::numeric_limits<float>::max();
    for (LiveMesh& m : sys->meshes)
    {
        dtPolyRef ref = 0;
        float nearest[3];
        // Detour reports success with a zero ref when no polygon lies in the box, so both must be
        // checked. Passing &position.x relies on x, y and z lying next to each other.
        if (dtStatusFailed(m.query->findNearestPoly(&position.x, ext, &filter, &ref, nearest)) || !ref)
            continue;
        const Vec3 p(nearest[0], nearest[1], nearest[2]);
        const float d = glm::length(p - position);
        // The search box reaches farther at its corners than maxDistance: with 2, a corner is
        // about 3.46 away. This check turns the box into a sphere. On equal distances the mesh
        // added first wins.
        if (d > maxDistance || d >= best) continue;
        best = d;
        unsigned char area = 0;
        m.mesh->getPolyArea(ref, &area);
        hit = {p, d, area, true};
    }
    return hit.hit;
}

// Snaps both ends to the mesh, finds a corridor of polygons between them, then pulls it tight into
// corners. True means there is a path, which may be partial, so callers that must arrive have to
// check path.status.
bool NavMesh::CalculatePath(const Vec3& source, const Vec3& target, int areaMask, NavMeshPath& path)
{
    path.ClearCorners();
    NavMeshSystem* sys = System(false);
    if (!sys) return false;
    const dtQueryFilter filter = MakeFilter(areaMask);

    // The mesh the start stands on (the nearest when several are added).
    LiveMesh* mesh = nullptr;
    dtPolyRef startRef = 0;
    float start[3];
    float bestStart = std::numeric_limits<float>::max();
    for (LiveMesh& m : sys->meshes)
    {
        dtPolyRef ref = 0;
        float p[3];
        if (dtStatusFailed(m.query->findNearestPoly(&source.x, PATH_EXTENTS, &filter, &ref, p)) || !ref)
            continue;
        const float d = glm::length(Vec3(p[0], p[1], p[2]) - source);
        if (d < bestStart)
        {
            bestStart = d;
            mesh = &m;
            startRef = ref;
            std::memcpy(start, p, sizeof start);
        }
    }
    if (!mesh) return false;
    // The target is looked up only on the mesh chosen for the start, so a path does not cross from
    // one added mesh to another.
    dtPolyRef endRef = 0;
    float end[3];
    if (dtStatusFailed(mesh->query->findNearestPoly(&target.x, PATH_EXTENTS, &filter, &endRef, end)) ||
        !endRef)
        return false;

    dtPolyRef polys[MAX_PATH_POLYS];
    int npolys = 0;
    const dtStatus status =
        mesh->query->findPath(startRef, endRef, start, end, &filter, polys, &npolys, MAX_PATH_POLYS);
    if (dtStatusFailed(status) || npolys == 0) return false;
    // The last test catches any corridor that stops short of the target polygon, such as one cut
    // off at MAX_PATH_POLYS.
    bool partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || dtStatusDetail(status, DT_OUT_OF_NODES) ||
                   polys[npolys - 1] != endRef;
    if (partial)
    {
        // Walk as far as the reachable mesh goes towards the target.
        float closest[3];
        // Without this, end would still lie on a polygon outside the corridor. If the call fails,
        // end stays as it was.
        if (dtStatusSucceed(mesh->query->closestPointOnPoly(polys[npolys - 1], end, closest, nullptr)))
            std::memcpy(end, closest, sizeof end);
    }
    float corners[MAX_CORNERS * 3];
    unsigned char flags[MAX_CORNERS];
    dtPolyRef refs[MAX_CORNERS];
    int ncorners = 0;
    const dtStatus straight = mesh->query->findStraightPath(start, end, polys, npolys, corners, flags, refs,
                                                            &ncorners, MAX_CORNERS, 0);
    if (dtStatusFailed(straight) || ncorners == 0) return false;
    // The corners that fit are still a usable beginning of the route, so this lowers the status
    // instead of failing.
    if (dtStatusDetail(straight, DT_BUFFER_TOO_SMALL)) partial = true;
    path.corners.reserve(static_cast<size_t>(ncorners));
    // Detour packs the corners as x, y, z triples: corner 2 is at indices 6 to 8.
    for (int i = 0; i < ncorners; ++i)
        path.corners.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}
} // namespace Engine
