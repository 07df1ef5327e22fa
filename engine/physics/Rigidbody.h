// A simulated body. Its volume is the union of the enabled, non-trigger colliders on its object and
// on child objects that have no nearer Rigidbody. Forces and impulses wait for the next physics
// step; linear and angular drag act as v / (1 + drag * dt) after each step.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

class btRigidBody;

namespace Engine
{
class PhysicsWorld;

enum class ForceMode
{
    Force = 0,         // [N], integrated over the step, divided by the mass
    Acceleration = 5,  // [m/s^2], integrated over the step, independent of the mass
    Impulse = 1,       // [N s], an instant change of momentum
    VelocityChange = 2 // [m/s], an instant change of velocity, independent of the mass
};
TOLLBROOK_ENUM(ForceMode, {"Force", 0}, {"Acceleration", 5}, {"Impulse", 1}, {"VelocityChange", 2})

// Locks on world axes; values combine as bits.
enum class RigidbodyConstraint : uint32_t
{
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126
};
TOLLBROOK_ENUM(RigidbodyConstraint, {"None", 0}, {"FreezePositionX", 2}, {"FreezePositionY", 4},
               {"FreezePositionZ", 8}, {"FreezeRotationX", 16}, {"FreezeRotationY", 32},
               {"FreezeRotationZ", 64}, {"FreezePosition", 14}, {"FreezeRotation", 112}, {"FreezeAll", 126})

class Rigidbody final : public Behaviour
{
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    // ---- settings ----
    float mass() const { return m_mass; }
    void SetMass(float kg);
    float drag() const { return m_drag; }
    void SetDrag(float drag);
    float angularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);
    bool isKinematic() const { return m_isKinematic; }
    void SetKinematic(bool kinematic);
    bool useGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);
    // RigidbodyConstraint bits.
    uint32_t constraints() const { return m_constraints; }
    void SetConstraints(uint32_t constraints);
    void SetConstraints(RigidbodyConstraint c) { SetConstraints(static_cast<uint32_t>(c)); }
    bool freezeRotation() const;
    void SetFreezeRotation(bool freeze);

    // ---- motion ----
    Vec3 velocity() const; // [m/s]
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const; // [rad/s, world axes]
    void SetAngularVelocity(const Vec3& w);
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    // The body's pose is its object's world pose; writing it teleports the body (velocity kept).
    Vec3 position() const;
    Quat rotation() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void Teleport(const Vec3& p, const Quat& q);
    // Kinematic bodies: moved to the pose at the next step.
    void MovePosition(const Vec3& p) { SetPosition(p); }
    void MoveRotation(const Quat& q) { SetRotation(q); }

    // ---- sleeping ----
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // ---- mass distribution ----
    // Local to the object, from the colliders unless set.
    Vec3 centerOfMass() const { return m_centerOfMass; }
    void SetCenterOfMass(const Vec3& local);
    Vec3 worldCenterOfMass() const;
    // Diagonal of the inertia tensor about the centre of mass [kg m^2].
    Vec3 inertiaTensor() const { return m_inertia; }
    void SetInertiaTensor(const Vec3& diagonal);
    void ResetCenterOfMass();
    void ResetInertiaTensor();

    void Fields(FieldVisitor& f) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class SpringJoint;
    void MarkChanged();

    // Editor settings.
    float m_mass = 1.0f; // [kg]
    float m_drag = 0.0f; // [1/s]
    float m_angularDrag = 0.05f;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    uint32_t m_constraints = 0;

    // Mass distribution; computed from the colliders while the flags are off.
    Vec3 m_centerOfMass{0.0f};
    Vec3 m_inertia{1.0f};
    bool m_customCenterOfMass = false;
    bool m_customInertia = false;

    // Velocity while the body is not in the simulation (before its first step, or switched off).
    Vec3 m_velocity{0.0f};
    Vec3 m_angularVelocity{0.0f};
    // What AddForce / AddTorque asked for since the last step, applied at the next one.
    Vec3 m_pendingForce{0.0f};          // [N]
    Vec3 m_pendingImpulse{0.0f};        // [N s]
    Vec3 m_pendingTorque{0.0f};         // [N m]
    Vec3 m_pendingAngularImpulse{0.0f}; // [N m s]
    bool m_sleepRequested = false;

    // Owned by PhysicsWorld; nullptr until the body is built.
    btRigidBody* m_native = nullptr;
};
} // namespace Engine
