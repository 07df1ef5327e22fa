// UIShowcase: the test scene's sequence of HUD, glide and pop-up.
#include "helpers/ui/UIShowcase.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "helpers/ui/UILayer.h"
#include "helpers/ui/UIManager.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIShowcase, "UIShowcase");

void UIShowcase::OnStart()
{
    UIManager* manager = gameObject()->GetComponent<UIManager>();
    if (!manager)
    {
        Engine::Log::Error("UIShowcase on '{0}': no UIManager on the same object", name());
        return;
    }
    manager->Init(nullptr, nullptr, UILayer::MessageBox, UILayer::PopupWindow, UILayer::BlackBackground,
                  UILayer::DebugUI, UILayer::PrivacyPolicy);
    if (m_hudTemplate)
    {
        if (UIElement* hud = manager->ActivateUniqueUIElement(*m_hudTemplate.Get(), UILifeTime::CurrentScene,
                                                              false, UILayer::HUD))
        {
            if (Engine::Transform* counter = hud->transform()->Find("Counter"))
            {
                m_counterText = counter->gameObject()->GetComponent<Engine::Text>();
            }
            m_fill = hud->gameObject()->GetComponentInChildren<UIFillImage>();
        }
    }
    m_counter.SetTargetValue(m_counterTarget);
    if (UIFillImage* fill = m_fill.Get())
    {
        fill->SetTargetValue(m_fillTarget);
    }
}

void UIShowcase::OnUpdate()
{
    m_time += Engine::Time::UnscaledDeltaTime();
    m_counter.Update();
    if (Engine::Text* text = m_counterText.Get())
    {
        text->SetText(m_counter.Text());
    }
    UIManager* manager = UIManager::InstanceBase();
    if (manager && !m_window && m_windowTemplate && m_time >= m_openAfter)
    {
        m_window = manager->ActivateUniqueUIElement(*m_windowTemplate.Get(), UILifeTime::CurrentScene, true,
                                                    UILayer::PopupWindow);
    }
}

} // namespace Helpers
