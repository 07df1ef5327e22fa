// The physics step and the bookkeeping between components and Bullet objects: which collider lives
// in which collision object, rebuilding bodies when their colliders or settings change, teleporting
// what game code moved, and copying simulated poses back.
//
// Sections:
//   helpers and Impl set-up: layer lookup, pair filtering, construction and teardown
//   adding and removing Bullet objects: entries, loose colliders, RebuildBody
//   pending changes: ProcessDirty, Sync, SyncTransforms (teleports and poses back)
//   PhysicsWorld: the public face (gravity, marks, joints, component teardown, OnPhysicsStep)
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/LayerCollisionMatrix.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SpringJoint.h"
#include "engine/physics/internal/PhysicsWorldImpl.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
constexpr float FRICTION = 0.6f;
constexpr float ROLLING_FRICTION = 0.02f;       // lets spheres and capsules come to rest
constexpr float LINEAR_SLEEP_THRESHOLD = 0.3f;  // [m/s]
constexpr float ANGULAR_SLEEP_THRESHOLD = 0.3f; // [rad/s]
constexpr float DEFAULT_BODY_RADIUS = 0.5f;     // [m] inertia of a body without solid colliders

template <class T> void EraseValue(std::vector<T>& v, const T& value)
{
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

bool SameScale(const Vec3& a, const Vec3& b)
{
    return glm::all(glm::lessThan(glm::abs(a - b), Vec3(1e-5f)));
}
} // namespace

// Decides in the broadphase which pairs of collision objects may touch at all.
class PhysicsFilter final : public btOverlapFilterCallback
{
public:
    explicit PhysicsFilter(const PhysicsWorld::Impl& impl) : m_impl(impl) {}
    // An object that yields no entry pairs with nothing.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        const PhysicsEntry* a =
            PhysicsWorld::Impl::EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        const PhysicsEntry* b =
            PhysicsWorld::Impl::EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        return a && b && m_impl.ShouldPair(*a, *b);
    }

private:
    const PhysicsWorld::Impl& m_impl;
};

// Builds a mask with one bit per layer, so colliders on layers 3 and 5 give 8 + 32 = 40. Slots
// emptied by DropCollider are skipped, and a body left without colliders falls back to its own
// object's layer.
uint32_t PhysicsWorld::Impl::CurrentLayers(const PhysicsEntry& e)
{
    uint32_t bits = 0;
    for (const Collider* c : e.colliders)
        if (c) bits |= 1u << c->gameObject()->layer();
    if (bits == 0 && e.body) bits = 1u << e.body->gameObject()->layer();
    return bits;
}

namespace
{
// Bullet asks this for each part of a compound body against the other side: the parts' own
// layers decide (the broadphase only saw the union of a body's layers).
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b)
{
    // RebuildBody and CreateLooseEntry store the collider in the shape, and DropCollider clears it
    // for body parts, so a destroyed collider is not read here.
    const auto* ca = static_cast<const Collider*>(a->getUserPointer());
    const auto* cb = static_cast<const Collider*>(b->getUserPointer());
    if (!ca || !cb) return true; // query probes, and wholes whose parts are asked separately
    return LayerCollisionMatrix::Collides(ca->gameObject()->layer(), cb->gameObject()->layer());
}
} // namespace

PhysicsWorld::Impl::Impl()
{
    // These hooks are Bullet globals shared by all worlds in the process, which is why the
    // callback works from the two shapes and the static layer matrix alone.
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      config.get());
    world->setGravity(ToBt(gravity));
    // Static objects are refreshed by hand when they move (updateSingleAabb).
    world->setForceUpdateAllAabbs(false);
    // Bullet keeps a plain pointer to the filter, and the filter a reference to this object, so
    // neither may go away while the world still creates pairs.
    filter = std::make_unique<PhysicsFilter>(*this);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    matrixVersion = LayerCollisionMatrix::Version();
}

// Objects leave the world before their entries are destroyed, because Bullet holds plain pointers
// to them. Clearing m_native keeps a Rigidbody that outlives the world from pointing at a deleted
// body.
PhysicsWorld::Impl::~Impl()
{
    for (auto& e : entries)
    {
        if (e->inWorld) RemoveFromWorld(*e);
        if (e->kind == PhysicsEntry::Kind::Body && e->body) e->body->m_native = nullptr;
    }
    entries.clear();
}

bool PhysicsWorld::Impl::ShouldPair(const PhysicsEntry& a, const PhysicsEntry& b) const
{
    // This also covers a trigger that follows a body, since its entry names that body: it does not
    // report the body's own colliders.
    if (a.body && a.body == b.body) return false;                 // parts of one body never touch each other
    if (a.colliders.empty() || b.colliders.empty()) return false; // a body with no solid collider
    if (!LayerCollisionMatrix::AnyCollide(a.layers, b.layers))
        return false; // parts are refined in ChildPairAllowed
    // Triggers need a body (kinematic counts) on one side; solid contacts need a moving body.
    if (a.trigger || b.trigger) return a.body || b.body;
    // Kinematic against kinematic or static is rejected here, as no solver response could move
    // either side.
    return a.dynamic || b.dynamic;
}

