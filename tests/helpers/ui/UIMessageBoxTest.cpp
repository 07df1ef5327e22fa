// UIMessageBox through the UI manager: opening and closing with their events and count, the
// button mask, answers by click and by the back key, and the hyperlink button.
#include "UITestFixture.h"

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "helpers/ui/BuildFailureNotice.h"
#include "helpers/ui/UIHyperLinkButton.h"
#include "helpers/ui/UIMessageBox.h"

using namespace UITest;
using Helpers::MessageBoxEvent;
using Helpers::MessageBoxResponse;
using Helpers::UIMessageBox;
using Helpers::UIMessageBoxClickedEvent;

namespace
{

// Builds a message box template and drives the boxes opened from it through the manager. Open
// passes a callback that stores each answer, the box and the payload in the fixture, while the
// same actions also reach the recorder as events. Those events are queued, so tests run a frame
// before counting them, whereas counts and button states are read at once. The last tests report
// build failures to the application and look for the box that appears, with and without a manager.
nlohmann::json MessageBoxJson()
{
    nlohmann::json children = nlohmann::json::array();
    children.push_back(
        {{"name", "Title"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}});
    children.push_back(
        {{"name", "Message"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}});
    for (const char* b : {"OK", "Cancel", "Yes", "No"})
    {
        children.push_back(
            {{"name", b},
             {"components", {{{"type", "RectTransform"}}, {{"type", "Image"}}, {{"type", "Button"}}}},
             {"children",
              {{{"name", "Label"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}}}}});
    }
    // The component fields refer to children by name, so they must match the names above. The
    // order in m_buttons sets the index for GetButton and the mask bit: 0 is OK, 1 Cancel, 2 Yes
    // and 3 No.
    return {{"name", "MessageBox"},
            {"components",
             {{{"type", "RectTransform"}, {"m_sizeDelta", {800, 500}}},
              {{"type", "UIMessageBox"},
               {"m_textTitle", "Title"},
               {"m_textMessage", "Message"},
               {"m_buttons", {"OK", "Cancel", "Yes", "No"}}}}},
            {"children", children}};
}

// Adds a message box template to the shared fixture and collects what the callback receives, so
// tests can compare the answers in order.
class UIMessageBoxTest : public UIFixture
{
protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        boxTemplate = MakeTemplate(MessageBoxJson());
        manager->SetMessageBoxTemplate(boxTemplate);
        InitManager();
    }
    // The 42 is a payload that must come back unchanged in the callback, and the final false turns
    // the box's sounds off. Without a second argument the back key answers Yes, whatever the mask
    // holds.
    UIMessageBox* Open(int mask, MessageBoxResponse back = MessageBoxResponse::Yes)
    {
        return manager->OpenMessageBox(
            "Title", "Message", mask, back,
            [this](MessageBoxResponse r, UIMessageBox* box, const std::any& data)
            {
                answers.push_back(r);
                lastBox = box;
                // Throws std::bad_any_cast if the payload is not an int, so its type is checked
                // along with its value.
                lastData = std::any_cast<int>(data);
            },
            42, false);
    }
    std::shared_ptr<Engine::Template> boxTemplate;
    std::vector<MessageBoxResponse> answers;
    UIMessageBox* lastBox = nullptr;
    int lastData = 0;
};

TEST_F(UIMessageBoxTest, OpeningSetsTheBoxUpAboveEverythingAndAnnouncesIt)
{
    // These are the two upper bits of the four-button mask, together 12, which is the value the
    // opening event has to carry.
    UIMessageBox* box = Open(MessageBoxResponse::Yes | MessageBoxResponse::No);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Title(), "Title");
    EXPECT_EQ(box->Message(), "Message");
    EXPECT_EQ(box->Layer(), Helpers::UILayer::MessageBox);
    EXPECT_FALSE(box->SoundsEnabled);
    EXPECT_EQ(manager->NumOpenMessageBoxes(), 1);
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    Frame();
    // Stops the test when no opening event arrived; the loop below would otherwise pass without
    // comparing anything.
    ASSERT_EQ(recorder.Count(MessageBoxEvent::ID, true), 1);
    for (const auto& e : recorder.events)
    {
        if (e.id == MessageBoxEvent::ID)
        {
            EXPECT_EQ(e.responseMask, 12);
        }
    }
}

