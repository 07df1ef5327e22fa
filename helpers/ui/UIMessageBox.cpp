// UIMessageBox: texts, the button mask, answers by click and by the back key.
#include "helpers/ui/UIMessageBox.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"

namespace Helpers
{

// Runs a modal dialog whose buttons are tied to single response bits by their index. OnCreate
// subscribes each assigned button, and its click then meets the back key in OnButtonClicked, which
// runs the opener's callback and queues the click event. Nothing here closes the box, so it stays
// open until the opener has it closed. Empty button and text slots are skipped, so a template may
// leave some out.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIMessageBox, "UIMessageBox");

int MessageBoxButtonIndex(MessageBoxResponse response)
{
    // The inverse of the 1 << i used in OnCreate: the two must keep the same order, or a label set
    // for one answer lands on another button. A combination of bits, such as OK with Cancel, falls
    // to -1.
    switch (response)
    {
    case MessageBoxResponse::OK:
        return 0;
    case MessageBoxResponse::Cancel:
        return 1;
    case MessageBoxResponse::Yes:
        return 2;
    case MessageBoxResponse::No:
        return 3;
    default:
        return -1;
    }
}

void UIMessageBox::OnCreate()
{
    UIWindow::OnCreate();
    SoundsEnabled = false; // the box has its own sounds through MessageBoxEvent
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        if (Engine::Button* button = m_buttons[static_cast<std::size_t>(i)].Get())
        {
            // Button 2, for example, answers with 1 << 2 = 4, which is Yes.
            const auto response = static_cast<MessageBoxResponse>(1 << i);
            // The lambda keeps a bare pointer to this box, so its subscription is held in a member
            // and ends together with the box.
            m_clicks[static_cast<std::size_t>(i)] =
                button->onClick.Subscribe([this, response] { OnButtonClicked(response); });
        }
    }
}

std::string UIMessageBox::Title() const
{
    const Engine::Text* text = m_textTitle.Get();
    return text ? text->text() : std::string();
}

void UIMessageBox::SetTitle(const std::string& title)
{
    if (Engine::Text* text = m_textTitle.Get())
    {
        text->SetText(title);
    }
}

std::string UIMessageBox::Message() const
{
    const Engine::Text* text = m_textMessage.Get();
    return text ? text->text() : std::string();
}

void UIMessageBox::SetMessage(const std::string& message)
{
    if (Engine::Text* text = m_textMessage.Get())
    {
        text->SetText(message);
    }
}

void UIMessageBox::SetButtonTypeMask(int mask)
{
    m_buttonTypeMask = mask;
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        if (Engine::Button* button = m_buttons[static_cast<std::size_t>(i)].Get())
        {
            // Mask 5 (binary 0101) shows OK and Yes and hides Cancel and No. Hidden buttons keep
            // their subscriptions, so a later mask can show them again.
            button->gameObject()->SetActive((mask & (1 << i)) != 0);
        }
    }
}

void UIMessageBox::SetButtonText(MessageBoxResponse response, const std::string& text)
{
    // Index -1 comes back from GetButton as nullptr, so an invalid response and an unassigned slot
    // both end in the error below.
    Engine::Button* button = GetButton(MessageBoxButtonIndex(response));
    if (!button)
    {
        Engine::Log::Error("UIMessageBox.SetButtonText: no button for response {0}",
                           static_cast<int>(response));
        return;
    }
    if (Engine::Text* label = button->gameObject()->GetComponentInChildren<Engine::Text>(true))
    {
        label->SetText(text);
    }
}

void UIMessageBox::InvokeCallback(MessageBoxResponse response)
{
    if (OnClickedCallback)
    {
        // A copy: the callback may replace itself or close the box.
        const OnMessageBoxCallback callback = OnClickedCallback;
        callback(response, this, UserData);
    }
}

void UIMessageBox::OnButtonClicked(MessageBoxResponse response)
{
    // The callback may close the box, so nothing after it reads a member; the event carries only
    // the response.
    InvokeCallback(response);
    EventManager::Queue<UIMessageBoxClickedEvent>(response);
}

void UIMessageBox::SetInteractable(bool interactable)
{
    for (const auto& ref : m_buttons)
    {
        if (Engine::Button* button = ref.Get())
        {
            button->SetInteractable(interactable);
        }
    }
    m_interactable = interactable;
}

void UIMessageBox::OnUpdate()
{
    UIWindow::OnUpdate();
    // A BackButtonResponse that is not exactly one of the four answers has index -1, which turns
    // the back key off for this box.
    if (Engine::Input::BackPressed() && MessageBoxButtonIndex(BackButtonResponse) >= 0)
    {
        // The back key answers even when that button is hidden.
        OnButtonClicked(BackButtonResponse);
    }
}

} // namespace Helpers
