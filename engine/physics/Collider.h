// Collision volumes: the Collider base (trigger flag, the body it belongs to, world bounds) and the
// primitive shapes. Colliders take their object's world scale. A collider only describes its
// volume; PhysicsWorld owns the Bullet objects and tells behaviours about contacts.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace Engine
{
class GameObject;
class Rigidbody;
class Transform;

enum class ColliderShape
{
    Box,
    Sphere,
    Capsule,
    Mesh
};

// A world-space axis-aligned box.
struct ContactPoint
{
    Vec3 point{0.0f};        // [world]
    Vec3 normal{0.0f};       // from the other collider towards this one
    float separation = 0.0f; // [m], negative when penetrating
};

// What a behaviour hears about a collision; the pointers are valid for the call only.
struct Collision
{
    Collider* collider = nullptr;     // the other collider
    GameObject* gameObject = nullptr; // the other collider's object (its layer is the one to test)
    Transform* transform = nullptr;
    Rigidbody* rigidbody = nullptr; // the body the other collider belongs to; nullptr for static geometry
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0.0f}; // the other side's velocity minus this side's, before the impact [m/s]
};

class Collider : public Behaviour
{
public:
    virtual ColliderShape shape() const = 0;

    bool isTrigger() const { return m_isTrigger; }
    void SetTrigger(bool trigger);
    // Offset of the volume in the object's local space (scaled with the object).
    const Vec3& center() const { return m_center; }
    void SetCenter(const Vec3& center);
    // The nearest enabled Rigidbody on this object or above it; nullptr for static geometry.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the volume, from the transform as it is now.
    Bounds bounds() const;

    void Fields(FieldVisitor& f) override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Tells the physics world to rebuild this collider's volume before the next step or query.
    void MarkShapeChanged();

    bool m_isTrigger = false;
    Vec3 m_center{0.0f};
};

class BoxCollider final : public Collider
{
public:
    ColliderShape shape() const override { return ColliderShape::Box; }
    const Vec3& size() const { return m_size; }
    void SetSize(const Vec3& size);
    void Fields(FieldVisitor& f) override;

private:
    Vec3 m_size{1.0f}; // [m, local]
};

class SphereCollider final : public Collider
{
public:
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    void Fields(FieldVisitor& f) override;

private:
    float m_radius = 0.5f; // [m, local; the largest axis of the world scale applies]
};

enum class CapsuleDirection
{
    X = 0,
    Y = 1,
    Z = 2
};
TOLLBROOK_ENUM(CapsuleDirection, {"X", 0}, {"Y", 1}, {"Z", 2})

class CapsuleCollider final : public Collider
{
public:
    ColliderShape shape() const override { return ColliderShape::Capsule; }
    float radius() const { return m_radius; }
    void SetRadius(float radius);
    // Total height including both caps [m, local].
    float height() const { return m_height; }
    void SetHeight(float height);
    CapsuleDirection direction() const { return m_direction; }
    void SetDirection(CapsuleDirection direction);
    void Fields(FieldVisitor& f) override;

private:
    float m_radius = 0.5f;
    float m_height = 2.0f;
    CapsuleDirection m_direction = CapsuleDirection::Y;
};
} // namespace Engine
