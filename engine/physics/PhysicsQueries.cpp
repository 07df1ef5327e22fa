// Ray and shape casts and overlap tests against the Bullet world. Each hit is resolved to the
// collider it touched (compound bodies report the part), then filtered by that collider's layer
// and trigger flag, so a body's parts on different layers answer queries separately.
#include "engine/core/GameObject.h"
#include "engine/physics/internal/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
// Two-stage filter shared by rays, sweeps and overlaps. AcceptObject runs from needsCollision,
// before Bullet tests the shapes; Accept runs for each reported hit and has the last word. The
// callbacks don't call Bullet's own needsCollision, so collision groups and masks play no part in
// queries.
struct QueryFilter
{
    LayerMask mask;
    bool triggers;

    // Cheap test per Bullet object; bodies are tested per part later.
    bool AcceptObject(const btCollisionObject* o) const
    {
        const PhysicsEntry* e = PhysicsWorld::Impl::EntryOf(o);
        if (!e) return false;
        // Turning a body away for one part's layer or trigger flag would hide its other parts.
        if (e->kind == PhysicsEntry::Kind::Body) return true;
        if (e->trigger && !triggers) return false;
        return e->colliders[0] && mask.Contains(e->colliders[0]->gameObject()->layer());
    }
    // Finds the collider behind a hit and returns null when the hit must be ignored. The trigger
    // flag is read from the part itself, not from the entry.
    Collider* Accept(const btCollisionObject* o, int index) const
    {
        const PhysicsEntry* e = PhysicsWorld::Impl::EntryOf(o);
        if (!e) return nullptr;
        Collider* c = PhysicsWorld::Impl::ColliderAt(*e, index);
        if (!c || (c->isTrigger() && !triggers) || !mask.Contains(c->gameObject()->layer())) return nullptr;
        return c;
    }
};

RaycastHit MakeHit(Collider* c, const Vec3& point, const Vec3& normal, float distance)
{
    RaycastHit h;
    h.point = point;
    // A zero normal is passed on as it is, because normalizing it would divide by zero.
    h.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : normal;
    h.distance = distance;
    h.collider = c;
    h.rigidbody = NearestBody(*c);
    h.transform = c->transform();
    return h;
}

// Keeps the nearest hit per collider (a body's parts and a mesh's triangles report many).
void AddHit(std::vector<RaycastHit>& hits, const RaycastHit& h)
{
    for (RaycastHit& existing : hits)
        if (existing.collider == h.collider)
        {
            // Distances 5, 3 and 4 for one collider leave a single hit at 3. On a tie the first
            // one reported stays.
            if (h.distance < existing.distance) existing = h;
            return;
        }
    hits.push_back(h);
}

// Sorts before trimming, so the hits cut off are the farthest. Equal distances keep the order in
// which they were found.
void Finish(std::vector<RaycastHit>& hits, int maxHits)
{
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    if (maxHits >= 0 && hits.size() > static_cast<size_t>(maxHits)) hits.resize(static_cast<size_t>(maxHits));
}