// ---- adding and removing Bullet objects ----
void PhysicsWorld::Impl::AddToWorld(PhysicsEntry& e)
{
    // Does nothing for an entry already in the world, or for a collider without volume, which has
    // no object.
    if (e.inWorld || !e.object) return;
    e.object->setUserPointer(&e);
    // The entry pointer has to be set by now, because adding the object creates its broadphase
    // proxy and may ask PhysicsFilter about pairs at once. The wide group and mask for loose
    // objects do not matter: with a filter callback set, Bullet asks that instead.
    if (e.kind == PhysicsEntry::Kind::Body)
        world->addRigidBody(e.rigid());
    else
        world->addCollisionObject(e.object.get(), btBroadphaseProxy::DefaultFilter,
                                  btBroadphaseProxy::AllFilter);
    e.inWorld = true;
}

// Wakes whatever has contact points with this object. A sleeping body is not simulated, so without
// this it would stay hanging in the air when its support moves or disappears.
void PhysicsWorld::Impl::WakeTouching(const btCollisionObject* o)
{
    const int count = dispatcher->getNumManifolds();
    for (int i = 0; i < count; ++i)
    {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // A manifold can exist while just the bounding boxes overlap; without contact points
        // nothing is resting here.
        if (m->getNumContacts() == 0) continue;
        const btCollisionObject* other = m->getBody0() == o   ? m->getBody1()
                                         : m->getBody1() == o ? m->getBody0()
                                                              : nullptr;
        if (other)
            const_cast<btCollisionObject*>(other)->activate(
                false); // static and kinematic ones stay as they are
    }
}

// Keeps the rule that entries[e->index] is e, which RemoveEntry needs to find its slot without a
// search. Entries live on the heap, so pointers to them survive growth of the vector.
void PhysicsWorld::Impl::AddEntry(std::unique_ptr<PhysicsEntry> e)
{
    e->index = entries.size();
    entries.push_back(std::move(e));
}

void PhysicsWorld::Impl::RemoveFromWorld(PhysicsEntry& e)
{
    if (!e.inWorld) return;
    // Has to run before the removal, which discards the contact manifolds that WakeTouching reads.
    if (!e.trigger) WakeTouching(e.object.get()); // nothing rests on a trigger
    if (e.kind == PhysicsEntry::Kind::Body)
        world->removeRigidBody(e.rigid());
    else
        world->removeCollisionObject(e.object.get());
    e.inWorld = false;
}

// Takes the entry out of Bullet and the lookup maps, then destroys it. The pointer is dead
// afterwards, so callers that still need the colliders copy the list first.
void PhysicsWorld::Impl::RemoveEntry(PhysicsEntry* e)
{
    RemoveFromWorld(*e);
    for (Collider* c : e->colliders)
        if (c)
        {
            auto it = colliderEntry.find(c);
            // The map is cleared only where it still names this entry, so a collider already taken
            // over by another entry keeps its new link.
            if (it != colliderEntry.end() && it->second == e) colliderEntry.erase(it);
        }
    if (e->kind == PhysicsEntry::Kind::Body && e->body)
    {
        Rigidbody* rb = e->body;
        // The velocities are saved in the component, so a body that is disabled and enabled again
        // goes on with the motion it had.
        if (rb->m_native)
        {
            rb->m_velocity = ToVec(rb->m_native->getLinearVelocity());
            rb->m_angularVelocity = ToVec(rb->m_native->getAngularVelocity());
        }
        rb->m_native = nullptr;
        bodyEntry.erase(rb);
    }
    // Swap with the last entry: the order stays the same from run to run.
    const size_t index = e->index;
    if (index < entries.size() && entries[index].get() == e)
    {
        // Removing A from A, B, C leaves C, B, and C must then take index 0. Overwriting the slot
        // is also what deletes the old entry.
        if (index + 1 != entries.size())
        {
            entries[index] = std::move(entries.back());
            entries[index]->index = index;
        }
        entries.pop_back();
    }
}