TEST_F(UIMessageBoxTest, MaskShowsExactlyTheButtonsOfItsBits)
{
    const struct
    {
        int mask;
        std::array<bool, 4> shown;
    } cases[] = {
        {12, {false, false, true, true}},
        {1, {true, false, false, false}},
        {3, {true, true, false, false}},
        {15, {true, true, true, true}},
    };
    // Starts with no buttons and reuses one box for all cases, so each mask must also hide what
    // the last one showed. Going from 12 to 1, for example, turns Yes and No off and OK on.
    UIMessageBox* box = Open(0);
    for (const auto& c : cases)
    {
        box->SetButtonTypeMask(c.mask);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(box->GetButton(i)->gameObject()->activeSelf(), c.shown[static_cast<std::size_t>(i)])
                << "mask " << c.mask << " button " << i;
        }
        EXPECT_EQ(box->ResponseMask(), c.mask);
    }
}

// Two boxes are open so that a repeated count-down would show: closing the first twice must leave
// 1, not 0.
TEST_F(UIMessageBoxTest, ClosedTwiceChangesNeitherTheCountNorTheEvents)
{
    UIMessageBox* first = Open(1);
    Open(1);
    EXPECT_EQ(manager->NumOpenMessageBoxes(), 2);
    manager->CloseMessageBox(first);
    manager->CloseMessageBox(first);
    EXPECT_EQ(manager->NumOpenMessageBoxes(), 1);
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    // Runs after both calls, so a closing event queued by the second one would be delivered here
    // and make the count 2.
    Frame();
    EXPECT_EQ(recorder.Count(MessageBoxEvent::ID, false), 1);
}

// The second click must be answered like the first, which shows that answering neither closes the
// box nor blocks its button. Closing is left to whoever receives the answer.
TEST_F(UIMessageBoxTest, ClickAnswersTheCallbackAndTheBusAndLeavesTheBoxOpen)
{
    UIMessageBox* box = Open(MessageBoxResponse::OK | MessageBoxResponse::Cancel);
    box->GetButton(1)->onClick.Invoke();
    box->GetButton(1)->onClick.Invoke();
    EXPECT_EQ(answers,
              (std::vector<MessageBoxResponse>{MessageBoxResponse::Cancel, MessageBoxResponse::Cancel}));
    EXPECT_EQ(lastBox, box);
    EXPECT_EQ(lastData, 42);
    Frame();
    EXPECT_EQ(recorder.Count(UIMessageBoxClickedEvent::ID, false), 2);
    EXPECT_FALSE(box->Removed());
}

// The back response is separate from the mask. The box shows OK alone, yet the key answers Yes, so
// the answer cannot depend on a visible button.
TEST_F(UIMessageBoxTest, BackKeyAnswersTheBackResponseEvenWhenItsButtonIsHidden)
{
    Open(static_cast<int>(MessageBoxResponse::OK)); // back response: the default Yes, whose button is hidden
    Frame();
    Frame({}, /*back=*/true);
    EXPECT_EQ(answers, (std::vector<MessageBoxResponse>{MessageBoxResponse::Yes}));
}

TEST_F(UIMessageBoxTest, BoxDisablesTheElementsBelowUntilItIsClosed)
{
    auto t = MakeTemplate(WindowJson("Below"));
    auto* below = manager->AddUIElement(*t, Helpers::UILifeTime::Permanent, false, Helpers::UILayer::Default);
    auto* button = below->gameObject()->GetComponentInChildren<Engine::Button>(true);
    // Nothing here asks for a modal box; opening one through the manager must block the lower
    // layers by itself.
    UIMessageBox* box = Open(1);
    EXPECT_FALSE(button->interactable());
    manager->CloseMessageBox(box);
    EXPECT_TRUE(button->interactable());
}

