// Scene queries and global physics settings of the current world: ray, sphere and capsule casts,
// overlap tests, gravity and the layer collision matrix. Queries see the bodies as of the last
// physics step (plus colliders added or changed since); they skip triggers unless asked, and use
// the default mask (every layer but Ignore Raycast) unless given one.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"

#include <vector>

namespace Engine
{
class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggers
{
    Ignore,
    Collide
};

// The pointers are valid for the current call only.
struct RaycastHit
{
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f; // [m] along the ray or sweep
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr; // the collider's
};

class Physics
{
public:
    static constexpr float MAX_QUERY_DISTANCE = 10000.0f; // [m]; "infinite" distances are clamped to this
    static constexpr int DEFAULT_MAX_HITS = 200;

    static Vec3 gravity();
    static void SetGravity(const Vec3& g);

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Moves bodies and colliders to poses that game code wrote since the last step.
    static void SyncTransforms();

    // ---- rays ----
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                        float maxDistance = MAX_QUERY_DISTANCE, LayerMask mask = Layers::DefaultQueryMask(),
                        QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider along the ray, nearest first, at most maxHits.
    static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                              float maxDistance = MAX_QUERY_DISTANCE,
                                              LayerMask mask = Layers::DefaultQueryMask(),
                                              QueryTriggers triggers = QueryTriggers::Ignore,
                                              int maxHits = DEFAULT_MAX_HITS);

    // ---- sweeps (the shape starts at origin / point1-point2 and moves along direction) ----
    // Colliders the shape overlaps where it starts are skipped by the single casts; the *All forms
    // list them first, at distance 0, with a zero point and the normal against the direction.
    static bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                           float maxDistance = MAX_QUERY_DISTANCE,
                           LayerMask mask = Layers::DefaultQueryMask(),
                           QueryTriggers triggers = QueryTriggers::Ignore);
    static std::vector<RaycastHit> SphereCastAll(const Vec3& origin, float radius, const Vec3& direction,
                                                 float maxDistance = MAX_QUERY_DISTANCE,
                                                 LayerMask mask = Layers::DefaultQueryMask(),
                                                 QueryTriggers triggers = QueryTriggers::Ignore,
                                                 int maxHits = DEFAULT_MAX_HITS);
    // point1 and point2 are the centres of the capsule's two end spheres.
    static bool CapsuleCast(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                            RaycastHit& hit, float maxDistance = MAX_QUERY_DISTANCE,
                            LayerMask mask = Layers::DefaultQueryMask(),
                            QueryTriggers triggers = QueryTriggers::Ignore);
    static std::vector<RaycastHit>
    CapsuleCastAll(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                   float maxDistance = MAX_QUERY_DISTANCE, LayerMask mask = Layers::DefaultQueryMask(),
                   QueryTriggers triggers = QueryTriggers::Ignore, int maxHits = DEFAULT_MAX_HITS);

    // ---- overlaps ----
    static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius,
                                                LayerMask mask = Layers::DefaultQueryMask(),
                                                QueryTriggers triggers = QueryTriggers::Ignore);
    static std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                             const Quat& orientation = Quat(1, 0, 0, 0),
                                             LayerMask mask = Layers::DefaultQueryMask(),
                                             QueryTriggers triggers = QueryTriggers::Ignore);
};
} // namespace Engine
