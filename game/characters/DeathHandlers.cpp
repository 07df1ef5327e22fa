/*
 * Reacts to the death signal of the CharacterStatus on the same object, which both handlers
 * subscribe to in OnStart. The player's handler acts at once and enables its components again on
 * the revive signal. The unit's handler only notes the attacker's position and starts a timer;
 * OnUpdate does the rest once that runs out, ending with the object's destruction.
 */
#include "game/characters/DeathHandlers.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterStatus.h"
#include "game/combat/CharacterInteractionTrigger.h"
#include "game/combat/CombatLevel.h"
#include "game/loot/Resource.h"
#include "game/ui/GameUIManager.h"
#include "helpers/ui/UIElement.h"
#include "helpers/ui/UILayer.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::PlayerDeathHandler, "PlayerDeathHandler");
TOLLBROOK_REGISTER_COMPONENT(Game::UnitDeathHandler, "UnitDeathHandler");

void PlayerDeathHandler::OnStart()
{
    m_status = gameObject()->GetComponent<CharacterStatus>();
    m_movement = gameObject()->GetComponent<CharacterMovement>();
    m_interactionTrigger = gameObject()->GetComponentInChildren<CharacterInteractionTrigger>(true);
    if (CharacterStatus* status = m_status.Get())
    {
        m_deathSubscription = status->OnDeath.Subscribe([this](Engine::Vec3) { OnDied(); });
        m_reviveSubscription = status->OnRevived.Subscribe([this] { OnRevivedCallback(); });
    }
}

// Components are disabled, not removed, so that OnRevivedCallback can enable the same ones again.
// Each part is optional: without a UI manager or death template the animation is still triggered.
void PlayerDeathHandler::OnDied()
{
    if (CharacterMovement* movement = m_movement.Get())
    {
        movement->SetEnabled(false);
    }
    if (CharacterInteractionTrigger* trigger = m_interactionTrigger.Get())
    {
        trigger->SetEnabled(false);
    }
    if (GameUIManager* ui = GameUIManager::Instance())
    {
        if (const Engine::Template* window = ui->m_deathTemplate.Get())
        {
            ui->Add<Helpers::UIElement>(*window, Helpers::UILifeTime::Permanent, false,
                                        Helpers::UILayer::PopupWindow);
        }
    }
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetTrigger("death");
    }
}

void PlayerDeathHandler::OnRevivedCallback()
{
    if (CharacterMovement* movement = m_movement.Get())
    {
        movement->SetEnabled(true);
    }
    if (CharacterInteractionTrigger* trigger = m_interactionTrigger.Get())
    {
        trigger->SetEnabled(true);
    }
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetTrigger("revive");
    }
}

bool UnitDeathHandler::RollsLoot(float chance)
{
    // The comparison is strict: with a chance of 0.25, a draw of 0.2 drops and a draw of 0.25 does
    // not.
    return Engine::Random::ValueHalfOpen() < chance;
}

void UnitDeathHandler::OnStart()
{
    m_status = gameObject()->GetComponent<CharacterStatus>();
    m_resource = gameObject()->GetComponent<Resource>();
    if (CharacterStatus* status = m_status.Get())
    {
        m_deathSubscription = status->OnDeath.Subscribe(
            [this](Engine::Vec3 attackerPos)
            {
                // Kept because the loot spawns in a later update, after the signal's argument is
                // gone.
                m_attackerPos = attackerPos;
                m_timer.Start(m_delayDestroyOnDeath);
            });
    }
}

void UnitDeathHandler::OnUpdate()
{
    m_timer.UpdateScaled();
    if (!m_timer.Elapsed())
    {
        return;
    }
    m_timer.Stop();
    // A body without a Resource has nothing to drop.
    if (Resource* resource = m_resource.Get(); RollsLoot(m_lootDropChance) && resource)
    {
        // The roll comes first in the condition, so a random number is drawn even without a
        // Resource.
        resource->SpawnLoot(m_attackerPos);
    }
    // The kill counts when the body goes, not at death: with the default delay, an enemy dying at
    // 10 s is counted at about 15 s.
    if (const CharacterStatus* status = m_status.Get(); status && status->Type() == CharacterType::EnemyUnit)
    {
        CombatLevel::AddEnemyKill();
    }
    Engine::Object::Destroy(gameObject());
}

} // namespace Game
