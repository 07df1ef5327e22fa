// UIShowcase: the test scene's sequence of HUD, glide and pop-up.
#include "helpers/ui/UIShowcase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "helpers/ui/UILayer.h"
#include "helpers/ui/UIManager.h"

namespace Helpers
{

// Drives a demonstration of the UI on the object that also holds the manager. OnStart initialises
// the manager, opens the HUD, attaches the status bars and sets the glide targets; OnUpdate then
// advances the counter, changes the status bars once and opens the pop-up, each at its own delay.
// Parts missing from the scene are skipped, and the rest still runs.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIShowcase, "UIShowcase");

void UIShowcase::OnStart()
{
    UIManager* manager = gameObject()->GetComponent<UIManager>();
    if (!manager)
    {
        Engine::Log::Error("UIShowcase on '{0}': no UIManager on the same object", name());
        return;
    }
    // Must come before any activation: Init picks the parent of the elements, records the layers
    // and makes this manager the one OnUpdate finds through InstanceBase.
    manager->Init(nullptr, nullptr, UILayer::MessageBox, UILayer::PopupWindow, UILayer::BlackBackground,
                  UILayer::DebugUI, UILayer::PrivacyPolicy);
    if (m_hudTemplate)
    {
        if (UIElement* hud = manager->ActivateUniqueUIElement(*m_hudTemplate.Get(), UILifeTime::CurrentScene,
                                                              false, UILayer::HUD))
        {
            // A HUD without a "Counter" child leaves the text reference empty; the counter then
            // still glides, unseen.
            if (Engine::Transform* counter = hud->transform()->Find("Counter"))
            {
                m_counterText = counter->gameObject()->GetComponent<Engine::Text>();
            }
            m_fill = hud->gameObject()->GetComponentInChildren<UIFillImage>();
        }
    }
    for (std::size_t i = 0; i < m_statusBars.size(); ++i)
    {
        StatusBar* bar = m_statusBars[i].Get();
        // Bars and target names are paired by index. With three bars and two names, the third bar
        // gets no target, is logged and is skipped.
        Engine::GameObject* target =
            i < m_statusBarTargets.size() ? Engine::World::Current()->Find(m_statusBarTargets[i]) : nullptr;
        if (!bar || !target)
        {
            Engine::Log::Error("UIShowcase on '{0}': status bar {1} has no bar or no world object to follow",
                               name(), i);
            continue;
        }
        bar->Create(gameObject()->GetComponent<Engine::Canvas>(), target->transform(), m_statusBarOffset,
                    m_statusBarSize, m_statusBarColor, m_statusBarMaxValue, m_statusBarMaxValue);
    }
    m_counter.SetTargetValue(m_counterTarget);
    if (UIFillImage* fill = m_fill.Get())
    {
        fill->SetTargetValue(m_fillTarget);
    }
}

void UIShowcase::OnUpdate()
{
    // Unscaled time keeps the delays running while game time is slowed or stopped.
    m_time += Engine::Time::UnscaledDeltaTime();
    m_counter.Update();
    if (Engine::Text* text = m_counterText.Get())
    {
        text->SetText(m_counter.Text());
    }
    // The time stays past the threshold from here on, so the flag is what limits the change to one
    // frame.
    if (!m_statusBarsHit && m_time >= m_statusBarHitAfter)
    {
        m_statusBarsHit = true;
        for (const Engine::Ref<StatusBar>& bar : m_statusBars)
        {
            if (StatusBar* b = bar.Get())
            {
                b->SetValue(m_statusBarValueAfterHit);
            }
        }
    }
    UIManager* manager = UIManager::InstanceBase();
    // The pop-up is requested on each frame after the delay until m_window holds one, so an
    // activation that returns nothing is tried again.
    if (manager && !m_window && m_windowTemplate && m_time >= m_openAfter)
    {
        m_window = manager->ActivateUniqueUIElement(*m_windowTemplate.Get(), UILifeTime::CurrentScene, true,
                                                    UILayer::PopupWindow);
    }
}

} // namespace Helpers
