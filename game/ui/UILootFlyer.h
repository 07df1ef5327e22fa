// UILootFlyer: the icon that flies from a collected item's screen point to its HUD counter.
#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Image.h"
#include "game/core/GameTypes.h"
#include "helpers/ui/UIMoveToTarget.h"

namespace Game
{

class UILootFlyer final : public Helpers::UIMoveToTarget
{
public:
    void Create(LootType lootType, const Engine::Vec3& worldPos);

    void Fields(Engine::FieldVisitor& f) override
    {
        Helpers::UIMoveToTarget::Fields(f);
        f("m_imageIcon", m_imageIcon);
    }

    Engine::Ref<Engine::Image> m_imageIcon;
};

} // namespace Game
