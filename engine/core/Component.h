// Components live on game objects. Behaviours add an enabled flag and the lifecycle callbacks
// the world's frame loop calls (see World.h for the order).
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <type_traits>

namespace Engine
{
class GameObject;
class Transform;
class Collider;
struct Collision;
class Routine;
struct RoutineTask;

class Component : public Object
{
public:
    GameObject* gameObject() const { return m_gameObject; }
    Transform* transform() const;
    // The registered type name (as written in templates), or "" when not registered.
    const char* TypeName() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    // Editor fields; see Fields.h.
    virtual void Fields(FieldVisitor&) {}

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class World;
    GameObject* m_gameObject = nullptr;
};

// Which lifecycle callbacks a behaviour type overrides; found at compile time so that the
// world walks only the behaviours that have work in a phase.
enum CallbackMask : uint32_t
{
    CB_UPDATE = 1u << 0,
    CB_LATE_UPDATE = 1u << 1,
    CB_PHYSICS_STEP = 1u << 2,
};

class Behaviour : public Component
{
public:
    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy, and not being destroyed.
    bool isActiveAndEnabled() const { return m_runnable; }

    // Lifecycle (see World.h for when each is called).
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnPhysicsStep() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationQuit() {}

    // Routines run after the frame step; they stop when this behaviour is destroyed or its
    // object is deactivated (not when only `enabled` goes off). Runs to the first wait at once.
    uint64_t StartRoutine(Routine routine);
    void StopRoutine(uint64_t id);
    void StopAllRoutines();
    bool IsRoutineRunning(uint64_t id) const;

    bool HasCreated() const { return m_created; }
    bool HasStarted() const { return m_started; }
    uint32_t Callbacks() const { return m_callbacks; }

protected:
    Behaviour() = default;

private:
    friend class GameObject;
    friend class World;
    template <class T> friend void SetCallbackMask(Behaviour* b);
    // Creation (once) and enabling when the behaviour becomes active and enabled.
    void Activate();
    // Disabling when it stops being active and enabled.
    void Deactivate();
    // Kept "active and enabled"; the world's frame lists hold a copy of it.
    void SetRunnable(bool runnable);
    bool m_runnable = false;
    bool m_enabled = true;
    bool m_created = false;        // OnCreate ran
    bool m_started = false;        // OnStart ran
    bool m_startQueued = false;    // waiting in the world's start list
    bool m_enableNotified = false; // OnEnable ran without a matching OnDisable
    uint8_t m_callbacks = 0;       // CallbackMask bits
    // Place in the world's update, late-update and physics-step lists once started.
    static constexpr uint32_t NOT_LISTED = ~0u;
    uint32_t m_listSlot[3] = {NOT_LISTED, NOT_LISTED, NOT_LISTED};
};

template <class T> void SetCallbackMask(Behaviour* b)
{
    uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnUpdate), void (Behaviour::*)()>) mask |= CB_UPDATE;
    if constexpr (!std::is_same_v<decltype(&T::OnLateUpdate), void (Behaviour::*)()>) mask |= CB_LATE_UPDATE;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Behaviour::*)()>)
        mask |= CB_PHYSICS_STEP;
    b->m_callbacks = static_cast<uint8_t>(mask);
}
} // namespace Engine