// Builds the entry for a collider that is not part of a body: solid static geometry, or a trigger,
// which may follow a body. ProcessDirty passes no body for solid colliders, and has removed the
// collider's earlier entry by then.
PhysicsEntry* PhysicsWorld::Impl::CreateLooseEntry(Collider* c, Rigidbody* follow)
{
    auto e = std::make_unique<PhysicsEntry>();
    e->kind = c->isTrigger() ? PhysicsEntry::Kind::Trigger : PhysicsEntry::Kind::Static;
    e->body = c->isTrigger() ? follow : nullptr;
    e->trigger = c->isTrigger();
    e->colliders = {c};
    e->scale = c->transform()->lossyScale();
    std::unique_ptr<btTriangleMesh> mesh;
    // Passing false for convex lets static geometry keep its concave triangles, unless the
    // collider itself asks for a hull.
    e->shape = BuildColliderShape(*c, e->scale, false, mesh);
    if (mesh) e->meshes.push_back(std::move(mesh));
    // The raw pointer stays valid after the move, since only ownership passes to the vector.
    PhysicsEntry* raw = e.get();
    colliderEntry[c] = raw;
    AddEntry(std::move(e));
    if (!raw->shape) return raw; // no volume: remembered, never simulated
    raw->object = std::make_unique<btCollisionObject>();
    raw->object->setCollisionShape(raw->shape.get());
    raw->object->setFriction(FRICTION);
    int flags = raw->object->getCollisionFlags();
    if (raw->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (raw->body)
    {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        raw->object->setActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // Solid static geometry sleeps like Bullet's own statics (sleeping bodies on it cost
        // nothing); triggers stay awake so that stay / exit keep being checked.
        raw->object->setActivationState(raw->trigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }
    raw->object->setCollisionFlags(flags);
    raw->layers = CurrentLayers(*raw);
    raw->shape->setUserPointer(c);
    // The object is placed first so that its proxy starts at the right spot; outside the world
    // PlaceLoose neither wakes anything nor updates bounds.
    PlaceLoose(*raw);
    AddToWorld(*raw);
    return raw;
}

void PhysicsWorld::Impl::PlaceLoose(PhysicsEntry& e)
{
    if (!e.object) return;
    Vec3 p;
    Quat q;
    ColliderWorldPose(*e.colliders[0], p, q);
    // Bodies resting on the old spot are woken before the move, while the contacts still describe
    // it.
    if (e.inWorld && !e.trigger) WakeTouching(e.object.get());
    e.object->setWorldTransform(ToBt(p, q));
    // Setting both transforms alike keeps Bullet from seeing a jump between them as motion.
    e.object->setInterpolationWorldTransform(e.object->getWorldTransform());
    // A sleeping static object gets no bounds update during the step, so without this call the
    // broadphase would keep it at its old place.
    if (e.inWorld) world->updateSingleAabb(e.object.get());
}

// Recreates shape, mass data and settings from the components as they are now. The btRigidBody
// itself is made once and reused, while its compound and parts are new each time.
void PhysicsWorld::Impl::RebuildBody(PhysicsEntry& e)
{
    e.rebuild = false;
    Rigidbody* rb = e.body;
    Transform* bt = rb->transform();

    // Keep the motion across the rebuild.
    if (rb->m_native)
    {
        rb->m_velocity = ToVec(rb->m_native->getLinearVelocity());
        rb->m_angularVelocity = ToVec(rb->m_native->getAngularVelocity());
    }
    // The body must be out of the world while its shape is swapped, because Bullet caches
    // collision data per pair that refers to the old shapes.
    RemoveFromWorld(e);
    for (Collider* c : e.colliders)
        if (c)
        {
            auto it = colliderEntry.find(c);
            if (it != colliderEntry.end() && it->second == &e) colliderEntry.erase(it);
        }

    // The body's solid colliders: enabled, not triggers, with no nearer body.
    std::vector<Collider*> parts;
    for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>(false))
        if (c->isActiveAndEnabled() && !c->isTrigger() && NearestBody(*c) == rb) parts.push_back(c);

    // The old shapes move into locals and stay alive, since the btRigidBody still points at them
    // until the new shape is set.
    auto oldShape = std::move(e.shape);
    auto oldParts = std::move(e.parts);
    auto oldMeshes = std::move(e.meshes);
    e.colliders.clear();
    e.partScales.clear();
    e.dynamic = !rb->isKinematic();
    e.scale = bt->lossyScale();

    const Vec3 pivot = bt->position();
    const Quat pivotRot = bt->rotation();
    const Quat invRot = glm::inverse(pivotRot);

    struct Part
    {
        Vec3 pos; // relative to the pivot, unscaled frame
        Quat rot;
        float volume;
    };
    std::vector<Part> placed;
    for (Collider* c : parts)
    {
        std::unique_ptr<btTriangleMesh> mesh;
        const Vec3 scale = c->transform()->lossyScale();
        if (c->shape() == ColliderShape::Mesh && !static_cast<MeshCollider*>(c)->convex() &&
            !rb->isKinematic())
            Log::Warning("MeshCollider on {0}: a moving body uses the mesh's convex hull", c->name());
        auto shape = BuildColliderShape(*c, scale, true, mesh);
        if (!shape) continue;
        Vec3 p;
        Quat q;
        ColliderWorldPose(*c, p, q);
        // Positions are taken back into the body's rotation frame but not its scale, which is
        // already in the shapes. With an unrotated body at (5, 0, 0), a collider centre at (5, 1,
        // 0) becomes (0, 1, 0).
        placed.push_back({invRot * (p - pivot), invRot * q, ShapeVolume(*shape)});
        // These three lists, placed and the compound's children share one index, on which
        // SyncTransforms and DropCollider rely. A collider without a shape is skipped before
        // anything is pushed, so it leaves no gap.
        e.parts.push_back(std::move(shape));
        e.colliders.push_back(c);
        e.partScales.push_back(scale);
        colliderEntry[c] = &e;
    }

    for (size_t i = 0; i < e.parts.size(); ++i)
        e.parts[i]->setUserPointer(e.colliders[i]);
    e.layers = CurrentLayers(e);

    // Mass split by volume; centre of mass and a diagonal inertia about it.
    float totalVolume = 0.0f;
    // The centre is the volume-weighted mean: volumes 1 and 3 at x = 0 and x = 4 give 12 / 4 = 3.
    Vec3 com(0.0f);
    for (const Part& p : placed)
    {
        totalVolume += p.volume;
        com += p.pos * p.volume;
    }
    if (totalVolume > 0.0f) com /= totalVolume;
    // A custom centre must be in place before the inertia loop, which measures the part offsets
    // from it.
    if (rb->m_customCenterOfMass) com = rb->m_centerOfMass;
    Vec3 inertia(0.0f);
    // Bullet treats zero mass as immovable, so a dynamic body gets at least this tiny mass.
    const float mass = std::max(rb->m_mass, 1e-6f);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        const float m = totalVolume > 0.0f ? mass * placed[i].volume / totalVolume : 0.0f;
        btVector3 local;
        e.parts[i]->calculateLocalInertia(m, local);
        const Vec3 d = placed[i].pos - com;
        // Parallel axis theorem: a part of mass 2 at offset (0, 3, 0) adds 2 * 9 = 18 about x and
        // z, and nothing about y.
        inertia +=
            ToVec(local) + m * Vec3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y);
    }
    // This is the inertia of a solid sphere, 2/5 m r²: mass 1 and radius 0.5 give 0.1 on each
    // axis.
    if (placed.empty()) inertia = Vec3(0.4f * mass * DEFAULT_BODY_RADIUS * DEFAULT_BODY_RADIUS);
    if (rb->m_customInertia) inertia = rb->m_inertia;
    e.centerOfMass = com;
    // The computed values go back to the component so that it shows what the body uses; values set
    // by hand are left alone.
    if (!rb->m_customCenterOfMass) rb->m_centerOfMass = com;
    if (!rb->m_customInertia) rb->m_inertia = inertia;

    // Without parts the body can still move and fall, but ShouldPair lets it touch nothing.
    if (placed.empty())
        e.shape = std::make_unique<btEmptyShape>();
    else
    {
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(placed.size()));
        // Bullet puts a body's origin at its centre of mass, so the parts shift by -com: a part at
        // x = 4 with the centre at x = 3 sits at x = 1 in the compound.
        for (size_t i = 0; i < placed.size(); ++i)
            compound->addChildShape(ToBt(placed[i].pos - com, placed[i].rot), e.parts[i].get());
        e.shape = std::move(compound);
    }

    if (!e.object)
    {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), ToBt(inertia));
        info.m_friction = FRICTION;
        info.m_rollingFriction = ROLLING_FRICTION;
        info.m_spinningFriction = ROLLING_FRICTION;
        info.m_restitution = 0.0f;
        info.m_linearDamping = 0.0f; // drag is ours: v / (1 + drag dt) after each step
        info.m_angularDamping = 0.0f;
        e.object = std::make_unique<btRigidBody>(info);
    }
    btRigidBody* body = e.rigid();
    body->setCollisionShape(e.shape.get());
    // The body's pose is the pivot moved to the centre of mass. SyncTransforms uses the same
    // formula, and OnPhysicsStep undoes it; the three must agree.
    body->setWorldTransform(ToBt(pivot + pivotRot * com, pivotRot));
    body->setInterpolationWorldTransform(body->getWorldTransform());
    body->setSleepingThresholds(LINEAR_SLEEP_THRESHOLD, ANGULAR_SLEEP_THRESHOLD);
    // Both bits are cleared first so that a body can switch between kinematic and dynamic; Bullet
    // sets the static bit by itself when the mass becomes zero.
    int flags = body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb->isKinematic())
    {
        body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->setMassProps(0.0f, btVector3(0, 0, 0));
        // A kinematic body is moved by its transform, through SyncTransforms, so it carries no
        // velocity of its own and must not fall asleep.
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        body->forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body->setCollisionFlags(flags);
        body->setMassProps(mass, ToBt(inertia));
        body->setLinearVelocity(ToBt(rb->m_velocity));
        body->setAngularVelocity(ToBt(rb->m_angularVelocity));
        // The forced call is needed because the ordinary setter refuses to leave
        // DISABLE_DEACTIVATION, so a body that was kinematic would never sleep again.
        body->forceActivationState(rb->m_sleepRequested ? ISLAND_SLEEPING : ACTIVE_TAG);
        body->setDeactivationTime(0.0f);
    }
    // A sleep request counts for one rebuild.
    rb->m_sleepRequested = false;
    const uint32_t k = rb->m_constraints;
    // A factor of 0 blocks an axis and 1 leaves it free, so FreezePositionY alone gives the linear
    // factor (1, 0, 1).
    auto free = [&](RigidbodyConstraint bit) { return (k & static_cast<uint32_t>(bit)) ? 0.0f : 1.0f; };
    body->setLinearFactor(btVector3(free(RigidbodyConstraint::FreezePositionX),
                                    free(RigidbodyConstraint::FreezePositionY),
                                    free(RigidbodyConstraint::FreezePositionZ)));
    body->setAngularFactor(btVector3(free(RigidbodyConstraint::FreezeRotationX),
                                     free(RigidbodyConstraint::FreezeRotationY),
                                     free(RigidbodyConstraint::FreezeRotationZ)));
    // The flag has to be right before AddToWorld, because Bullet gives the world's gravity to a
    // dynamic body without it as it is added.
    if (rb->useGravity())
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    else
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(rb->useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
    // Small fast bodies (loot, projectiles) sweep so they don't tunnel through thin ground.
    if (!placed.empty())
    {
        btVector3 lo, hi;
        e.shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 size = hi - lo;
        // A smallest side of 0.2 m gives a threshold of 0.1 m and a sphere of radius 0.08 m. At a
        // step of 0.02 s, sweeping starts above 5 m/s, and slower bodies skip the cost.
        const float smallest = std::min(size.x(), std::min(size.y(), size.z()));
        body->setCcdMotionThreshold(0.5f * smallest);
        body->setCcdSweptSphereRadius(0.4f * smallest);
    }
    rb->m_native = body;
    // Added last, so that the broadphase filters it with the final pose, flags and layers.
    AddToWorld(e);
    // Old shapes go only after Bullet let go of them.
    oldShape.reset();
    oldParts.clear();
    oldMeshes.clear();
}

