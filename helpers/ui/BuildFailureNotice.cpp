// BuildFailureNotice: every reported build failure becomes a message box at the next frame.
#include "helpers/ui/BuildFailureNotice.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "helpers/ui/UIManager.h"

#include <nlohmann/json.hpp>

namespace Helpers
{
namespace
{
using nlohmann::json;

// The rect gets its type here and goes in front of the other components, so callers pass only the
// anchors and sizes. `components` must be a JSON array for the insert to work.
json UiObject(const char* name, json rect, json components, json children = json::array())
{
    rect["type"] = "RectTransform";
    components.insert(components.begin(), rect);
    return {{"name", name}, {"layer", "UI"}, {"components", components}, {"children", children}};
}

// The text enters as a JSON value, never as pasted source, so quotes and line breaks in a reason
// need no escaping.
json Label(const char* name, const std::string& text, int size, json rect)
{
    return UiObject(name, std::move(rect),
                    {{{"type", "Text"},
                      {"m_text", text},
                      {"m_fontSize", size},
                      {"m_alignment", "MiddleCenter"},
                      {"m_color", {0.15, 0.15, 0.2, 1}}}});
}

// Subscribed for the life of the program: every world shows its own failures.
const bool s_subscribed = []
{
    // Runs while s_subscribed is initialised, so no other code has to call anything to set the
    // handler up.
    Engine::Application::BuildFailed()
        .Subscribe(
            [](const std::string& reason)
            {
                // Each reason is queued in the world current at the time of the failure. With no
                // current world it is dropped.
                if (Engine::World* world = Engine::World::Current())
                    world->GetOrCreateSystem<BuildFailureNotice>()->Push(reason);
            })
        .Release();
    return true;
}();
} // namespace

// Describes the whole box as JSON in memory, turns that into a template and instantiates it.
// Returns null when no object comes out, which OnFrameStart logs.
Engine::GameObject* BuildFailureNotice::ShowPlain(const std::string& title, const std::string& message)
{
    // Anchors at opposite corners with no size difference: the rectangle fills its parent.
    const json full = {{"m_anchorMin", {0, 0}}, {"m_anchorMax", {1, 1}}, {"m_sizeDelta", {0, 0}}};
    // The heights have to fit together: Message takes 820 - 400 = 420, leaving 400 for Title (30 +
    // 160) and Quit (40 + 130), 360 in all. Raising one means checking the others.
    const json panel = UiObject(
        "Panel", {{"m_anchorMin", {0.5, 0.5}}, {"m_anchorMax", {0.5, 0.5}}, {"m_sizeDelta", {900, 820}}},
        {{{"type", "Image"}, {"m_color", {0.96, 0.94, 0.9, 1}}}},
        {Label("Title", title, 52,
               {{"m_anchorMin", {0, 1}},
                {"m_anchorMax", {1, 1}},
                {"m_pivot", {0.5, 1}},
                {"m_sizeDelta", {-60, 160}},
                {"m_anchoredPosition", {0, -30}}}),
         Label("Message", message, 38,
               {{"m_anchorMin", {0, 0}},
                {"m_anchorMax", {1, 1}},
                {"m_sizeDelta", {-80, -400}},
                {"m_anchoredPosition", {0, 10}}}),
         UiObject("Quit",
                  {{"m_anchorMin", {0.5, 0}},
                   {"m_anchorMax", {0.5, 0}},
                   {"m_pivot", {0.5, 0}},
                   {"m_sizeDelta", {320, 130}},
                   {"m_anchoredPosition", {0, 40}}},
                  {{{"type", "Image"}, {"m_color", {0.85, 0.3, 0.3, 1}}}, {{"type", "Button"}}},
                  {Label("Label", "Quit", 56, full)})});
    // Dim is listed before the panel so that it lies beneath it.
    const json root =
        UiObject(PLAIN_NAME, full, {{{"type", "Canvas"}, {"m_sortingOrder", 32000}}},
                 {UiObject("Dim", full, {{{"type", "Image"}, {"m_color", {0, 0, 0, 0.6}}}}), panel});
    auto t = Engine::Template::FromJson(root, PLAIN_NAME);
    Engine::GameObject* box = Engine::Instantiate(*t);
    if (!box) return nullptr;
    box->SetName(PLAIN_NAME);
    // The path repeats the names given in the JSON above; renaming one side alone would leave a
    // button that does nothing.
    if (Engine::Transform* quit = box->transform()->Find("Panel/Quit"))
        if (auto* button = quit->gameObject()->GetComponent<Engine::Button>())
            button->onClick.Subscribe([] { Engine::Application::Quit(); }).Release();
    return box;
}

// Tries three ways for each reason in turn: the manager's message box, a line added to an open
// plain box, then a new plain box.
void BuildFailureNotice::OnFrameStart()
{
    if (m_pending.empty()) return;
    // The queue is taken over first, so a reason pushed while these are shown waits for the next
    // frame instead of changing the list under the loop.
    const std::vector<std::string> reasons = std::move(m_pending);
    m_pending.clear();
    for (const std::string& reason : reasons)
    {
        UIManager* manager = UIManager::InstanceBase();
        // A missing manager, an inactive one and a box that would not open all fall through to the
        // plain box.
        if (manager && manager->isActiveAndEnabled() &&
            manager->OpenMessageBox(
                TITLE, reason, static_cast<int>(MessageBoxResponse::OK), MessageBoxResponse::OK,
                [](MessageBoxResponse, UIMessageBox* box, const std::any&)
                {
                    // Looked up again because the manager may be gone by the time the player
                    // answers.
                    if (UIManager* m = UIManager::InstanceBase()) m->CloseMessageBox(box);
                },
                {}, true))
            continue;
        // With "A" already on show, a second reason "B" makes the text "A", a line break, "B", so
        // boxes do not pile up.
        if (Engine::GameObject* plain = m_plain.Get())
        {
            if (Engine::Transform* t = plain->transform()->Find("Panel/Message"))
                if (auto* text = t->gameObject()->GetComponent<Engine::Text>())
                    text->SetText(text->text() + "\n" + reason);
            continue;
        }
        m_plain = ShowPlain(TITLE, reason);
        // Without a box the log is the last place for the reason. m_plain stays empty, so the next
        // reason tries to build one again.
        if (!m_plain) Engine::Log::Error("The message for the player could not be shown: {0}", reason);
    }
}

} // namespace Helpers
