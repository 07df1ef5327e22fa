#include "engine/physics/SpringJoint.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(SpringJoint, "SpringJoint");

void SpringJoint::Fields(FieldVisitor& f)
{
    f("m_connectedBody", m_connectedBody);
    f("m_anchor", m_anchor);
    f("m_connectedAnchor", m_connectedAnchor);
    f("m_spring", m_spring);
    f("m_damper", m_damper);
    f("m_minDistance", m_minDistance);
    f("m_maxDistance", m_maxDistance);
}

void SpringJoint::OnEnable()
{
    if (PhysicsWorld* w = PhysicsWorld::Get()) w->AddJoint(this);
}

void SpringJoint::OnDisable()
{
    if (PhysicsWorld* w = PhysicsWorld::Find()) w->RemoveJoint(this);
}

float SpringJoint::CurrentDistance() const
{
    Rigidbody* other = m_connectedBody.Get();
    if (!other) return -1.0f;
    return glm::length(other->transform()->TransformPoint(m_connectedAnchor) -
                       transform()->TransformPoint(m_anchor));
}

void SpringJoint::Apply(float dt)
{
    Rigidbody* other = m_connectedBody.Get();
    if (!other || !other->isActiveAndEnabled() || dt <= 0.0f) return;
    Rigidbody* self = gameObject()->GetComponent<Rigidbody>();
    if (self && !self->isActiveAndEnabled()) self = nullptr;

    const Vec3 pa = transform()->TransformPoint(m_anchor);
    const Vec3 pb = other->transform()->TransformPoint(m_connectedAnchor);
    const Vec3 delta = pb - pa;
    const float d = glm::length(delta);
    // Slack: nothing acts between the two distances.
    float stretch = 0.0f;
    if (d > m_maxDistance)
        stretch = d - m_maxDistance;
    else if (d < m_minDistance)
        stretch = d - m_minDistance;
    else
        return;
    if (d < 1e-6f) return;
    const Vec3 n = delta / d;

    auto inverseMass = [](Rigidbody* rb)
    { return rb && rb->m_native && !rb->isKinematic() ? 1.0f / rb->mass() : 0.0f; };
    // Velocity along the axis this step will add by itself (gravity and forces already applied).
    auto external = [&](Rigidbody* rb, float invMass)
    {
        if (invMass <= 0.0f) return 0.0f;
        const btVector3 a = rb->m_native->getGravity() + rb->m_native->getTotalForce() * invMass;
        return glm::dot(ToVec(a), n) * dt;
    };
    const float wa = inverseMass(self), wb = inverseMass(other);
    const float w = wa + wb;
    if (w <= 0.0f) return;
    const float va = self ? glm::dot(self->velocity(), n) + external(self, wa) : 0.0f;
    const float vb = glm::dot(other->velocity(), n) + external(other, wb);
    const float v = vb - va; // rate of stretch the step would give without the spring [m/s]

    // Backward Euler on the stretch: stays stable for any stiffness and step, and rests at
    // the static stretch (weight / k).
    const float k = std::max(0.0f, m_spring), c = std::max(0.0f, m_damper);
    const float vNext = (v - dt * k * stretch * w) / (1.0f + dt * c * w + dt * dt * k * w);
    const float impulse = (vNext - v) / w; // [N s] along n, on b (a gets the opposite)
    other->m_native->activate(true);
    other->m_native->applyCentralImpulse(ToBt(n * impulse));
    if (wa > 0.0f)
    {
        self->m_native->activate(true);
        self->m_native->applyCentralImpulse(ToBt(-n * impulse));
    }
}
} // namespace Engine
