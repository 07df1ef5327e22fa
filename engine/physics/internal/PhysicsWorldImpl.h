// Internals of PhysicsWorld, shared by its .cpp files: the Bullet objects, one entry per Bullet
// collision object, and the contact records. Not for use outside engine/physics.
//
// Entries:
//   Body    - a Rigidbody: a btRigidBody whose compound shape holds the solid colliders of the body.
//   Static  - a solid collider with no Rigidbody above it.
//   Trigger - a trigger collider: its own collision object, following its body if it has one.
// Raw Collider / Rigidbody pointers in here are safe: OnComponentDestroyed removes them before
// the component is freed.
#pragma once

#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Ref.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Engine
{
inline btVector3 ToBt(const Vec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 ToVec(const btVector3& v)
{
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat ToQuat(const btQuaternion& q)
{
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Vec3& p, const Quat& q)
{
    return btTransform(ToBt(q), ToBt(p));
}

struct PhysicsEntry
{
    enum class Kind
    {
        Body,
        Static,
        Trigger
    };
    Kind kind = Kind::Static;
    Rigidbody* body = nullptr;        // Body: the body; Trigger: the body it follows (nullptr: static)
    std::vector<Collider*> colliders; // Body: compound child i (nullptr once destroyed); else one
    std::unique_ptr<btCollisionObject> object; // a btRigidBody for Body
    std::unique_ptr<btCollisionShape> shape;
    std::vector<std::unique_ptr<btCollisionShape>> parts; // compound children
    std::vector<std::unique_ptr<btTriangleMesh>> meshes;  // triangle data the shapes point into
    size_t index = 0;                                     // position in PhysicsWorld::Impl::entries
    uint32_t layers = 1; // layer bits of the colliders, as the broadphase last filtered them
    bool trigger = false;
    bool dynamic = false; // a non-kinematic body
    bool inWorld = false;
    bool rebuild = false;      // Body: rebuild shape and mass before the next step
    Vec3 centerOfMass{0.0f};   // Body: [object's unscaled local frame]
    Vec3 velocityBefore{0.0f}; // Body: going into the last step, for the impact speed of new contacts
    Vec3 scale{1.0f};          // the world scale the shape was built for
    std::vector<Vec3> partScales;

    btRigidBody* rigid() const { return static_cast<btRigidBody*>(object.get()); }
};

struct ContactRecord
{
    Collider* a = nullptr; // the lower instance id
    Collider* b = nullptr;
    bool trigger = false;
    bool fresh = true;                // enter not yet delivered
    uint64_t stamp = 0;               // last step the pair touched
    std::vector<ContactPoint> points; // from a's side: normals point from b towards a
    Vec3 relativeVelocity{0.0f};      // b's velocity minus a's
};

class PhysicsFilter;

struct PhysicsWorld::Impl
{
    Impl();
    ~Impl();

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<PhysicsFilter> filter;
    Vec3 gravity{0.0f, -9.81f, 0.0f};

    // In creation order, so that Bullet sees the same sequence every run.
    std::vector<std::unique_ptr<PhysicsEntry>> entries;
    std::unordered_map<const Rigidbody*, PhysicsEntry*> bodyEntry;
    std::unordered_map<const Collider*, PhysicsEntry*> colliderEntry;
    // Waiting for ProcessDirty; handles, so that components destroyed meanwhile simply drop out.
    std::vector<Ref<Collider>> dirtyColliders;
    std::vector<Ref<Rigidbody>> dirtyBodies;
    std::vector<SpringJoint*> joints;
    uint32_t matrixVersion = 0;

    std::unordered_map<uint64_t, ContactRecord> contacts;
    uint64_t stamp = 0;

    // ---- structure (PhysicsWorld.cpp) ----
    void Sync();
    void SyncTransforms();
    void ProcessDirty();
    void RebuildBody(PhysicsEntry& e);
    void RemoveEntry(PhysicsEntry* e);
    void AddToWorld(PhysicsEntry& e);
    void RemoveFromWorld(PhysicsEntry& e);
    void AddEntry(std::unique_ptr<PhysicsEntry> e);
    // Wakes the bodies resting on `o`, which is about to move or go.
    void WakeTouching(const btCollisionObject* o);
    PhysicsEntry* CreateLooseEntry(Collider* c, Rigidbody* follow);
    void PlaceLoose(PhysicsEntry& e);
    void DropCollider(Collider* c);
    void DropBody(Rigidbody* rb);
    bool ShouldPair(const PhysicsEntry& a, const PhysicsEntry& b) const;

    // ---- contacts (PhysicsContacts.cpp) ----
    void CollectContacts();
    void DeliverContacts();
    // A collider is going away: its pairs end now, with exits to the other side.
    void EndContactsOf(Collider* c);

    // Layer bits of the entry's colliders as they are now (a body's own layer when it has none).
    static uint32_t CurrentLayers(const PhysicsEntry& e);

    static PhysicsEntry* EntryOf(const btCollisionObject* o)
    {
        return o ? static_cast<PhysicsEntry*>(o->getUserPointer()) : nullptr;
    }
    static Collider* ColliderAt(const PhysicsEntry& e, int index)
    {
        if (e.kind != PhysicsEntry::Kind::Body) return e.colliders.empty() ? nullptr : e.colliders[0];
        if (index >= 0 && static_cast<size_t>(index) < e.colliders.size())
            return e.colliders[static_cast<size_t>(index)];
        return e.colliders.size() == 1 ? e.colliders[0] : nullptr;
    }
};

// Builds the Bullet volume of a collider at `scale` (PhysicsShapes.cpp). `convex` forces a convex
// shape (meshes on bodies). Returns nullptr, after logging, when the collider has no usable volume.
std::unique_ptr<btCollisionShape> BuildColliderShape(const Collider& c, const Vec3& scale, bool convex,
                                                     std::unique_ptr<btTriangleMesh>& meshOut);
// Volume of a built shape [m^3], for splitting a body's mass between its parts.
float ShapeVolume(const btCollisionShape& shape);
// World pose of a collider's volume (its centre offset applied, scale removed).
void ColliderWorldPose(const Collider& c, Vec3& position, Quat& rotation);
// The nearest enabled Rigidbody on the collider's object or above it.
Rigidbody* NearestBody(const Collider& c);
} // namespace Engine