// ---- pending changes ----
void PhysicsWorld::Impl::ProcessDirty()
{
    // Bodies first: colliders below them decide where they belong from the bodies that exist.
    while (!dirtyBodies.empty() || !dirtyColliders.empty())
    {
        // The list is swapped out because the collider pass below may mark more bodies. The outer
        // loop then runs again, and ends because a body handled here has an entry and is not
        // marked a second time by its colliders.
        std::vector<Ref<Rigidbody>> bodies;
        bodies.swap(dirtyBodies);
        for (const Ref<Rigidbody>& ref : bodies)
        {
            Rigidbody* rb = ref.Get();
            if (!rb) continue;
            auto it = bodyEntry.find(rb);
            PhysicsEntry* e = it == bodyEntry.end() ? nullptr : it->second;
            if (!rb->isActiveAndEnabled())
            {
                if (e)
                {
                    // Copied because RemoveEntry deletes the entry. The colliders are marked again
                    // and become static or join a body further up.
                    std::vector<Collider*> orphans = e->colliders;
                    RemoveEntry(e);
                    for (Collider* c : orphans)
                        if (c) dirtyColliders.push_back(c);
                    // Triggers that followed this body let go of it at once and are created again
                    // with their next owner.
                    for (auto& other : entries)
                        if (other->kind == PhysicsEntry::Kind::Trigger && other->body == rb)
                        {
                            other->body = nullptr;
                            dirtyColliders.push_back(other->colliders[0]);
                        }
                }
                continue;
            }
            if (!e)
            {
                // The entry starts without a Bullet object; RebuildBody creates it once all marks
                // are sorted out.
                auto fresh = std::make_unique<PhysicsEntry>();
                fresh->kind = PhysicsEntry::Kind::Body;
                fresh->body = rb;
                e = fresh.get();
                bodyEntry[rb] = e;
                AddEntry(std::move(fresh));
            }
            e->rebuild = true;
            // A newly enabled body may take over colliders that were static or belonged to an
            // outer body, so all below it are placed again.
            for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>(true))
                dirtyColliders.push_back(c);
        }

        std::vector<Collider*> colliders;
        for (const Ref<Collider>& ref : dirtyColliders)
            if (Collider* c = ref.Get()) colliders.push_back(c);
        dirtyColliders.clear();
        // Sorting by instance ID makes the result independent of the order of marking, and brings
        // duplicates together, since std::unique removes only neighbours.
        std::sort(colliders.begin(), colliders.end(),
                  [](const Collider* a, const Collider* b)
                  { return a->GetInstanceID() < b->GetInstanceID(); });
        colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
        for (Collider* c : colliders)
        {
            // The collider first leaves its old place: a body that held it is rebuilt, while a
            // loose entry is thrown away.
            auto it = colliderEntry.find(c);
            if (it != colliderEntry.end())
            {
                PhysicsEntry* cur = it->second;
                if (cur->kind == PhysicsEntry::Kind::Body)
                    cur->rebuild = true;
                else
                    RemoveEntry(cur);
            }
            if (!c->isActiveAndEnabled()) continue;
            Rigidbody* rb = NearestBody(*c);
            // A solid collider under a body becomes part of it. A trigger stays a separate object
            // even then, and a solid collider without a body becomes static.
            if (!c->isTrigger() && rb)
            {
                auto b = bodyEntry.find(rb);
                if (b != bodyEntry.end())
                    b->second->rebuild = true;
                else
                    dirtyBodies.push_back(rb); // enabled but not yet seen
            }
            else
                CreateLooseEntry(c, rb);
        }
    }
    // Rebuilding waits until the marks are used up, so a body marked by ten colliders is rebuilt
    // once.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i]->kind == PhysicsEntry::Kind::Body && entries[i]->rebuild) RebuildBody(*entries[i]);
}

