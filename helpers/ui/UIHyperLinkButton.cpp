// UIHyperLinkButton: subscribes to its own button and hands the address to the platform.
#include "helpers/ui/UIHyperLinkButton.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIHyperLinkButton, "UIHyperLinkButton");

void UIHyperLinkButton::OnCreate()
{
    Engine::Button* button = gameObject()->GetComponent<Engine::Button>();
    m_button = button;
    if (!button)
    {
        Engine::Log::Error("UIHyperLinkButton on '{0}': no button on the same object", name());
        return;
    }
    m_listener = button->onClick.AddListener(
        [self = Engine::Ref<UIHyperLinkButton>(this)]
        {
            if (UIHyperLinkButton* link = self.Get())
            {
                link->OnClick();
            }
        });
}

void UIHyperLinkButton::OnDestroy()
{
    if (Engine::Button* button = m_button.Get())
    {
        button->onClick.RemoveListener(m_listener);
    }
}

void UIHyperLinkButton::OnClick()
{
    if (!m_URL.empty())
    {
        Engine::Application::OpenURL(m_URL);
    }
}

} // namespace Helpers
