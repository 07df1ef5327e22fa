/*
 * Forwards static calls to the physics world, or to LayerCollisionMatrix for layer pairs. When
 * there is no world, queries report no hits instead of failing. Single casts ask the world for one
 * hit and copy it out through First, while the list forms pass on the caller's limit. Sphere and
 * capsule casts share one sweep and differ only in the end points they give it.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/LayerCollisionMatrix.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine
{
namespace
{
// Relies on the world returning hits sorted nearest first. On a miss, hit keeps whatever the
// caller had in it, so the return value must be checked before using it.
bool First(std::vector<RaycastHit>& hits, RaycastHit& hit)
{
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}
} // namespace

Vec3 Physics::gravity()
{
    PhysicsWorld* w = PhysicsWorld::Find();
    // Without a world the answer is ordinary earth gravity along negative Y.
    return w ? w->gravity() : Vec3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(const Vec3& g)
{
    // If Get returns null the value is dropped, since nothing here keeps it for later.
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->SetGravity(g);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    LayerCollisionMatrix::SetIgnore(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB)
{
    // A layer outside 0-31 counts as colliding, so the answer for it is false.
    return !LayerCollisionMatrix::Collides(layerA, layerB);
}

void Physics::SyncTransforms()
{
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->SyncTransforms();
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                      LayerMask mask, QueryTriggers triggers)
{
    PhysicsWorld* w = PhysicsWorld::Find();
    if (!w) return false;
    std::vector<RaycastHit> hits;
    // The limit of 1 is also a mode: the world then shortens the ray at each accepted hit instead
    // of gathering every collider along it.
    w->Raycast(origin, direction, maxDistance, mask, triggers, 1, hits);
    return First(hits, hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            LayerMask mask, QueryTriggers triggers, int maxHits)
{
    std::vector<RaycastHit> hits;
    // A negative maxHits lifts the limit and 0 gives an empty list; this holds for the sweeps too.
    if (PhysicsWorld* w = PhysicsWorld::Find())
        w->Raycast(origin, direction, maxDistance, mask, triggers, maxHits, hits);
    return hits;
}

bool Physics::SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                         float maxDistance, LayerMask mask, QueryTriggers triggers)
{
    PhysicsWorld* w = PhysicsWorld::Find();
    if (!w) return false;
    std::vector<RaycastHit> hits;
    // Equal end points give an axis of zero length, which the sweep treats as a sphere.
    w->SphereSweep(origin, origin, radius, direction, maxDistance, mask, triggers, 1, hits);
    return First(hits, hit);
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                               float maxDistance, LayerMask mask, QueryTriggers triggers,
                                               int maxHits)
{
    std::vector<RaycastHit> hits;
    if (PhysicsWorld* w = PhysicsWorld::Find())
        w->SphereSweep(origin, origin, radius, direction, maxDistance, mask, triggers, maxHits, hits);
    return hits;
}

bool Physics::CapsuleCast(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                          RaycastHit& hit, float maxDistance, LayerMask mask, QueryTriggers triggers)
{
    PhysicsWorld* w = PhysicsWorld::Find();
    if (!w) return false;
    std::vector<RaycastHit> hits;
    w->SphereSweep(point1, point2, radius, direction, maxDistance, mask, triggers, 1, hits);
    return First(hits, hit);
}

std::vector<RaycastHit> Physics::CapsuleCastAll(const Vec3& point1, const Vec3& point2, float radius,
                                                const Vec3& direction, float maxDistance, LayerMask mask,
                                                QueryTriggers triggers, int maxHits)
{
    std::vector<RaycastHit> hits;
    // Colliders overlapped at the start count towards maxHits and sort at distance 0, so many of
    // them can crowd out hits farther along the sweep.
    if (PhysicsWorld* w = PhysicsWorld::Find())
        w->SphereSweep(point1, point2, radius, direction, maxDistance, mask, triggers, maxHits, hits);
    return hits;
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                              QueryTriggers triggers)
{
    std::vector<Collider*> out;
    // Each collider is listed once, in no order of distance. A radius of zero or less finds
    // nothing.
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->OverlapSphere(center, radius, mask, triggers, out);
    return out;
}

std::vector<Collider*> Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                           const Quat& orientation, LayerMask mask, QueryTriggers triggers)
{
    std::vector<Collider*> out;
    // Half extents reach from the centre to the faces, so (1, 1, 1) tests a box 2 wide on each
    // axis. If one of them is zero or less, nothing is found.
    if (PhysicsWorld* w = PhysicsWorld::Find())
        w->OverlapBox(center, halfExtents, orientation, mask, triggers, out);
    return out;
}
} // namespace Engine