void PhysicsWorld::Impl::Sync()
{
    if (matrixVersion != LayerCollisionMatrix::Version())
    {
        // The matrix changed: every pair must be filtered again.
        matrixVersion = LayerCollisionMatrix::Version();
        for (auto& e : entries)
            if (e->inWorld)
            {
                // Bullet asks the filter when a pair is created and not again afterwards, so the
                // objects must leave and return for the new matrix to count.
                RemoveFromWorld(*e);
                AddToWorld(*e);
            }
    }
    ProcessDirty();
}

void PhysicsWorld::Impl::SyncTransforms()
{
    // A body and several colliders can share one transform, so the changed flags are collected
    // here and cleared after the loop. Clearing one early would hide the move from later entries.
    std::vector<Transform*> seen;
    bool rebuildNeeded = false;
    for (auto& ep : entries)
    {
        PhysicsEntry& e = *ep;
        if (!e.object) continue;
        if (e.kind == PhysicsEntry::Kind::Body)
        {
            Rigidbody* rb = e.body;
            Transform* t = rb->transform();
            // Layers are compared in every pass, whether or not the transform changed; a
            // difference sends the object through the filter again.
            if (const uint32_t layers = CurrentLayers(e); layers != e.layers)
            {
                e.layers = layers;
                RemoveFromWorld(e);
                AddToWorld(e);
            }
            if (t->hasChanged)
            {
                seen.push_back(t);
                // Scale is baked into the shapes, so a new scale needs a rebuild, which also picks
                // up the new pose.
                if (!SameScale(t->lossyScale(), e.scale))
                {
                    e.rebuild = rebuildNeeded = true;
                    continue;
                }
                btRigidBody* body = e.rigid();
                const Quat q = t->rotation();
                // A teleport: the pose jumps while the velocities stay as they are. A dynamic body
                // is woken so that it reacts to its new surroundings.
                body->setWorldTransform(ToBt(t->position() + q * e.centerOfMass, q));
                body->setInterpolationWorldTransform(body->getWorldTransform());
                if (e.dynamic) body->activate(true);
            }
            // Colliders on child objects may move against the body (animated weapons, limbs).
            auto* compound = e.shape->isCompound() ? static_cast<btCompoundShape*>(e.shape.get()) : nullptr;
            // A body without parts has an empty shape and no compound, so the loop below does not
            // run for it.
            bool childMoved = false;
            for (size_t i = 0; compound && i < e.colliders.size(); ++i)
            {
                Collider* c = e.colliders[i];
                // Colliders on the body's own object move with it and need no update here.
                if (!c || c->gameObject() == rb->gameObject() || !c->transform()->hasChanged) continue;
                seen.push_back(c->transform());
                // Re-parented under another body (or none), or scaled: rebuild.
                if (NearestBody(*c) != rb || !SameScale(c->transform()->lossyScale(), e.partScales[i]))
                {
                    // The rebuild reads all child poses afresh, so the rest can be skipped.
                    // Marking the collider as well lets ProcessDirty hand it to its new owner.
                    e.rebuild = rebuildNeeded = true;
                    dirtyColliders.push_back(c);
                    break;
                }
                Vec3 p;
                Quat q;
                ColliderWorldPose(*c, p, q);
                const Quat inv = glm::inverse(t->rotation());
                // The pose is computed as in RebuildBody. Mass, centre of mass and inertia keep
                // the values of the last rebuild.
                compound->updateChildTransform(
                    static_cast<int>(i), ToBt(inv * (p - t->position()) - e.centerOfMass, inv * q), false);
                childMoved = true;
            }
            if (childMoved)
            {
                // Bounds are refreshed once after all children have moved, first in the compound
                // and then in the broadphase, which would not update a sleeping body by itself.
                compound->recalculateLocalAabb();
                world->updateSingleAabb(e.object.get());
            }
        }
        else
        {
            // A loose entry holds exactly one collider.
            Collider* c = e.colliders[0];
            Transform* t = c->transform();
            if (const uint32_t layers = CurrentLayers(e); layers != e.layers)
            {
                e.layers = layers;
                RemoveFromWorld(e);
                AddToWorld(e);
            }
            // A trigger that follows a body moves with it every step; the body's own pose write
            // clears the flag on a shared object, so it is not asked.
            const bool follows = e.trigger && e.body && !e.body->isKinematic();
            if (!t->hasChanged && !follows) continue;
            if (t->hasChanged) seen.push_back(t);
            // Re-parented (it may now belong to a body, or to another one), or scaled: rebuild.
            const Rigidbody* owner = NearestBody(*c);
            // A trigger must still have the body it follows as its nearest one, while a solid
            // loose collider must have none.
            if ((e.trigger ? owner != e.body : owner != nullptr) || !SameScale(t->lossyScale(), e.scale))
            {
                dirtyColliders.push_back(c);
                rebuildNeeded = true;
                continue;
            }
            PlaceLoose(e);
        }
    }
    for (Transform* t : seen)
        t->hasChanged = false;
    // This waits until the loop is over, because ProcessDirty adds and removes entries and would
    // upset the iteration.
    if (rebuildNeeded) ProcessDirty();
}

