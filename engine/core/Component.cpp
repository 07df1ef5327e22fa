/*
 * Carries a behaviour through its lifecycle as its enabled flag and its object's activity change,
 * and passes routine calls to the current world. Activate runs OnCreate once, then OnEnable, and
 * queues the behaviour for its start; Deactivate undoes the enabling. m_enableNotified pairs
 * OnEnable with OnDisable, and m_runnable is the state the world's frame lists follow.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

namespace Engine
{
Transform* Component::transform() const
{
    return m_gameObject ? m_gameObject->transform() : nullptr;
}

const char* Component::TypeName() const
{
    return ComponentRegistry::NameOf(*this);
}

const std::string& Component::name() const
{
    return m_gameObject->name();
}
const std::string& Component::tag() const
{
    return m_gameObject->tag();
}
bool Component::CompareTag(const std::string& t) const
{
    return m_gameObject && m_gameObject->CompareTag(t);
}

void Behaviour::SetEnabled(bool enabled)
{
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    GameObject* go = gameObject();
    // The flag is stored even when no callback runs now; Activate reads it later.
    if (!go || !go->activeInHierarchy() || go->IsUnderConstruction() || IsDestroyPending()) return;
    if (enabled)
        Activate();
    else
        Deactivate();
}

void Behaviour::Activate()
{
    if (!m_created)
    {
        // Set first, so that toggling enabled inside OnCreate can't run it a second time.
        m_created = true;
        OnCreate();
    }
    // OnCreate may have disabled or destroyed this behaviour or deactivated its object.
    if (!m_enabled || IsDestroyPending() || m_enableNotified || !gameObject()->activeInHierarchy()) return;
    SetRunnable(true);
    // Set before OnEnable: if that call disables the behaviour, Deactivate still sends the
    // matching OnDisable.
    m_enableNotified = true;
    OnEnable();
    World::Current()->QueueStart(this);
}

void Behaviour::SetRunnable(bool runnable)
{
    if (m_runnable == runnable) return;
    m_runnable = runnable;
    // Before its start the behaviour is in no frame list, so there is no copy to update.
    if (m_started) World::OnBehaviourRunnableChanged(this);
}

void Behaviour::Deactivate()
{
    SetRunnable(false);
    if (m_enableNotified)
    {
        m_enableNotified = false;
        OnDisable();
    }
}

uint64_t Behaviour::StartRoutine(Routine routine)
{
    World* world = World::Current();
    if (!world || IsDestroyPending() || !gameObject() || !gameObject()->activeInHierarchy())
        return 0; // an inactive object cannot run routines
    return world->Routines().Start(this, std::move(routine));
}

void Behaviour::StopRoutine(uint64_t id)
{
    if (World* w = World::Current()) w->Routines().Stop(id);
}

void Behaviour::StopAllRoutines()
{
    if (World* w = World::Current()) w->Routines().StopAll(this);
}

bool Behaviour::IsRoutineRunning(uint64_t id) const
{
    World* w = World::Current();
    return w && w->Routines().IsRunning(id);
}
} // namespace Engine
