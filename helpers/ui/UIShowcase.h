// The UI test scene's driver (assets/ui/scenes/UITest.json): initialises the UI manager on its
// object, shows a HUD bar whose counter glides and whose bar fills, then opens a pop-up window
// over the black background after a delay; status bars (a bar, a row of hearts) follow world
// objects found by name and take a hit after a while. Not used by the game.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/ui/Text.h"
#include "helpers/ui/StatusBar.h"
#include "helpers/ui/UIElement.h"
#include "helpers/ui/UIFillImage.h"
#include "helpers/ui/UINumberTextAnimator.h"

#include <string>
#include <vector>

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
        f("m_statusBars", m_statusBars);
        f("m_statusBarTargets", m_statusBarTargets);
        f("m_statusBarOffset", m_statusBarOffset);
        f("m_statusBarSize", m_statusBarSize);
        f("m_statusBarColor", m_statusBarColor);
        f("m_statusBarMaxValue", m_statusBarMaxValue);
        f("m_statusBarValueAfterHit", m_statusBarValueAfterHit);
        f("m_statusBarHitAfter", m_statusBarHitAfter);
    }

private:
    Engine::AssetRef<Engine::Template> m_hudTemplate;
    Engine::AssetRef<Engine::Template> m_windowTemplate;
    float m_openAfter = 0.5f;      // [s, unscaled] before the window opens
    double m_counterTarget = 1250; // where the HUD counter glides to
    float m_fillTarget = 0.7f;
    std::vector<Engine::Ref<StatusBar>> m_statusBars;
    std::vector<std::string> m_statusBarTargets; // names of the world objects followed, one a bar
    Engine::Vec2 m_statusBarOffset{0.0f, 50.0f};
    Engine::Vec2 m_statusBarSize{260.0f, 40.0f};
    Engine::Color m_statusBarColor = Engine::Color::Green();
    int m_statusBarMaxValue = 7;
    int m_statusBarValueAfterHit = 3;
    float m_statusBarHitAfter = 0.8f; // [s, unscaled]

    UINumberTextAnimator m_counter{0.0, true, 1.0f, 0.5f};
    Engine::Ref<Engine::Text> m_counterText;
    Engine::Ref<UIFillImage> m_fill;
    Engine::Ref<UIElement> m_window;
    float m_time = 0.0f; // [s, unscaled] since start
    bool m_statusBarsHit = false;
};

} // namespace Helpers