// ---- PhysicsWorld ----
PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// Creates the physics system if the current world has none yet, whereas Find just looks it up.
// Both return null without a current world.
PhysicsWorld* PhysicsWorld::Get()
{
    World* w = World::Current();
    return w ? w->GetOrCreateSystem<PhysicsWorld>() : nullptr;
}

PhysicsWorld* PhysicsWorld::Find()
{
    World* w = World::Current();
    return w ? w->GetSystem<PhysicsWorld>() : nullptr;
}

Vec3 PhysicsWorld::gravity() const
{
    return m_impl->gravity;
}

void PhysicsWorld::SetGravity(const Vec3& g)
{
    m_impl->gravity = g;
    m_impl->world->setGravity(ToBt(g));
    // Bullet passes a new world gravity only to bodies that are awake, so it is set here on
    // sleeping ones too, and they are woken to feel it.
    for (auto& e : m_impl->entries)
        if (e->kind == PhysicsEntry::Kind::Body && e->object && e->body->useGravity())
        {
            e->rigid()->setGravity(ToBt(g));
            e->rigid()->activate(true);
        }
}

// Applies pending marks and layer matrix changes but does not look at moved transforms.
void PhysicsWorld::SyncStructure()
{
    m_impl->Sync();
}

void PhysicsWorld::SyncTransforms()
{
    // Structure comes first, so that the transforms are compared with up-to-date entries.
    m_impl->Sync();
    m_impl->SyncTransforms();
}

