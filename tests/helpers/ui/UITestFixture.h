// A canvas with a UI manager on the game's layers, virtual frames with scripted pointer input,
// templates written inline, and a recorder of the window and message-box events.
#pragma once

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "helpers/ui/UILayer.h"
#include "helpers/ui/UIManager.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace UITest
{

// Supplies what the UI tests share: templates built in memory, a canvas with a manager, scripted
// frames and a log of UI events. WindowJson assembles nodes with Component and SizeDelta, and
// MakeTemplate turns the result into a template. The fixture's SetUp registers the recorder and
// creates the manager, but leaves Init to the test or derived fixture, since some templates must
// be set first. Frame then feeds input, steps the world and delivers queued events, which
// EventRecorder flattens into this one record type.
struct RecordedEvent
{
    std::uint32_t id;
    bool isOpening;
    std::string name;
    int responseMask;
};

class EventRecorder : public Helpers::IEventListener
{
public:
    std::vector<RecordedEvent> events;
    // EventCast gives null for a type that does not match, so at most one branch stores a record
    // and other events are dropped.
    void OnEvent(const Helpers::BaseEvent& e) override
    {
        if (const auto* w = Helpers::EventCast<Helpers::UIWindowStateEvent>(e))
        {
            events.push_back({e.id, w->isOpening, w->windowName, 0});
        }
        else if (const auto* m = Helpers::EventCast<Helpers::MessageBoxEvent>(e))
        {
            events.push_back({e.id, m->isOpening, "", m->responseMask});
        }
        else if (const auto* c = Helpers::EventCast<Helpers::UIMessageBoxClickedEvent>(e))
        {
            // A click has no opening state, so false is stored and Count must be asked with false.
            // The mask field holds the single response.
            events.push_back({e.id, false, "", static_cast<int>(c->response)});
        }
    }
    // Both the id and the flag must match; each match adds 1 through the bool's conversion to int.
    int Count(std::uint32_t id, bool isOpening) const
    {
        int n = 0;
        for (const auto& e : events)
        {
            n += e.id == id && e.isOpening == isOpening;
        }
        return n;
    }
};

// A component node {"type": type} with more fields.
inline nlohmann::json Component(const std::string& type,
                                const nlohmann::json& fields = nlohmann::json::object())
{
    nlohmann::json c = nlohmann::json::object();
    c["type"] = type;
    // Merges the fields over the node, so a \"type\" key among them would replace the one set
    // above.
    c.update(fields);
    return c;
}

inline nlohmann::json SizeDelta(float w, float h)
{
    nlohmann::json fields = nlohmann::json::object();
    fields["m_sizeDelta"] = nlohmann::json::array({w, h});
    return fields;
}

// A window template: a 400 x 300 rectangle in the middle of the screen with one button child.
// Built node by node (nested brace lists of json values trip GCC 12's optimiser).
inline nlohmann::json WindowJson(const std::string& name, const std::string& type = "UIWindow",
                                 const nlohmann::json& windowFields = nlohmann::json::object())
{
    nlohmann::json button = nlohmann::json::object();
    button["name"] = "Button";
    button["components"] = nlohmann::json::array();
    button["components"].push_back(Component("RectTransform", SizeDelta(100, 50)));
    button["components"].push_back(Component("Image"));
    button["components"].push_back(Component("Button"));

    nlohmann::json window = nlohmann::json::object();
    window["name"] = name;
    window["components"] = nlohmann::json::array();
    window["components"].push_back(Component("RectTransform", SizeDelta(400, 300)));
    window["components"].push_back(Component("Image"));
    // The type is a parameter so that a test can give the same rectangle and button to another
    // window class, with its own fields merged in.
    window["components"].push_back(Component(type, windowFields));
    window["children"] = nlohmann::json::array();
    window["children"].push_back(button);
    return window;
}

// The second argument labels the template by its name, for example \"inline:Settings\", or
// \"inline:?\" when the JSON has no name.
inline std::shared_ptr<Engine::Template> MakeTemplate(const nlohmann::json& j)
{
    return Engine::Template::FromJson(j, "inline:" + j.value("name", std::string("?")));
}

class UIFixture : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
        // Fixes the screen size, so that expected positions and anchor fractions do not depend on
        // the machine running the tests.
        Engine::Screen::SetSizeOverride({540, 960});
        // The recorder hears only the ids it is registered for. A new event type needs an entry
        // here as well as a branch in OnEvent.
        for (std::uint32_t id : {Helpers::UIWindowStateEvent::ID, Helpers::MessageBoxEvent::ID,
                                 Helpers::UIMessageBoxClickedEvent::ID})
        {
            Helpers::EventManager::AddListener(&recorder, id);
        }
        Engine::GameObject* canvas = Engine::GameObject::Create("Canvas");
        canvas->AddComponent<Engine::RectTransform>();
        canvas->AddComponent<Engine::Canvas>();
        manager = canvas->AddComponent<Helpers::UIManager>();
        // The element component lets the manager treat the background as one of its elements, and
        // the member keeps the template alive for the test.
        blackBackground =
            MakeTemplate({{"name", "BlackBackground"},
                          {"components", {{{"type", "RectTransform"}}, {{"type", "UIEmptyElement"}}}}});
        manager->SetBlackBackgroundTemplate(blackBackground);
    }

    // Passes no save data. A test that needs the privacy flow calls the manager's Init itself with
    // its own save object.
    void InitManager()
    {
        using L = Helpers::UILayer;
        manager->Init(nullptr, nullptr, L::MessageBox, L::PopupWindow, L::BlackBackground, L::DebugUI,
                      L::PrivacyPolicy);
    }

    // One frame of 1/60 s (or `dt`), with these pointer events; queued events are then delivered.
    void Frame(std::vector<Engine::PointerEvent> pointers = {}, bool back = false, double dt = 1.0 / 60.0)
    {
        // Input goes in before the step so the world sees it in this frame. Events are processed
        // last, so those queued during the step are delivered before Frame returns.
        Engine::Input::BeginFrame(pointers, back);
        world->Step(dt, Engine::Time::RealtimeSinceStartup() + dt);
        Helpers::EventManager::Process(1000.0f);
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Frame();
        }
    }
    // Down and Up use the same pointer id 0, so a pair of them describes one press and release.
    static Engine::PointerEvent Down(Engine::Vec2 p) { return {Engine::PointerEvent::Type::Down, 0, p}; }
    static Engine::PointerEvent Up(Engine::Vec2 p) { return {Engine::PointerEvent::Type::Up, 0, p}; }

    EventRecorder recorder;
    // Not owned here: the component belongs to the canvas object. A test that replaces the world
    // or destroys that object must reassign this pointer or stop using it.
    Helpers::UIManager* manager = nullptr;
    std::shared_ptr<Engine::Template> blackBackground;
};

} // namespace UITest
