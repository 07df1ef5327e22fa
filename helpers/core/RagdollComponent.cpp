/*
 * Switches a set of rigid bodies between animated and physics-driven motion and can put them back
 * where they stood at start. A start request only stores the push and sets a pending flag; the
 * next physics step that finds no reset running hands the limbs to physics. The reset is a routine
 * spread over physics steps, and its flag holds back a pending start until it ends. The layer of
 * the first recorded body tells whether the ragdoll is active.
 */
#include "helpers/core/RagdollComponent.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::RagdollComponent, "RagdollComponent");

void RagdollComponent::OnStart()
{
    if (!m_animator)
    {
        m_animator = gameObject()->GetComponentInChildren<Engine::Animator>(true);
    }
    // The three lists share one index per body, which the reset relies on. The poses are world
    // poses, so a reset returns the limbs to where they were at start, even if the object has
    // moved since.
    for (Engine::Rigidbody* body : gameObject()->GetComponentsInChildren<Engine::Rigidbody>(true))
    {
        m_rigidbodies.emplace_back(body);
        m_rigidbodyStartPositions.push_back(body->transform()->position());
        m_rigidbodyStartRotations.push_back(body->transform()->rotation());
    }
}

bool RagdollComponent::IsRagdollActive() const
{
    if (m_rigidbodies.empty())
    {
        return false;
    }
    const Engine::Rigidbody* first = m_rigidbodies.front().Get();
    return first && first->gameObject()->layer() == Engine::Layers::NameToLayer(m_layerRagdoll);
}

// A second call before the push is applied replaces the stored force and torque; they don't add
// up.
bool RagdollComponent::StartRagdoll(const Engine::Vec3& force, const Engine::Vec3& torque)
{
    if (IsRagdollActive())
    {
        return false;
    }
    m_pendingRagdollForce = force + m_extraForce;
    m_pendingRagdollTorque = torque + m_extraTorque;
    m_isRagdollPending = true;
    // Detaching and hiding happen at once, without waiting for the physics step that releases the
    // limbs.
    for (const Engine::Ref<Engine::Rigidbody>& ref : m_detachOnRagdoll)
    {
        Engine::Rigidbody* body = ref.Get();
        if (!body)
        {
            continue;
        }
        body->transform()->SetParent(m_detachNewParent.Get(), true);
        if (Engine::Collider* collider = body->gameObject()->GetComponent<Engine::Collider>())
        {
            collider->SetEnabled(true);
        }
        body->SetKinematic(false);
    }
    for (const Engine::Ref<Engine::GameObject>& ref : m_disableObjectsOnRagdoll)
    {
        if (Engine::GameObject* go = ref.Get())
        {
            go->SetActive(false);
        }
    }
    return true;
}

void RagdollComponent::OnPhysicsStep()
{
    if (!m_isRagdollPending || m_isResetting)
    {
        return;
    }
    // The animator goes off first, or it would go on posing the limbs against the physics.
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetEnabled(false);
    }
    const int layer = Engine::Layers::NameToLayer(m_layerRagdoll);
    for (const Engine::Ref<Engine::Rigidbody>& ref : m_rigidbodies)
    {
        if (Engine::Rigidbody* body = ref.Get())
        {
            if (layer >= 0)
            {
                body->gameObject()->SetLayer(layer);
            }
            body->SetKinematic(false);
            // Every body receives the full impulse, not a share of it, so more limbs mean a larger
            // total push.
            body->AddForce(m_pendingRagdollForce, Engine::ForceMode::Impulse);
            body->AddTorque(m_pendingRagdollTorque, Engine::ForceMode::Impulse);
        }
    }
    m_isRagdollPending = false;
}

void RagdollComponent::ResetRagdoll()
{
    if (m_isResetting)
    {
        return;
    }
    // Set before the routine starts, so a repeated call is refused and no pending start can run in
    // between.
    m_isResetting = true;
    StartRoutine(ResetRoutine());
}

Engine::Routine RagdollComponent::ResetRoutine()
{
    const int layer = Engine::Layers::NameToLayer(m_layerNoCollision);
    for (std::size_t i = 0; i < m_rigidbodies.size(); ++i)
    {
        if (Engine::Rigidbody* body = m_rigidbodies[i].Get())
        {
            // Kinematic first, so that forces no longer move the limbs while the pose is restored
            // across steps.
            body->SetKinematic(true);
            if (layer >= 0)
            {
                body->gameObject()->SetLayer(layer);
            }
            body->SetVelocity(Engine::Vec3(0.0f));
            body->SetAngularVelocity(Engine::Vec3(0.0f));
            body->SetRotation(m_rigidbodyStartRotations[i]);
            body->ResetCenterOfMass();
            body->ResetInertiaTensor();
        }
    }
    // Rotations get a physics step of their own before the positions are set.
    co_await Engine::WaitPhysicsStep();
    for (std::size_t i = 0; i < m_rigidbodies.size(); ++i)
    {
        if (Engine::Rigidbody* body = m_rigidbodies[i].Get())
        {
            body->SetPosition(m_rigidbodyStartPositions[i]);
        }
    }
    co_await Engine::WaitPhysicsStep();
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetEnabled(true);
    }
    // Cleared last: from here on a start requested during the reset can take effect.
    m_isResetting = false;
}

} // namespace Helpers