int PhysicsWorld::BodyCount() const
{
    int n = 0;
    for (auto& e : m_impl->entries)
        if (e->kind == PhysicsEntry::Kind::Body && e->inWorld) ++n;
    return n;
}

// Kinematic bodies are left out, as they are kept active even when nothing moves.
int PhysicsWorld::AwakeBodyCount() const
{
    int n = 0;
    for (auto& e : m_impl->entries)
        if (e->kind == PhysicsEntry::Kind::Body && e->inWorld && e->dynamic && e->object->isActive()) ++n;
    return n;
}

// Marking only queues the collider, so it may happen many times between steps; duplicates are
// dropped in ProcessDirty.
void PhysicsWorld::MarkColliderChanged(Collider* c)
{
    m_impl->dirtyColliders.push_back(c);
}

void PhysicsWorld::MarkBodyChanged(Rigidbody* rb)
{
    m_impl->dirtyBodies.push_back(rb);
}

void PhysicsWorld::AddJoint(SpringJoint* joint)
{
    // A joint listed twice would be applied twice per step. The list does not own its joints, so
    // they must be removed before they are destroyed.
    if (std::find(m_impl->joints.begin(), m_impl->joints.end(), joint) == m_impl->joints.end())
        m_impl->joints.push_back(joint);
}

void PhysicsWorld::RemoveJoint(SpringJoint* joint)
{
    EraseValue(m_impl->joints, joint);
}

// The casts need the component's full type, so this has to be called before its destructor has run
// down to the base class.
void PhysicsWorld::OnComponentDestroyed(Component* component)
{
    if (auto* c = dynamic_cast<Collider*>(component))
        m_impl->DropCollider(c);
    else if (auto* rb = dynamic_cast<Rigidbody*>(component))
        m_impl->DropBody(rb);
    else if (auto* j = dynamic_cast<SpringJoint*>(component))
        RemoveJoint(j);
}

void PhysicsWorld::Impl::DropCollider(Collider* c)
{
    auto it = colliderEntry.find(c);
    if (it != colliderEntry.end())
    {
        PhysicsEntry* e = it->second;
        colliderEntry.erase(it);
        if (e->kind == PhysicsEntry::Kind::Body)
        {
            // The part stays in Bullet until the rebuild; it must not point at the collider meanwhile.
            for (size_t i = 0; i < e->colliders.size(); ++i)
                if (e->colliders[i] == c && i < e->parts.size()) e->parts[i]->setUserPointer(nullptr);
            // The slot is emptied rather than erased, so that the later indices still match the
            // parts and compound children. This is why loops over colliders check for null.
            std::replace(e->colliders.begin(), e->colliders.end(), c, static_cast<Collider*>(nullptr));
            e->rebuild = true;
            dirtyBodies.push_back(e->body);
        }
        else
            RemoveEntry(e);
    }
    EndContactsOf(c);
}

