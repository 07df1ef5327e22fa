// The physics of one world: a Bullet dynamics world behind the Rigidbody and Collider components.
// Made by the first Rigidbody or Collider (World::GetOrCreateSystem). Each fixed step, after every
// behaviour's OnPhysicsStep: structural changes and moved transforms are applied, Bullet steps once,
// poses are copied back, drag is applied, and trigger and collision callbacks are delivered.
#pragma once

#include "engine/core/World.h"
#include "engine/physics/Physics.h"

#include <memory>
#include <vector>

namespace Engine
{
class Collider;
class Rigidbody;
class SpringJoint;

class PhysicsWorld final : public WorldSystem
{
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current world's physics, made on first use; nullptr without a world.
    static PhysicsWorld* Get();
    // The current world's physics if it exists (queries don't make one).
    static PhysicsWorld* Find();

    void OnPhysicsStep(float fixedDelta) override;
    void OnComponentDestroyed(Component* component) override;

    Vec3 gravity() const;
    void SetGravity(const Vec3& g);

    // Applies pending adds, removals and rebuilds (queries and the step call it).
    void SyncStructure();
    // Moves bodies and colliders whose transforms game code wrote.
    void SyncTransforms();

    // Bodies simulated / awake (benchmarks, tests).
    int BodyCount() const;
    int AwakeBodyCount() const;

    // ---- for the components ----
    void MarkColliderChanged(Collider* c);
    void MarkBodyChanged(Rigidbody* rb);
    void AddJoint(SpringJoint* joint);
    void RemoveJoint(SpringJoint* joint);

    // ---- queries (see Physics.h) ----
    void Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                 QueryTriggers triggers, int maxHits, std::vector<RaycastHit>& out);
    void SphereSweep(const Vec3& point1, const Vec3& point2, float radius, const Vec3& direction,
                     float maxDistance, LayerMask mask, QueryTriggers triggers, int maxHits,
                     std::vector<RaycastHit>& out);
    void OverlapSphere(const Vec3& center, float radius, LayerMask mask, QueryTriggers triggers,
                       std::vector<Collider*>& out);
    void OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& orientation, LayerMask mask,
                    QueryTriggers triggers, std::vector<Collider*>& out);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
} // namespace Engine
