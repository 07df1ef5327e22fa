/*
 * Holds the behaviour the collider shapes share: changing a volume, loading its fields and
 * measuring its world box. A setter stores its value and then calls MarkShapeChanged, which
 * notifies the physics world only while the collider is active and enabled. OnEnable notifies it
 * again, so edits made in between aren't lost. Each shape's Fields runs the base version first,
 * then its own fields, and repairs negative sizes as they are read.
 */
#include "engine/physics/Collider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(BoxCollider, "BoxCollider");
TOLLBROOK_REGISTER_COMPONENT(SphereCollider, "SphereCollider");
TOLLBROOK_REGISTER_COMPONENT(CapsuleCollider, "CapsuleCollider");

// ---- Collider ----
void Collider::SetTrigger(bool trigger)
{
    // Setting the flag to the value it already has costs no rebuild.
    if (m_isTrigger == trigger) return;
    m_isTrigger = trigger;
    MarkShapeChanged();
}

void Collider::SetCenter(const Vec3& center)
{
    m_center = center;
    MarkShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const
{
    return NearestBody(*this);
}

void Collider::MarkShapeChanged()
{
    if (!isActiveAndEnabled()) return; // picked up when enabled
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->MarkColliderChanged(this);
}

void Collider::OnEnable()
{
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->MarkColliderChanged(this);
}

void Collider::OnDisable()
{
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->MarkColliderChanged(this);
}

void Collider::Fields(FieldVisitor& f)
{
    f("m_isTrigger", m_isTrigger);
    // A mesh collider's volume is given by its vertices alone; bounds() doesn't add the offset for
    // it either.
    if (shape() != ColliderShape::Mesh) f("m_center", m_center);
}

// Boxes and meshes are enclosed point by point in world space, while round shapes get their
// extents from scaled radii. Nothing is cached.
Bounds Collider::bounds() const
{
    const Transform* t = transform();
    Bounds b;
    bool first = true;
    auto add = [&](const Vec3& local)
    {
        const Vec3 p = t->TransformPoint(local);
        // The box starts at the first point; growing it from a default one would pull that box's
        // own centre in.
        if (first)
        {
            b.center = p;
            first = false;
        }
        else
            b.Encapsulate(p);
    };
    switch (shape())
    {
    case ColliderShape::Box:
    {
        const Vec3 h = static_cast<const BoxCollider*>(this)->size() * 0.5f;
        // All eight corners are needed, since after a rotation any of them may be the outermost.
        // Bits of i choose the signs, so i = 3 is +x, +y, -z.
        for (int i = 0; i < 8; ++i)
            add(m_center + Vec3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z));
        break;
    }
    case ColliderShape::Sphere:
    case ColliderShape::Capsule:
    {
        Vec3 p;
        Quat q;
        ColliderWorldPose(*this, p, q);
        // Magnitudes only, so that a mirrored object doesn't get negative extents.
        const Vec3 s = glm::abs(t->lossyScale());
        const float maxScale = std::max(s.x, std::max(s.y, s.z));
        if (shape() == ColliderShape::Sphere)
        {
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at
            // scale (1, 2, 3) gives 1.5.
            const float r = static_cast<const SphereCollider*>(this)->radius() * maxScale;
            b.center = p;
            b.extents = Vec3(r);
        }
        else
        {
            const auto* cap = static_cast<const CapsuleCollider*>(this);
            const int axis = static_cast<int>(cap->direction());
            const float r = cap->radius() * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            // Distance from the middle to each cap's centre: height 2 and radius 0.5 at scale 1
            // give 0.5, so an upright capsule has extents (0.5, 1, 0.5). At 0 the capsule is just
            // a ball.
            const float half = std::max(0.0f, cap->height() * s[axis] * 0.5f - r);
            Vec3 dir(0.0f);
            dir[axis] = 1.0f;
            const Vec3 d = q * dir * half;
            b.center = p;
            b.extents = glm::abs(d) + Vec3(r);
        }
        break;
    }
    case ColliderShape::Mesh:
        for (const Vec3& v : static_cast<const MeshCollider*>(this)->vertices())
            add(v);
        break;
    }
    if (first) b.center = t->position();
    return b;
}

// ---- shapes ----
namespace
{
// Negative sizes from data are used as their magnitude, with a warning naming the field.
void CheckNotNegative(FieldVisitor& f, const Component& c, const char* field, float& v)
{
    // Acts only while reading, so writing fields out never alters them. It must follow the f()
    // call that loads the value.
    if (!f.IsReading() || v >= 0.0f) return;
    Log::Warning("{0} on {1}: {2} is negative ({3}); using {4}", c.TypeName(),
                 c.gameObject() ? c.name() : "?", field, v, -v);
    v = -v;
}
} // namespace

void BoxCollider::SetSize(const Vec3& size)
{
    m_size = size;
    MarkShapeChanged();
}

void BoxCollider::Fields(FieldVisitor& f)
{
    Collider::Fields(f);
    f("m_size", m_size);
    for (int i = 0; i < 3; ++i)
        CheckNotNegative(f, *this, "m_size", m_size[i]);
}

void SphereCollider::SetRadius(float radius)
{
    m_radius = radius;
    MarkShapeChanged();
}

void SphereCollider::Fields(FieldVisitor& f)
{
    Collider::Fields(f);
    f("m_radius", m_radius);
    CheckNotNegative(f, *this, "m_radius", m_radius);
}

void CapsuleCollider::SetRadius(float radius)
{
    m_radius = radius;
    MarkShapeChanged();
}

void CapsuleCollider::SetHeight(float height)
{
    m_height = height;
    MarkShapeChanged();
}

void CapsuleCollider::SetDirection(CapsuleDirection direction)
{
    m_direction = direction;
    MarkShapeChanged();
}

void CapsuleCollider::Fields(FieldVisitor& f)
{
    Collider::Fields(f);
    f("m_radius", m_radius);
    f("m_height", m_height);
    f("m_direction", m_direction);
    CheckNotNegative(f, *this, "m_radius", m_radius);
    CheckNotNegative(f, *this, "m_height", m_height);
}
} // namespace Engine
