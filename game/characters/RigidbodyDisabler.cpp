/*
 * Compares the body's distance to the player with the configured range in every physics step and
 * switches the kinematic flag and the layer together. OnStart caches the body, the loot and the
 * object's own layer, which must be read before the first switch so that waking can restore it.
 */
#include "game/characters/RigidbodyDisabler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Registry.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/Loot.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::RigidbodyDisabler, "RigidbodyDisabler");

void RigidbodyDisabler::OnStart()
{
    m_rigidbody = gameObject()->GetComponent<Engine::Rigidbody>();
    m_loot = gameObject()->GetComponent<Loot>();
    if (!m_rigidbody)
    {
        // Without a body there is nothing to freeze, so the component removes itself.
        Engine::Object::Destroy(this);
        return;
    }
    m_layerDefault = gameObject()->layer();
    const int ignore = Engine::Layers::NameToLayer("Ignore Raycast");
    // A negative result means the layer name is unknown; index 2 is used then.
    m_layerNoCollision = ignore >= 0 ? ignore : 2;
}

void RigidbodyDisabler::OnPhysicsStep()
{
    Engine::Rigidbody* body = m_rigidbody.Get();
    if (!body || m_hold)
    {
        return;
    }
    // Loot that has left Idle keeps the physics state it has; the distance is not even looked at.
    if (const Loot* loot = m_loot.Get(); loot && loot->State() != LootState::Idle)
    {
        return;
    }
    // Without a player nothing is far from it.
    const LevelManager* level = LevelManager::Instance();
    const Engine::GameObject* player = level ? level->PlayerObject() : nullptr;
    bool disable = false;
    if (player)
    {
        const Engine::Vec3 a = player->transform()->position();
        const Engine::Vec3 b = body->transform()->position();
        const float dx = a.x - b.x;
        const float dz = a.z - b.z;
        const float range = GameManager::Data().m_rigidbodyDisableRange;
        // Squared planar distance, so height is ignored and no root is needed. With a range of 10,
        // offsets of 6 and 8 give 100 >= 100, which already freezes the body.
        disable = dx * dx + dz * dz >= range * range;
    }
    m_isDisabled = disable;
    if (body->isKinematic() != disable)
    {
        body->SetKinematic(disable);
    }
    const int layer = disable ? m_layerNoCollision : m_layerDefault;
    if (gameObject()->layer() != layer)
    {
        gameObject()->SetLayer(layer);
    }
}

} // namespace Game
