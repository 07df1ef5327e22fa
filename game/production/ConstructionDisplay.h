// The floating display above a construction site: one row per loot type the site still needs,
// with the count left gliding down as it is paid, and a bar of the overall progress. The whole
// display vanishes when nothing is left to pay.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "game/core/GameTypes.h"
#include "helpers/ui/UINumberTextAnimator.h"

#include <vector>

namespace Engine
{
class SpriteRenderer;
class Transform;
class WorldText;
} // namespace Engine

namespace Game
{

class ConstructionTrigger;
class GameManagerData;

class ConstructionDisplayElement final : public Engine::Behaviour
{
public:
    static constexpr float EPSILON = 0.001f;

    // Starts the row at `countLeft` without a glide and shows the type's icon.
    void SetValues(LootType lootType, int countLeft, float textAnimDuration,
                   const GameManagerData* data = nullptr);
    // Glides down to `countLeft`; a rise (a new level asks for more) jumps there at once.
    void UpdateManually(int countLeft);

    LootType Type() const { return m_lootType; }
    double AnimatedValue() const { return m_textAnimator.CurrentValue(); }
    const std::string& Text() const { return m_textAnimator.Text(); }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_textCountLeft", m_textCountLeft);
        f("m_imageLootIcon", m_imageLootIcon);
    }

    Engine::Ref<Engine::WorldText> m_textCountLeft;
    Engine::Ref<Engine::SpriteRenderer> m_imageLootIcon;

private:
    void WriteText();

    Helpers::UINumberTextAnimator m_textAnimator;
    LootType m_lootType = LootType::Wood;
};

class ConstructionDisplay final : public Engine::Behaviour
{
public:
    // The bar's share [0, 1]: 1 when nothing is left, also for a site that needs nothing.
    float FillAmount() const { return m_fillAmount; }
    const std::vector<Engine::Ref<ConstructionDisplayElement>>& Elements() const { return m_elements; }
    void UseData(const GameManagerData* data) { m_dataOverride = data; }

    void Fields(Engine::FieldVisitor& f) override;
    void OnUpdate() override;

    Engine::Ref<ConstructionTrigger> m_constructionTrigger;
    Engine::AssetRef<Engine::Template> m_elementTemplate;
    Engine::Ref<Engine::Transform> m_elementParent;
    float m_textAnimDuration = 0.5f; // [s]
    float m_rowSpacing = 0.6f;       // [m] between shown rows, downwards from the parent
    // Scaled along its local x by the fill (none: no bar).
    Engine::Ref<Engine::Transform> m_progressImage;

private:
    void FirstFrame();
    void SetChildrenActive(bool active);

    std::vector<Engine::Ref<ConstructionDisplayElement>> m_elements;
    float m_fillAmount = 0.0f;
    float m_progressFullScaleX = 1.0f;
    bool m_started = false;
    bool m_childrenShown = true;
    const GameManagerData* m_dataOverride = nullptr;
};

} // namespace Game