// Does at once what ProcessDirty does for a disabled body, while rb can still be read. The
// orphaned colliders and triggers are placed again at the next ProcessDirty.
void PhysicsWorld::Impl::DropBody(Rigidbody* rb)
{
    auto it = bodyEntry.find(rb);
    if (it == bodyEntry.end()) return;
    PhysicsEntry* e = it->second;
    std::vector<Collider*> orphans = e->colliders;
    RemoveEntry(e);
    for (Collider* c : orphans)
        if (c) dirtyColliders.push_back(c);
    for (auto& other : entries)
        if (other->kind == PhysicsEntry::Kind::Trigger && other->body == rb)
        {
            other->body = nullptr;
            dirtyColliders.push_back(other->colliders[0]);
        }
}

void PhysicsWorld::OnPhysicsStep(float dt)
{
    Impl& m = *m_impl;
    // Pending changes and moved transforms go into Bullet first, so that forces act on bodies that
    // exist and stand where game code put them.
    m.Sync();
    m.SyncTransforms();

    // What behaviours asked for in their OnPhysicsStep.
    for (auto& ep : m.entries)
    {
        PhysicsEntry& e = *ep;
        if (e.kind != PhysicsEntry::Kind::Body || !e.object) continue;
        Rigidbody* rb = e.body;
        btRigidBody* body = e.rigid();
        const bool any = rb->m_pendingForce != Vec3(0.0f) || rb->m_pendingImpulse != Vec3(0.0f) ||
                         rb->m_pendingTorque != Vec3(0.0f) || rb->m_pendingAngularImpulse != Vec3(0.0f);
        // An impulse changes the velocity at once, a force over the step: with mass 2 and dt 0.02,
        // an impulse of 10 adds 5 m/s and a force of 10 adds 0.1 m/s.
        if (any && e.dynamic)
        {
            body->activate(true);
            body->applyCentralImpulse(ToBt(rb->m_pendingImpulse));
            body->applyCentralForce(ToBt(rb->m_pendingForce));
            body->applyTorqueImpulse(ToBt(rb->m_pendingAngularImpulse));
            body->applyTorque(ToBt(rb->m_pendingTorque));
        }
        // Cleared for kinematic bodies as well, so forces do not pile up and burst out when the
        // body turns dynamic.
        rb->m_pendingForce = rb->m_pendingImpulse = rb->m_pendingTorque = rb->m_pendingAngularImpulse =
            Vec3(0.0f);
    }
    for (size_t i = 0; i < m.joints.size(); ++i)
        m.joints[i]->Apply(dt);
    // Taken after the pending impulses and before the solver runs; applied forces are not in it
    // yet, since they change the velocity during the step.
    for (auto& ep : m.entries)
        if (ep->kind == PhysicsEntry::Kind::Body && ep->object)
            ep->velocityBefore = ToVec(ep->rigid()->getLinearVelocity());

    // With zero substeps Bullet takes one step of exactly dt, instead of cutting the time into
    // fixed steps and interpolating.
    m.world->stepSimulation(dt, 0, dt);

    // Poses back to the transforms, then drag.
    for (auto& ep : m.entries)
    {
        PhysicsEntry& e = *ep;
        if (e.kind != PhysicsEntry::Kind::Body || !e.object || !e.dynamic) continue;
        btRigidBody* body = e.rigid();
        // A sleeping body has not moved, so its transform is not written.
        if (!body->isActive()) continue;
        const btTransform& x = body->getWorldTransform();
        const Quat q = ToQuat(x.getRotation());
        Transform* t = e.body->transform();
        // Goes back from the centre of mass to the pivot: an unrotated body with its origin at y =
        // 3 and its centre at (0, 1, 0) puts the transform at y = 2.
        t->SetPositionAndRotation(ToVec(x.getOrigin()) - q * e.centerOfMass, q);
        // Otherwise the next SyncTransforms would take this write for a teleport and wake the body
        // each step.
        t->hasChanged = false;
        const float drag = e.body->drag(), angularDrag = e.body->angularDrag();
        // Dividing slows the body without ever reversing it, however large the drag: 10 m/s with
        // drag 0.5 and dt 0.02 becomes 10 / 1.01, about 9.9.
        if (drag > 0.0f) body->setLinearVelocity(body->getLinearVelocity() / (1.0f + drag * dt));
        if (angularDrag > 0.0f)
            body->setAngularVelocity(body->getAngularVelocity() / (1.0f + angularDrag * dt));
    }

    // Contacts come last, when the transforms hold the new poses and the velocities include drag.
    m.CollectContacts();
    m.DeliverContacts();
}
} // namespace Engine
