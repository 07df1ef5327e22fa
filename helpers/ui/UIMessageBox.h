// The general modal dialog: a title, a message and up to four answer buttons (OK, Cancel, Yes,
// No). Opened and closed only through the UI manager; a click reports the answer to the opener's
// callback and on the bus, and closing is left to the opener.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "helpers/events/MessageBoxResponse.h"
#include "helpers/ui/UIWindow.h"

#include <any>
#include <array>
#include <functional>
#include <string>

namespace Helpers
{

class UIMessageBox;
using OnMessageBoxCallback =
    std::function<void(MessageBoxResponse response, UIMessageBox* box, const std::any& userData)>;

class UIMessageBox : public UIWindow
{
public:
    static constexpr int BUTTON_COUNT = 4; // OK, Cancel, Yes, No: button i answers with bit i

    OnMessageBoxCallback OnClickedCallback;
    std::any UserData;
    bool IsError = false; // chooses the error sound
    MessageBoxResponse BackButtonResponse = MessageBoxResponse::Yes;

    std::string Title() const;
    void SetTitle(const std::string& title);
    std::string Message() const;
    void SetMessage(const std::string& message);
    int ResponseMask() const { return m_buttonTypeMask; }
    // Shows button i exactly when bit i of the mask is set.
    void SetButtonTypeMask(int mask);
    void SetButtonText(MessageBoxResponse response, const std::string& text);
    void InvokeCallback(MessageBoxResponse response);
    // What a click on the button for `response` does: the callback, then UIMessageBoxClickedEvent.
    void OnButtonClicked(MessageBoxResponse response);
    void SetInteractable(bool interactable) override;
    Engine::Button* GetButton(int index) const
    {
        return index >= 0 && index < BUTTON_COUNT ? m_buttons[static_cast<std::size_t>(index)].Get()
                                                  : nullptr;
    }

    void OnCreate() override;
    void OnUpdate() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        UIWindow::Fields(f);
        f("m_textTitle", m_textTitle);
        f("m_textMessage", m_textMessage);
        f("m_buttons", m_buttons);
    }

private:
    Engine::Ref<Engine::Text> m_textTitle;
    Engine::Ref<Engine::Text> m_textMessage;
    std::array<Engine::Ref<Engine::Button>, BUTTON_COUNT> m_buttons;
    int m_buttonTypeMask = 0;
    std::array<Engine::Subscription, BUTTON_COUNT> m_clicks; // go with this box
};

// The button index of a single response bit (its base-2 logarithm); -1 for anything else.
int MessageBoxButtonIndex(MessageBoxResponse response);

} // namespace Helpers