// Works in two ways: with all set it gathers the nearest hit of each collider along the whole ray,
// otherwise it keeps one hit and shortens the ray to it. Hit points are computed from the ray, so
// dir must have unit length and length must match the end point given to rayTest.
struct RayCallback final : btCollisionWorld::RayResultCallback
{
    QueryFilter filter;
    Vec3 from, dir;
    float length;
    bool all;
    std::vector<RaycastHit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return filter.AcceptObject(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override
    {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = filter.Accept(r.m_collisionObject, index);
        // The unchanged fraction keeps a rejected hit from blocking the ray, so colliders behind
        // it are still found.
        if (!c) return m_closestHitFraction;
        // Only the rotation is applied: a normal is a direction, and the object's position must
        // not shift it.
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // The fraction runs from 0 at the start to 1 at the end, so 0.25 of a 40 m ray is 10 m.
        const float distance = r.m_hitFraction * length;
        const RaycastHit h = MakeHit(c, from + dir * distance, ToVec(n), distance);
        m_collisionObject = r.m_collisionObject;
        if (all)
        {
            AddHit(hits, h);
            return m_closestHitFraction;
        }
        if (hits.empty() || h.distance < hits[0].distance) hits = {h};
        // Bullet measures later candidates against this fraction and can skip whatever lies beyond
        // the hit.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Collects every hit of a sweep; the caller sorts and trims.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback
{
    QueryFilter filter;
    float length;
    std::vector<RaycastHit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return filter.AcceptObject(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override
    {
        const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = filter.Accept(r.m_hitCollisionObject, index);
        if (!c) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        AddHit(hits, MakeHit(c, ToVec(r.m_hitPointLocal), ToVec(n), r.m_hitFraction * length));
        // The sweep is not shortened, even for a single cast. The nearest hit may be a collider
        // overlapped at the start, which SphereSweep removes afterwards, and the hit behind it
        // must still be there.
        return m_closestHitFraction;
    }
};

// Gathers each collider once, although Bullet calls back for every contact point. probe must be
// set before the test, as it tells which side of a pair is the query shape.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback
{
    QueryFilter filter;
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return filter.AcceptObject(static_cast<btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override
    {
        // A positive distance is a gap between the surfaces; zero or less means they touch or
        // overlap.
        if (cp.getDistance() > 0.0f) return 0;
        // The probe may be on either side of the pair. The object and the index must both come
        // from the other side, or the wrong part would be looked up.
        const bool probeFirst = w0->getCollisionObject() == probe;
        Collider* c = filter.Accept(probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(),
                                    probeFirst ? index1 : index0);
        if (c && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

// Colliders that `shape` at `pose` overlaps, in the order Bullet reports them.
std::vector<Collider*> Overlapping(btCollisionWorld& world, btCollisionShape& shape, const btTransform& pose,
                                   const QueryFilter& filter)
{
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    OverlapCallback cb;
    cb.filter = filter;
    cb.probe = &probe;
    world.contactTest(&probe, cb);
    // found is a member of a local, so without the move it would be copied.
    return std::move(cb.found);
}

bool ValidDirection(const Vec3& direction, Vec3& unit)
{
    // The negated comparison also refuses a NaN length. (0, 0, 2) gives the unit vector (0, 0, 1);
    // a zero or infinite vector has no usable direction, and unit is then left unset.
    const float len = glm::length(direction);
    if (!(len > 1e-8f) || !std::isfinite(len)) return false;
    unit = direction / len;
    return true;
}

float ClampDistance(float d)
{
    // Negated so that NaN becomes 0 along with negative values. -5 gives 0 and 20000 gives 10000.
    if (!(d >= 0.0f)) return 0.0f;
    return std::min(d, Physics::MAX_QUERY_DISTANCE);
}
} // namespace

void PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                           QueryTriggers triggers, int maxHits, std::vector<RaycastHit>& out)
{
    out.clear();
    Vec3 dir;
    const float length = ClampDistance(maxDistance);
    // out is already cleared, so refused input gives an empty result and not the hits of an
    // earlier call.
    if (!ValidDirection(direction, dir) || length <= 0.0f) return;
    m_impl->Sync();
    RayCallback cb;
    cb.filter = {mask, triggers == QueryTriggers::Collide};
    cb.from = origin;
    cb.dir = dir;
    cb.length = length;
    cb.all = maxHits != 1;
    m_impl->world->rayTest(ToBt(origin), ToBt(origin + dir * length), cb);
    out = std::move(cb.hits);
    Finish(out, maxHits);
}

void PhysicsWorld::SphereSweep(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                               float maxDistance, LayerMask mask, QueryTriggers triggers, int maxHits,
                               std::vector<RaycastHit>& out)
{
    out.clear();
    Vec3 dir;
    const float length = ClampDistance(maxDistance);
    if (!ValidDirection(direction, dir) || length <= 0.0f || !(radius > 0.0f)) return;
    m_impl->Sync();
    // A sphere, or a capsule whose axis (its local Y) runs from point1 to point2.
    const Vec3 axis = point2 - point1;
    const float between = glm::length(axis);
    std::unique_ptr<btConvexShape> shape;
    Quat rot(1, 0, 0, 0);
    // Closer ends count as one point; dividing by a length near zero would give no reliable axis
    // for the rotation.
    if (between > 1e-5f)
    {
        // Bullet takes the height between the end spheres' centres, not the full length: ends 2
        // apart with radius 0.5 make a capsule 3 long.
        shape = std::make_unique<btCapsuleShape>(radius, between);
        rot = glm::rotation(Vec3(0, 1, 0), axis / between);
    }
    else
        shape = std::make_unique<btSphereShape>(radius);
    // The shapes are centred on their own origin, so the sweep starts at the midpoint: ends at y =
    // 1 and y = 3 place it at y = 2.
    const Vec3 start = (point1 + point2) * 0.5f;
    const QueryFilter filter{mask, triggers == QueryTriggers::Collide};
    SweepCallback cb;
    cb.filter = filter;
    cb.length = length;
    // The same rotation at both ends makes the shape slide without turning.
    m_impl->world->convexSweepTest(shape.get(), ToBt(start, rot), ToBt(start + dir * length, rot), cb);
    out = std::move(cb.hits);
    // Colliders the shape already overlaps where it starts: a single cast skips them; the all-hits
    // form lists them at distance 0 with the normal against the sweep (Bullet finds some of
    // them, at odd points, and misses others).
    const std::vector<Collider*> atStart = Overlapping(*m_impl->world, *shape, ToBt(start, rot), filter);
    // Hits are removed by collider, so the all-hits form can't list one twice when the start
    // overlaps are added below.
    out.erase(
        std::remove_if(out.begin(), out.end(),
                       [&](const RaycastHit& h)
                       { return std::find(atStart.begin(), atStart.end(), h.collider) != atStart.end(); }),
        out.end());
    if (maxHits != 1)
        for (Collider* c : atStart)
            out.push_back(MakeHit(c, Vec3(0.0f), -dir, 0.0f));
    // The start overlaps were appended last; this sort brings them to the front before the list is
    // cut to maxHits.
    Finish(out, maxHits);
}

void PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask, QueryTriggers triggers,
                                 std::vector<Collider*>& out)
{
    out.clear();
    if (!(radius > 0.0f)) return;
    m_impl->Sync();
    btSphereShape shape(radius);
    out = Overlapping(*m_impl->world, shape, ToBt(center, Quat(1, 0, 0, 0)),
                      {mask, triggers == QueryTriggers::Collide});
}

void PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation,
                              LayerMask mask, QueryTriggers triggers, std::vector<Collider*>& out)
{
    out.clear();
    if (!(halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f)) return;
    m_impl->Sync();
    btBoxShape shape(ToBt(halfExtents));
    // The margin is at most 0.04 and shrinks with thin boxes to a fifth of the smallest half
    // extent: 0.05 gives 0.01, while 0.2 and above give 0.04.
    shape.setMargin(std::min(0.04f, 0.2f * std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z))));
    out = Overlapping(*m_impl->world, shape, ToBt(center, orientation),
                      {mask, triggers == QueryTriggers::Collide});
}
} // namespace Engine
