// The scene utility components.
#include "helpers/core/SceneUtilities.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/physics/Rigidbody.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::TriggerEventForwarder, "TriggerEventForwarder");
TOLLBROOK_REGISTER_COMPONENT(Helpers::ExtraGravity, "ExtraGravity");
TOLLBROOK_REGISTER_COMPONENT(Helpers::OnlyActiveInDebug, "OnlyActiveInDebug");
TOLLBROOK_REGISTER_COMPONENT(Helpers::OnlyActiveInEditor, "OnlyActiveInEditor");

namespace
{

// Deactivated first, so that no other component of the object creates or starts before the
// deferred destruction at the end of the frame.
void TakeOut(Engine::GameObject* go)
{
    go->SetActive(false);
    Engine::Object::Destroy(go);
}

} // namespace

void TriggerEventForwarder::OnTriggerEnter(Engine::Collider* other)
{
    OnTriggerEnterEvent.Invoke(other);
}
void TriggerEventForwarder::OnTriggerStay(Engine::Collider* other)
{
    OnTriggerStayEvent.Invoke(other);
}
void TriggerEventForwarder::OnTriggerExit(Engine::Collider* other)
{
    OnTriggerExitEvent.Invoke(other);
}

void ExtraGravity::OnCreate()
{
    m_rigidbody = gameObject()->GetComponent<Engine::Rigidbody>();
}

void ExtraGravity::OnStart()
{
    // Objects built in code may add the body after this component.
    if (!m_rigidbody)
    {
        m_rigidbody = gameObject()->GetComponent<Engine::Rigidbody>();
    }
    if (!m_rigidbody)
    {
        Engine::Log::Error("ExtraGravity on {0}: no rigid body on the object; it adds nothing",
                           gameObject()->name());
    }
}

void ExtraGravity::OnPhysicsStep()
{
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->AddForce(Engine::Vec3(0.0f, -m_gravity, 0.0f), Engine::ForceMode::Force);
    }
}

void OnlyActiveInDebug::OnCreate()
{
    TakeOut(gameObject());
}

void OnlyActiveInEditor::OnCreate()
{
    TakeOut(gameObject());
}

} // namespace Helpers
