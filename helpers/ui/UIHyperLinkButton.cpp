// UIHyperLinkButton: subscribes to its own button and hands the address to the platform.
#include "helpers/ui/UIHyperLinkButton.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"

namespace Helpers
{

// Subscribes OnClick to the button on its own object and opens the address on a click, reading
// m_URL at that moment, so SetURL needs no new subscription.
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
    // The callback captures a bare this, so it must not outlive the component that holds m_click.
    m_click = button->onClick.Subscribe([this] { OnClick(); });
}

void UIHyperLinkButton::OnClick()
{
    if (!m_URL.empty())
    {
        Engine::Application::OpenURL(m_URL);
    }
}

} // namespace Helpers
