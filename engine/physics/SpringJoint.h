// A radial spring from an anchor on this object to a point on a connected body, with slack: no force
// between the min and max distance, a spring and damper beyond them. It is solved implicitly each
// physics step (as an impulse, i.e. its force times the step), so stiff ropes stay stable.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace Engine
{
class Rigidbody;

class SpringJoint final : public Behaviour
{
public:
    Rigidbody* connectedBody() const { return m_connectedBody.Get(); }
    // nullptr disconnects (the rope is cut).
    void SetConnectedBody(Rigidbody* body) { m_connectedBody = body; }
    const Vec3& anchor() const { return m_anchor; }
    void SetAnchor(const Vec3& local) { m_anchor = local; }
    const Vec3& connectedAnchor() const { return m_connectedAnchor; }
    void SetConnectedAnchor(const Vec3& local) { m_connectedAnchor = local; }
    float spring() const { return m_spring; }
    void SetSpring(float k) { m_spring = k; }
    float damper() const { return m_damper; }
    void SetDamper(float c) { m_damper = c; }
    float minDistance() const { return m_minDistance; }
    void SetMinDistance(float d) { m_minDistance = d; }
    float maxDistance() const { return m_maxDistance; }
    void SetMaxDistance(float d) { m_maxDistance = d; }

    // Distance between the two anchor points now [m]; -1 when not connected.
    float CurrentDistance() const;

    void Fields(FieldVisitor& f) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    // Applies this step's spring impulse to the bodies (called by PhysicsWorld before it steps).
    void Apply(float dt);

    Ref<Rigidbody> m_connectedBody;
    Vec3 m_anchor{0.0f};          // [local to this object]
    Vec3 m_connectedAnchor{0.0f}; // [local to the connected body's object]
    float m_spring = 10.0f;       // [N/m]
    float m_damper = 0.2f;        // [N s/m]
    float m_minDistance = 0.0f;   // [m]
    float m_maxDistance = 0.0f;   // [m]
};
} // namespace Engine
