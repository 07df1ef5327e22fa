// RagdollComponent: turns an animated body of several limbs into a ragdoll (the animation stops,
// the limbs fall with a push) and puts it back into its recorded pose over three physics steps.
// Which scene events start and reset it is the template's business.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

#include <string>
#include <vector>

namespace Engine
{
class Animator;
class GameObject;
class Rigidbody;
class Transform;
} // namespace Engine

namespace Helpers
{

class RagdollComponent final : public Engine::Behaviour
{
public:
    // False (and nothing happens) when the ragdoll is already active.
    bool StartRagdoll(const Engine::Vec3& force, const Engine::Vec3& torque);
    void ResetRagdoll();
    bool IsRagdollActive() const;
    bool IsResetting() const { return m_isResetting; }
    bool IsRagdollPending() const { return m_isRagdollPending; }
    const std::vector<Engine::Ref<Engine::Rigidbody>>& Rigidbodies() const { return m_rigidbodies; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_layerRagdoll", m_layerRagdoll);
        f("m_layerNoCollision", m_layerNoCollision);
        f("m_extraForce", m_extraForce);
        f("m_extraTorque", m_extraTorque);
        f("m_disableObjectsOnRagdoll", m_disableObjectsOnRagdoll);
        f("m_detachOnRagdoll", m_detachOnRagdoll);
        f("m_detachNewParent", m_detachNewParent);
        f("m_animator", m_animator);
    }
    void OnStart() override;
    void OnPhysicsStep() override;

    std::string m_layerRagdoll = "Ragdoll";
    std::string m_layerNoCollision = "NoCollision";
    Engine::Vec3 m_extraForce{0.0f};
    Engine::Vec3 m_extraTorque{0.0f};
    std::vector<Engine::Ref<Engine::GameObject>> m_disableObjectsOnRagdoll;
    std::vector<Engine::Ref<Engine::Rigidbody>> m_detachOnRagdoll;
    Engine::Ref<Engine::Transform> m_detachNewParent;
    Engine::Ref<Engine::Animator> m_animator; // unset: the first below

private:
    Engine::Routine ResetRoutine();

    std::vector<Engine::Ref<Engine::Rigidbody>> m_rigidbodies;
    std::vector<Engine::Vec3> m_rigidbodyStartPositions;
    std::vector<Engine::Quat> m_rigidbodyStartRotations;
    bool m_isResetting = false;
    Engine::Vec3 m_pendingRagdollForce{0.0f};
    Engine::Vec3 m_pendingRagdollTorque{0.0f};
    bool m_isRagdollPending = false;
};

} // namespace Helpers
