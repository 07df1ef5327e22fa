// The UI test scene's driver (assets/ui/scenes/UITest.json): initialises the UI manager on its
// object, shows a HUD bar whose counter glides and whose bar fills, then opens a pop-up window
// over the black background after a delay. Not used by the game.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "helpers/ui/UIElement.h"
#include "helpers/ui/UIFillImage.h"
#include "helpers/ui/UINumberTextAnimator.h"

namespace Helpers
{

class UIShowcase : public Engine::Behaviour
{
public:
    void OnStart() override;
    void OnUpdate() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_hudTemplate", m_hudTemplate);
        f("m_windowTemplate", m_windowTemplate);
        f("m_openAfter", m_openAfter);
        f("m_counterTarget", m_counterTarget);
        f("m_fillTarget", m_fillTarget);
    }

private:
    Engine::AssetRef<Engine::Template> m_hudTemplate;
    Engine::AssetRef<Engine::Template> m_windowTemplate;
    float m_openAfter = 0.5f;      // [s, unscaled] before the window opens
    double m_counterTarget = 1250; // where the HUD counter glides to
    float m_fillTarget = 0.7f;

    UINumberTextAnimator m_counter{0.0, true, 1.0f, 0.5f};
    Engine::Ref<Engine::Text> m_counterText;
    Engine::Ref<UIFillImage> m_fill;
    Engine::Ref<UIElement> m_window;
    float m_time = 0.0f; // [s, unscaled] since start
};

} // namespace Helpers
