/*
 * Turns physics contacts into damage. Each of the three trigger callbacks checks its own flag and
 * then hands the collider to Touch, which looks for a character on the collider's object or its
 * parents and calls ApplyDamage if that character's kind is listed.
 */
#include "game/combat/DamageTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/characters/CharacterStatus.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::DamageTrigger, "DamageTrigger");

void DamageTrigger::ApplyDamage(CharacterStatus& status)
{
    status.TakeDamage(m_damage, transform()->position(), m_knockBack, 0);
}

void DamageTrigger::Touch(Engine::Collider* other)
{
    CharacterStatus* status = other ? other->gameObject()->GetComponentInParent<CharacterStatus>() : nullptr;
    // An empty list matches no kind, so the volume then hurts nobody.
    if (status &&
        std::find(m_characterTypes.begin(), m_characterTypes.end(), status->Type()) != m_characterTypes.end())
    {
        ApplyDamage(*status);
    }
}

void DamageTrigger::OnTriggerEnter(Engine::Collider* other)
{
    if (m_onEnter)
    {
        Touch(other);
    }
}

void DamageTrigger::OnTriggerStay(Engine::Collider* other)
{
    if (m_onStay)
    {
        Touch(other);
    }
}

void DamageTrigger::OnTriggerExit(Engine::Collider* other)
{
    if (m_onExit)
    {
        Touch(other);
    }
}

} // namespace Game
