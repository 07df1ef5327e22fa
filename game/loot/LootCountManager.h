// The HUD's loot counters: LootCountManager computes each type's text from the player's holder
// (animated, idle-game format, with capacity when it is on) and which types have been seen;
// one LootCountDisplay per type shows its text and takes layout room only while visible.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"
#include "game/core/GameTypes.h"
#include "helpers/ui/UINumberTextAnimator.h"

#include <array>
#include <string>

namespace Game
{

class LootHolder;

class LootCountManager final : public Engine::Behaviour
{
public:
    static constexpr std::size_t TYPE_COUNT = static_cast<std::size_t>(LootType::Count);

    static LootCountManager* Instance();

    const std::string& GetLootCountString(LootType lootType) const;
    bool IsLootCountVisible(LootType lootType) const;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_lootCountTextAnimDuration", m_lootCountTextAnimDuration);
    }
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    float m_lootCountTextAnimDuration = 0.3f; // [s]

private:
    // The player's holder once its first frame has run; before that the saved counts stay shown.
    const LootHolder* Holder() const;

    std::array<std::string, TYPE_COUNT> m_lootCountStrings;
    std::array<bool, TYPE_COUNT> m_lootCountsVisible{};
    std::array<Helpers::UINumberTextAnimator, TYPE_COUNT> m_lootCountAnimators;
};

class LootCountDisplay final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_lootType", m_lootType);
        f("m_textLootCount", m_textLootCount);
        f("m_child", m_child);
        f("m_flyerTarget", m_flyerTarget);
    }
    void OnStart() override;
    void OnUpdate() override;

    LootType m_lootType = LootType::Gold;
    Engine::Ref<Engine::Text> m_textLootCount;
    Engine::Ref<Engine::GameObject> m_child;
    Engine::Ref<Engine::Transform> m_flyerTarget;

private:
    float m_startHeight = 0.0f;
    Engine::Ref<Engine::LayoutElement> m_layout;
};

} // namespace Game
