// RigidbodyDisabler: freezes the physics of a loot item or resource piece far from the player
// (kinematic, on "Ignore Raycast") and wakes it when the player comes back within range.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

namespace Engine
{
class Rigidbody;
}

namespace Game
{

class Loot;

class RigidbodyDisabler final : public Engine::Behaviour
{
public:
    bool IsDisabled() const { return m_isDisabled; }
    // While held, the body is left alone (a tree's segments wait kinematic until they may settle).
    void SetHold(bool hold) { m_hold = hold; }
    bool IsHeld() const { return m_hold; }

    void OnStart() override;
    void OnPhysicsStep() override;

private:
    bool m_isDisabled = false;
    bool m_hold = false;
    Engine::Ref<Engine::Rigidbody> m_rigidbody;
    Engine::Ref<Loot> m_loot;
    int m_layerNoCollision = 2;
    int m_layerDefault = 0;
};

} // namespace Game
