// UIWSGetLootRV: a world-space offer that grants a fixed amount of loot for a watched rewarded ad.
// It opens while the player stands in its volume. The ad button comes with the ads; until then
// the button object stays inactive and the credit runs through OnAdClosed.
#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/text/WorldText.h"
#include "game/core/GameTypes.h"

namespace Game
{

class UIWSGetLootRV final : public Engine::Behaviour
{
public:
    static constexpr const char* OPEN_PARAM = "isOpen";

    // The ad's close handler: a watched ad credits m_lootCount of m_lootType to the player's holder,
    // with feedback, on the stack, beyond the capacity. The offer stays for further ads.
    void OnAdClosed(bool rewardEarned);
    bool IsOpen() const { return m_isOpen; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_lootType", m_lootType);
        f("m_lootCount", m_lootCount);
        f("m_animator", m_animator);
        f("m_rvButtonGetLoot", m_rvButtonGetLoot);
        f("m_lootIcon", m_lootIcon);
        f("m_textLootCount", m_textLootCount);
    }
    void OnCreate() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;

    LootType m_lootType = LootType::Gold;
    int m_lootCount = 50;
    Engine::Ref<Engine::Animator> m_animator;
    Engine::Ref<Engine::GameObject> m_rvButtonGetLoot;
    Engine::Ref<Engine::SpriteRenderer> m_lootIcon;
    Engine::Ref<Engine::WorldText> m_textLootCount;

private:
    void SetOpen(bool open);
    bool m_isOpen = false;
};

} // namespace Game