// The test never connects the click to the link, so the component has to subscribe to the button
// on its own object. The first click comes before an address is set and must open nothing.
TEST_F(UIMessageBoxTest, HyperlinkButtonOpensItsAddressAndIgnoresAnEmptyOne)
{
    Engine::GameObject* go = Engine::GameObject::Create("Link");
    go->AddComponent<Engine::RectTransform>();
    auto* button = go->AddComponent<Engine::Button>();
    auto* link = go->AddComponent<Helpers::UIHyperLinkButton>();
    button->onClick.Invoke();
    EXPECT_TRUE(Engine::Application::OpenedUrls().empty());
    link->SetURL("https://example.org/privacy");
    button->onClick.Invoke();
    ASSERT_EQ(Engine::Application::OpenedUrls().size(), 1u);
    EXPECT_EQ(Engine::Application::OpenedUrls()[0], "https://example.org/privacy");
}

// A level or scene that can't be built is told to the player: in the manager's own box (OK closes
// it and the game goes on), else in a plain box of its own whose button quits.
TEST_F(UIMessageBoxTest, ABuildFailureIsShownInTheManagersBoxAndOKClosesIt)
{
    const std::string reason =
        "level 2 (levels/Level_2.json) could not be built: levels/Level_2.json: $: bad";
    Engine::Application::ReportBuildFailure(reason);
    Frames(2);
    auto boxes = world->FindObjectsOfType<UIMessageBox>();
    // Guards the indexing below, which would be undefined on an empty vector, and also rejects a
    // second box for the same failure.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->Message(), reason);
    EXPECT_EQ(boxes[0]->ResponseMask(), static_cast<int>(MessageBoxResponse::OK));
    boxes[0]->GetButton(0)->onClick.Invoke();
    // Thirty frames of 1/60 s give the box half a second to act on the click and close.
    Frames(30);
    EXPECT_EQ(manager->NumOpenMessageBoxes(), 0);
    EXPECT_FALSE(Engine::Application::QuitRequested());
}

TEST_F(UIMessageBoxTest, WithoutAManagerABuildFailureGetsAPlainBoxWhoseButtonQuits)
{
    // Takes effect at once, so the fixture's manager pointer is stale from here on and must not be
    // used again in this test.
    Engine::Object::DestroyImmediate(manager->gameObject());
    Engine::Application::ReportBuildFailure("scene 1 (scenes/main.json) could not be built: first");
    // Reported before any frame has run, so both reasons are waiting when the notice is built. The
    // box joins them with a line break, while BuildFailure keeps the first.
    Engine::Application::ReportBuildFailure("scene 1 (scenes/main.json) could not be built: second");
    Frame();
    std::vector<Engine::GameObject*> plain;
    for (Engine::Transform* root : world->Roots())
        if (root->gameObject()->name() == Helpers::BuildFailureNotice::PLAIN_NAME)
            plain.push_back(root->gameObject());
    ASSERT_EQ(plain.size(), 1u); // one box, both reasons on it
    auto* text = plain[0]->transform()->Find("Panel/Message")->gameObject()->GetComponent<Engine::Text>();
    EXPECT_EQ(text->text(), "scene 1 (scenes/main.json) could not be built: first\n"
                            "scene 1 (scenes/main.json) could not be built: second");
    EXPECT_EQ(Engine::Application::BuildFailure(), "scene 1 (scenes/main.json) could not be built: first");
    plain[0]->transform()->Find("Panel/Quit")->gameObject()->GetComponent<Engine::Button>()->onClick.Invoke();
    EXPECT_TRUE(Engine::Application::QuitRequested());
}

} // namespace
