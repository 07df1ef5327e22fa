// Small components that level and template objects carry: TriggerEventForwarder (lets another
// component hear this object's trigger contacts), ExtraGravity (falls faster than gravity
// alone), and OnlyActiveInDebug / OnlyActiveInEditor (development aids that never reach the game).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "helpers/core/Multicast.h"

namespace Engine
{
class Collider;
class Rigidbody;
} // namespace Engine

namespace Helpers
{

// Raises enter, stay (every physics step) and exit of its object's trigger volume with the other
// collider. Subscribers unsubscribe themselves when they go.
class TriggerEventForwarder final : public Engine::Behaviour
{
public:
    Multicast<Engine::Collider*> OnTriggerEnterEvent;
    Multicast<Engine::Collider*> OnTriggerStayEvent;
    Multicast<Engine::Collider*> OnTriggerExitEvent;

    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerStay(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;
};

// Adds a constant downward force [N] on the body of the same object every physics step, on top
// of the world's gravity.
class ExtraGravity final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("m_gravity", m_gravity); }
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;

    float m_gravity = 10.0f; // [N] along world -Y

private:
    Engine::Ref<Engine::Rigidbody> m_rigidbody;
};

// Development aids: the object is taken out at creation, before any of its components starts,
// so it never appears in the game.
class OnlyActiveInDebug final : public Engine::Behaviour
{
public:
    void OnCreate() override;
};

class OnlyActiveInEditor final : public Engine::Behaviour
{
public:
    void OnCreate() override;
};

} // namespace Helpers
