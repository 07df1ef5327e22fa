/*
 * Creation writes the amount and the icon once. After that, trigger events from the player's
 * colliders drive one open flag, which SetOpen mirrors into the animator. The payout is separate
 * from that flag: OnAdClosed finds the player's holder through the current level when it is
 * called, and does not ask whether the offer is open.
 */
#include "game/loot/UIWSGetLootRV.h"

#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Sprite.h"
#include "game/characters/PlayerInput.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/LootHolder.h"

#include <fmt/format.h>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::UIWSGetLootRV, "UIWSGetLootRV");

namespace
{
bool IsPlayerCollider(const Engine::Collider* other)
{
    return other && other->gameObject()->GetComponentInParent<PlayerInput>() != nullptr;
}
} // namespace

void UIWSGetLootRV::OnCreate()
{
    if (Engine::WorldText* text = m_textLootCount.Get())
    {
        text->SetText(fmt::format("+{0}", m_lootCount));
    }
    if (Engine::SpriteRenderer* icon = m_lootIcon.Get())
    {
        const GameManagerData& data = GameManager::Data();
        const auto index = static_cast<std::size_t>(m_lootType);
        // The sign is tested on the int because a negative type cast to size_t becomes a huge
        // index. A type outside the table leaves the icon with the sprite it already has.
        if (static_cast<int>(m_lootType) >= 0 && index < data.m_lootIconsByType.size())
        {
            if (const Engine::Sprite* sprite = data.m_lootIconsByType[index].Get())
            {
                icon->SetSprite(sprite->sharedTexture(), Engine::Vec4(sprite->uvMin().x, sprite->uvMin().y,
                                                                      sprite->uvMax().x, sprite->uvMax().y));
            }
        }
    }
}

void UIWSGetLootRV::SetOpen(bool open)
{
    m_isOpen = open;
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetBool(OPEN_PARAM, open);
    }
}

void UIWSGetLootRV::OnTriggerEnter(Engine::Collider* other)
{
    if (IsPlayerCollider(other))
    {
        SetOpen(true);
    }
}

void UIWSGetLootRV::OnTriggerExit(Engine::Collider* other)
{
    if (IsPlayerCollider(other))
    {
        SetOpen(false);
    }
}

void UIWSGetLootRV::OnAdClosed(bool rewardEarned)
{
    const LevelManager* level = LevelManager::Instance();
    LootHolder* holder = level ? level->PlayerLootHolder() : nullptr;
    // Without a reward, a level or a holder nothing is granted, and the offer stays as it was.
    if (!rewardEarned || !holder)
    {
        return;
    }
    holder->AddLoot(m_lootType, m_lootCount, true, std::nullopt, std::nullopt, true, true);
}

} // namespace Game
