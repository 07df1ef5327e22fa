// The privacy flow's start in the UI manager, the safe area and drag propagation.
#include "UITestFixture.h"

#include "engine/ui/Canvas.h"
#include "helpers/save/SaveInterfaces.h"
#include "helpers/ui/UIPropagateEvents.h"
#include "helpers/ui/UISafeArea.h"

using namespace UITest;

namespace
{

class FakePrivacySaveData final : public Helpers::IPrivacyPolicySaveData
{
public:
    bool advertising = false, analytics = false;
    bool HasUserConsentAdvertising() override { return advertising; }
    bool HasUserConsentAnalytics() override { return analytics; }
    void SetHasUserConsentAdvertising(bool v) override { advertising = v; }
    void SetHasUserConsentAnalytics(bool v) override { analytics = v; }
    bool HasSeenPrivacyPolicy() override { return false; }
    void SetHasSeenPrivacyPolicy(bool) override {}
    void Save() override {}
};

// Has no SetUp of its own, so the manager is not yet initialised when a test begins. Each test
// calls Init once with the state it needs.
class UIPrivacyFlowTest : public UIFixture
{
protected:
    // Sets both consents alike and passes a null banner template when none is wanted. Consents and
    // templates must be in place before the manager's Init, because that call decides whether the
    // flow starts.
    void Init(bool consents, bool banner)
    {
        Engine::Application::SetOnline(false); // offline: the consent question applies
        saveData.advertising = saveData.analytics = consents;
        manager->SetPrivacyPolicyTemplates(MakeTemplate(WindowJson("PrivacyPolicy")),
                                           banner ? MakeTemplate(WindowJson("PrivacyBanner")) : nullptr);
        using L = Helpers::UILayer;
        manager->Init(&saveData, nullptr, L::MessageBox, L::PopupWindow, L::BlackBackground, L::DebugUI,
                      L::PrivacyPolicy);
    }
    FakePrivacySaveData saveData;
};

TEST_F(UIPrivacyFlowTest, WithoutConsentsTheWindowOpensAndTheFlowEndsWhenItCloses)
{
    Init(false, true);
    EXPECT_FALSE(manager->IsPrivacyPolicyDone());
    ASSERT_TRUE(manager->IsPrivacyPolicyWindowActive());
    Helpers::UIElement* window = manager->GetUIElement("PrivacyPolicy");
    EXPECT_EQ(window->Layer(), Helpers::UILayer::PrivacyPolicy);
    Helpers::UIElement* banner = manager->GetUIElement("PrivacyBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(manager->PopupWindowCount(), 1) << "the banner is not counted as a pop-up";
    Frame();
    EXPECT_FALSE(manager->IsPrivacyPolicyDone());
    // Closing the window is what ends the flow. The manager is asked again only after a frame,
    // which gives it the chance to notice the close.
    manager->DeactivateUIElement(window);
    Frame();
    EXPECT_TRUE(manager->IsPrivacyPolicyDone());
}

// A missing banner is logged but does not cancel the question: the window still opens and the flow
// stays unfinished.
TEST_F(UIPrivacyFlowTest, MissingBannerIsAnErrorAndTheFlowWaitsForTheWindow)
{
    Init(false, false);
    EXPECT_TRUE(Engine::Log::Contains("No privacy policy banner prefab set.", Engine::LogLevel::Error));
    EXPECT_FALSE(manager->IsPrivacyPolicyDone());
    EXPECT_TRUE(manager->IsPrivacyPolicyWindowActive());
}

TEST_F(UIPrivacyFlowTest, BothConsentsSkipTheWindow)
{
    Init(true, true);
    EXPECT_TRUE(manager->IsPrivacyPolicyDone());
    EXPECT_FALSE(manager->IsPrivacyPolicyWindowActive());
    EXPECT_EQ(manager->PopupWindowCount(), 0);
}

TEST_F(UIFixture, SafeAreaSetsItsAnchorsToTheScreenFractions)
{
    // The rectangle is x, y, width, height. On the fixture's 540 x 960 screen it spans y from 54
    // to 54 + 852 = 906, hence the anchors 54/960 and 906/960.
    Engine::SafeArea::Set(Engine::Rect(0, 54, 540, 852)); // 540 x 960 with a notch and a home bar
    Engine::GameObject* go = Engine::GameObject::Create("SafeArea");
    auto* rect = go->AddComponent<Engine::RectTransform>();
    // Added after the safe area is set, so the anchors must be right at once; the later change is
    // picked up on the next frame.
    go->AddComponent<Helpers::UISafeArea>();
    EXPECT_FLOAT_EQ(rect->anchorMin().y, 54.0f / 960.0f);
    EXPECT_FLOAT_EQ(rect->anchorMax().y, 906.0f / 960.0f);
    Engine::SafeArea::Set(Engine::Rect(30, 0, 480, 960)); // turned: the notch is at the side now
    Frame();
    // The span is now horizontal, from 30 to 30 + 480 = 510 out of 540.
    EXPECT_FLOAT_EQ(rect->anchorMin().x, 30.0f / 540.0f);
    EXPECT_FLOAT_EQ(rect->anchorMax().x, 510.0f / 540.0f);
}

// Notes each drag call by name in order of arrival, so one comparison checks which calls came, how
// often and in what order.
class DragRecorder final : public Engine::Behaviour,
                           public Engine::IBeginDragHandler,
                           public Engine::IDragHandler,
                           public Engine::IEndDragHandler
{
public:
    std::vector<std::string> calls;
    void OnBeginDrag(Engine::PointerEventData&) override { calls.push_back("begin"); }
    void OnDrag(Engine::PointerEventData&) override { calls.push_back("drag"); }
    void OnEndDrag(Engine::PointerEventData&) override { calls.push_back("end"); }
};

TEST_F(UIFixture, PropagateEventsHandsDragsToTheParentOrToItsOverride)
{
    Engine::GameObject* scroll = Engine::GameObject::Create("Scroll");
    auto* scrollRecorder = scroll->AddComponent<DragRecorder>();
    // Content has no drag handler, so the calls from Button must pass through it to reach Scroll.
    Engine::GameObject* content = Engine::GameObject::Create("Content", scroll->transform());
    Engine::GameObject* button = Engine::GameObject::Create("Button", content->transform());
    auto* propagate = button->AddComponent<Helpers::UIPropagateEvents>();
    Engine::PointerEventData data;
    propagate->OnBeginDrag(data);
    propagate->OnDrag(data);
    propagate->OnEndDrag(data);
    EXPECT_EQ(scrollRecorder->calls, (std::vector<std::string>{"begin", "drag", "end"}))
        << "bubbled from the parent up to the nearest handler";

    Engine::GameObject* other = Engine::GameObject::Create("Other");
    auto* otherRecorder = other->AddComponent<DragRecorder>();
    // The override replaces the search through the parents instead of adding to it: Other gets the
    // drag and Scroll stays at its three earlier calls.
    propagate->SetPropagateObjectOverride(other);
    propagate->OnDrag(data);
    EXPECT_EQ(otherRecorder->calls, (std::vector<std::string>{"drag"}));
    EXPECT_EQ(scrollRecorder->calls.size(), 3u);
}

} // namespace
