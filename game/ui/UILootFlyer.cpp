/*
 * Puts a loot icon at the screen position of a world point, gives UIMoveToTarget the HUD's
 * transform for that loot type as its target, and picks the sprite. Without a main camera the
 * position stays as it was, and without a HUD the target is null.
 */
#include "game/ui/UILootFlyer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "game/core/GameManager.h"
#include "game/ui/HUD.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::UILootFlyer, "UILootFlyer");

void UILootFlyer::Create(LootType lootType, const Engine::Vec3& worldPos)
{
    // The overlay canvas's world space is screen pixels.
    if (const Engine::Camera* camera = Engine::Camera::main())
    {
        const Engine::Vec3 screen = camera->WorldToScreenPoint(worldPos);
        transform()->SetPosition(Engine::Vec3(screen.x, screen.y, 0.0f));
    }
    const HUD* hud = HUD::Instance();
    Helpers::UIMoveToTarget::Create(hud ? hud->GetLootTypeDisplayTransform(lootType) : nullptr);
    if (Engine::Image* icon = m_imageIcon.Get())
    {
        const GameManagerData& data = GameManager::Data();
        const auto index = static_cast<std::size_t>(lootType);
        // With 4 icons, types 0 to 3 are served; other types and empty entries keep the current
        // sprite.
        if (static_cast<int>(lootType) >= 0 && index < data.m_lootIconsByType.size() &&
            data.m_lootIconsByType[index])
        {
            icon->SetSprite(data.m_lootIconsByType[index]);
        }
    }
}

} // namespace Game
