/*
 * Keeps a body's settings, pending forces and off-simulation velocity on the component and passes
 * them to Bullet in two ways. Changes to mass, kinematic state, gravity, locks or mass
 * distribution only mark the body, and PhysicsWorld applies them later. Velocity and sleep calls
 * act on the native body at once if it exists, and are otherwise kept in fields. Forces add up
 * until the next step, and poses go through the transform.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/internal/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(Rigidbody, "Rigidbody");

Rigidbody::~Rigidbody() = default;

void Rigidbody::MarkChanged()
{
    // A disabled body needs no mark, because OnEnable marks it again and the current settings are
    // picked up then.
    if (!isActiveAndEnabled()) return;
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->MarkBodyChanged(this);
}

void Rigidbody::OnEnable()
{
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->MarkBodyChanged(this);
}

void Rigidbody::OnDisable()
{
    // Find, not Get: switching a body off must not create a physics world just to tell it so.
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->MarkBodyChanged(this);
}

void Rigidbody::Fields(FieldVisitor& f)
{
    f("m_mass", m_mass);
    f("m_drag", m_drag);
    f("m_angularDrag", m_angularDrag);
    f("m_useGravity", m_useGravity);
    f("m_isKinematic", m_isKinematic);
    // Written as a list of lock names: ["FreezeRotationX", "FreezeRotationZ"].
    std::vector<RigidbodyConstraint> locks;
    // Walks the six single-axis bits, so combined values are split up: 80 gives 16
    // (FreezeRotationX) and 64 (FreezeRotationZ).
    for (uint32_t bit = 2; bit <= 64; bit <<= 1)
        if (m_constraints & bit) locks.push_back(static_cast<RigidbodyConstraint>(bit));
    f("m_constraints", locks);
    if (f.IsReading())
    {
        m_constraints = 0;
        for (RigidbodyConstraint c : locks)
            m_constraints |= static_cast<uint32_t>(c);
    }
    if (!f.IsReading()) return;
    const std::string who = gameObject() ? name() : "?";
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    if (!(m_mass > 0.0f))
    {
        Log::Error("Rigidbody on {0}: m_mass {1} must be above 0; using 1", who, m_mass);
        m_mass = 1.0f;
    }
    if (!(m_drag >= 0.0f) || !(m_angularDrag >= 0.0f))
    {
        Log::Error("Rigidbody on {0}: m_drag {1} and m_angularDrag {2} must be 0 or more; using 0", who,
                   m_drag, m_angularDrag);
        // With 0 as the first argument std::max also turns NaN into 0. Each value is clamped
        // separately, so a valid one survives: -1 and 0.05 become 0 and 0.05.
        m_drag = std::max(0.0f, m_drag);
        m_angularDrag = std::max(0.0f, m_angularDrag);
    }
}

// ---- settings ----
void Rigidbody::SetMass(float kg)
{
    if (!(kg > 0.0f))
    {
        Log::Error("Rigidbody.SetMass on {0}: mass {1} must be above 0", name(), kg);
        return;
    }
    m_mass = kg;
    MarkChanged();
}

void Rigidbody::SetDrag(float drag)
{
    // No MarkChanged: drag is applied to the velocity after each step and is not part of the built
    // body.
    m_drag = std::max(0.0f, drag);
}
void Rigidbody::SetAngularDrag(float drag)
{
    m_angularDrag = std::max(0.0f, drag);
}

void Rigidbody::SetKinematic(bool kinematic)
{
    if (m_isKinematic == kinematic) return;
    m_isKinematic = kinematic;
    MarkChanged();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    if (m_useGravity == useGravity) return;
    m_useGravity = useGravity;
    MarkChanged();
}

void Rigidbody::SetConstraints(uint32_t constraints)
{
    // Drops bits that are no lock, so they can't make equal settings look different: 145 becomes
    // 16.
    constraints &= static_cast<uint32_t>(RigidbodyConstraint::FreezeAll);
    if (m_constraints == constraints) return;
    m_constraints = constraints;
    MarkChanged();
}

bool Rigidbody::freezeRotation() const
{
    const uint32_t all = static_cast<uint32_t>(RigidbodyConstraint::FreezeRotation);
    // True only when all three rotation axes are locked; 48 (X and Y) gives false.
    return (m_constraints & all) == all;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    const uint32_t all = static_cast<uint32_t>(RigidbodyConstraint::FreezeRotation);
    // Position locks are kept, but unfreezing clears every rotation lock, including one set on its
    // own before: 126 becomes 14.
    SetConstraints(freeze ? (m_constraints | all) : (m_constraints & ~all));
}

// ---- motion ----
Vec3 Rigidbody::velocity() const
{
    return m_native ? ToVec(m_native->getLinearVelocity()) : m_velocity;
}

void Rigidbody::SetVelocity(const Vec3& v)
{
    m_velocity = v;
    if (m_native && !m_isKinematic)
    {
        m_native->setLinearVelocity(ToBt(v));
        // Bullet doesn't move a sleeping body, so a real velocity must wake it. A zero velocity
        // leaves a resting body asleep.
        if (v != Vec3(0.0f)) m_native->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const
{
    return m_native ? ToVec(m_native->getAngularVelocity()) : m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& w)
{
    m_angularVelocity = w;
    if (m_native && !m_isKinematic)
    {
        m_native->setAngularVelocity(ToBt(w));
        if (w != Vec3(0.0f)) m_native->activate(true);
    }
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode)
{
    switch (mode)
    {
    case ForceMode::Force:
        m_pendingForce += force;
        break;
    case ForceMode::Acceleration:
        // Scaled by the mass at the time of the call, so the later division cancels it: 3 m/s^2 on
        // 2 kg is stored as 6 N.
        m_pendingForce += force * m_mass;
        break;
    case ForceMode::Impulse:
        m_pendingImpulse += force;
        break;
    case ForceMode::VelocityChange:
        m_pendingImpulse += force * m_mass;
        break;
    }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode)
{
    switch (mode)
    {
    case ForceMode::Force:
        m_pendingTorque += torque;
        break;
    case ForceMode::Acceleration:
        // The product is taken per component: (0, 4, 0) with inertia (1, 0.5, 1) adds (0, 2, 0).
        m_pendingTorque += torque * m_inertia;
        break;
    case ForceMode::Impulse:
        m_pendingAngularImpulse += torque;
        break;
    case ForceMode::VelocityChange:
        m_pendingAngularImpulse += torque * m_inertia;
        break;
    }
}

Vec3 Rigidbody::position() const
{
    return transform()->position();
}
Quat Rigidbody::rotation() const
{
    return transform()->rotation();
}
void Rigidbody::SetPosition(const Vec3& p)
{
    // Only the transform is written; PhysicsWorld moves the native body when it syncs transforms.
    transform()->SetPosition(p);
}
void Rigidbody::SetRotation(const Quat& q)
{
    transform()->SetRotation(q);
}
void Rigidbody::Teleport(const Vec3& p, const Quat& q)
{
    transform()->SetPositionAndRotation(p, q);
}

// ---- sleeping ----
bool Rigidbody::IsSleeping() const
{
    if (m_native) return !m_isKinematic && !m_native->isActive();
    return m_sleepRequested;
}

void Rigidbody::Sleep()
{
    if (m_isKinematic) return;
    if (!m_native)
    {
        // Remembered until the body is built; WakeUp cancels the request.
        m_sleepRequested = true;
        return;
    }
    m_native->setLinearVelocity(btVector3(0, 0, 0));
    m_native->setAngularVelocity(btVector3(0, 0, 0));
    // The forced call sets the state even where Bullet's setActivationState would refuse. The
    // velocities are cleared first so that no old motion resumes on waking.
    m_native->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp()
{
    m_sleepRequested = false;
    if (m_native && !m_isKinematic)
    {
        m_native->forceActivationState(ACTIVE_TAG);
        // Restarts Bullet's idle timer; time already counted could otherwise put the body back to
        // sleep almost at once.
        m_native->setDeactivationTime(0.0f);
    }
}

// ---- mass distribution ----
void Rigidbody::SetCenterOfMass(const Vec3& local)
{
    m_centerOfMass = local;
    m_customCenterOfMass = true;
    MarkChanged();
}

Vec3 Rigidbody::worldCenterOfMass() const
{
    // The object's scale is not applied. At (1, 0, 0), turned 90 degrees about Y, a local centre
    // of (0, 0, 1) gives (2, 0, 0).
    return transform()->position() + transform()->rotation() * m_centerOfMass;
}

void Rigidbody::SetInertiaTensor(const Vec3& diagonal)
{
    // Keeps every axis above zero so that the inertia can be inverted: (0, 2, 2) becomes (1e-6, 2,
    // 2).
    m_inertia = glm::max(diagonal, Vec3(1e-6f));
    m_customInertia = true;
    MarkChanged();
}

void Rigidbody::ResetCenterOfMass()
{
    // Only the flag changes here; centerOfMass() returns the old value until the mass distribution
    // is computed again.
    m_customCenterOfMass = false;
    MarkChanged();
}

void Rigidbody::ResetInertiaTensor()
{
    m_customInertia = false;
    MarkChanged();
}
} // namespace Engine
