// UIWindow and UIWindowAnimator: presses outside the window, closing with and without an
// animation, the pending final action, steps, alpha tint, paused game time, and the clamps of a
// broken animation.
#include "UITestFixture.h"

#include "engine/ui/Image.h"
#include "helpers/ui/UIWindow.h"
#include "helpers/ui/UIWindowAnimationData.h"
#include "helpers/ui/UIWindowAnimator.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace UITest;
using Helpers::FinalAction;
using Helpers::UILayer;
using Helpers::UILifeTime;
using Helpers::UIWindow;
using Helpers::UIWindowAnimator;

namespace
{

constexpr Engine::Vec2 INSIDE{270, 480}; // the 400 x 300 window at scale 0.5 covers 170..370, 405..555
// Left of 170 and below 405, so this point misses the window on both axes.
constexpr Engine::Vec2 OUTSIDE{20, 20};

// Builds a window whose animator component reads the asset at `data`. `closeIndex` picks the
// animation played on closing; the default 1 is the second entry, and the asset check test passes
// 1 with one-entry data to go past the end.
nlohmann::json AnimatedWindowJson(const std::string& name, const std::string& data, int closeIndex = 1)
{
    nlohmann::json j =
        WindowJson(name, "UIWindow",
                   {{"m_animationType", "WindowAnimator"}, {"m_windowAnimatorCloseAnimIndex", closeIndex}});
    j["components"].push_back({{"type", "UIWindowAnimator"}, {"m_animationData", data}});
    return j;
}

class UIWindowTest : public UIFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the manager that Open and the tests use.
        UIFixture::SetUp();
        InitManager();
    }
    // Adds the window at once, without running a frame, so a test can look at its state before the
    // first update.
    UIWindow* Open(const nlohmann::json& j, int layer = UILayer::PopupWindow)
    {
        templates.push_back(MakeTemplate(j));
        return manager->Add<UIWindow>(*templates.back(), UILifeTime::Permanent, false, layer);
    }
    // Keeps the templates alive as long as the fixture. The elements are shared pointers, so
    // growth of the vector moves the pointers and not the templates that were passed by reference.
    std::vector<std::shared_ptr<Engine::Template>> templates;
};

struct PressCase
{
    const char* name;
    Engine::Vec2 down, up;
    bool closes;
};

// The point where the press goes down decides; the point of release does not. "outside to inside"
// closes the window and "inside to outside" leaves it open.
TEST_F(UIWindowTest, OutOfBoundsReactionTakesOnlyPressesThatStartOutside)
{
    const PressCase cases[] = {
        {"inside to inside", INSIDE, INSIDE, false},
        {"inside to outside", INSIDE, OUTSIDE, false},
        {"outside to inside", OUTSIDE, INSIDE, true},
        {"outside to outside", OUTSIDE, OUTSIDE, true},
    };
    for (const PressCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // "Disable" only deactivates the object, so the raw pointer can still be read after the
        // window has closed.
        UIWindow* window =
            Open(WindowJson(std::string("W") + c.name, "UIWindow", {{"OutOfBoundsReaction", "Disable"}}));
        Frame(); // starts
        // Down and up go in separate frames, so the window sees a press begin and then end.
        Frame({Down(c.down)});
        Frame({Up(c.up)});
        EXPECT_EQ(!window->gameObject()->activeSelf(), c.closes);
        // Each round removes its window and runs a frame, so that the next round's press meets
        // only its own window.
        manager->RemoveUIElement(window);
        Frame();
    }
}

TEST_F(UIWindowTest, PressMadeBeforeTheWindowOpenedDoesNotCloseIt)
{
    // The press goes down before the window exists. The release two steps later therefore ends a
    // press the window never saw begin, and must not count as one made outside it.
    Frame({Down(OUTSIDE)});
    UIWindow* window = Open(WindowJson("Late", "UIWindow", {{"OutOfBoundsReaction", "Destroy"}}));
    Frame();
    Frame({Up(OUTSIDE)});
    EXPECT_FALSE(window->Removed());
    // A press outside made while it is open still closes it; "Destroy" frees the window at the
    // end of that frame, so look through a weak handle.
    Engine::Ref<UIWindow> ref = window;
    Frame({Down(OUTSIDE)});
    Frame({Up(OUTSIDE)});
    // The handle is tested for null first, so Removed() is not called through a window that is
    // already freed.
    EXPECT_TRUE(!ref || ref->Removed());
    EXPECT_FALSE(ref) << "the Destroy reaction destroys the window";
}

// The press lands outside the lower window while others are open on the MessageBox layer. With the
// "Disable" reaction, a press that counted would show as an inactive object.
TEST_F(UIWindowTest, NonInteractableWindowIgnoresPressesOutside)
{
    UIWindow* window = Open(WindowJson("Below", "UIWindow", {{"OutOfBoundsReaction", "Disable"}}));
    Open(WindowJson("Modal"), UILayer::MessageBox);
    templates.push_back(MakeTemplate(WindowJson("Modal2")));
    // Unlike Open, this call passes true for the flag before the layer.
    manager->AddUIElement(*templates.back(), UILifeTime::Permanent, true, UILayer::MessageBox);
    Frame();
    Frame({Down(OUTSIDE)});
    Frame({Up(OUTSIDE)});
    EXPECT_TRUE(window->gameObject()->activeSelf());
}

TEST_F(UIWindowTest, WindowAnimatorClosingWaitsForItsAnimationThenCarriesOutTheFinalAction)
{
    UIWindow* window = Open(AnimatedWindowJson("Anim", "ui/animations/FadeInOut.json"));
    Engine::Ref<UIWindow> ref(window);
    Frames(30); // 0.5 s: the 0.25 s opening is over
    EXPECT_FALSE(window->IsPlayingAnimation());
    // Removal of an animated window only starts the closing here: the object lives on, and
    // DestroySelf is kept as the action to carry out at the end.
    manager->RemoveUIElement(window);
    EXPECT_TRUE(window->IsClosing());
    EXPECT_EQ(window->PendingFinalAction(), FinalAction::DestroySelf);
    Frames(6); // 0.1 s of the 0.2 s closing
    // Fatal on failure, because the next line goes through the raw pointer, which is valid only
    // while the window lives.
    ASSERT_TRUE(ref);
    EXPECT_TRUE(window->IsPlayingAnimation());
    // 6 + 12 frames make 0.3 s since the removal, which is past the 0.2 s closing with 0.1 s to
    // spare for the destruction.
    Frames(12);
    EXPECT_FALSE(ref) << "destroyed once the closing animation ended";
}

TEST_F(UIWindowTest, AnimationsRunOnUnscaledTimeWhileTheGameIsPaused)
{
    // Set before the window opens, so the whole opening runs at time scale 0. On scaled time it
    // would make no progress in the 30 frames, and the alpha would not get to 1.
    Engine::Time::SetTimeScale(0.0f);
    UIWindow* window = Open(AnimatedWindowJson("Paused", "ui/animations/FadeInOut.json"));
    Frames(30);
    EXPECT_FALSE(window->WindowAnimator()->IsPlayingAnimation());
    EXPECT_FLOAT_EQ(window->gameObject()->GetComponent<Engine::Image>()->color().a, 1.0f);
    // The time scale is static state. The checks above are non-fatal, so this line is reached even
    // when one of them fails.
    Engine::Time::SetTimeScale(1.0f);
}

TEST_F(UIWindowTest, ClosingDuringTheOpeningStartsFromTheInitialPlacement)
{
    UIWindow* window =
        Open(AnimatedWindowJson("Slide", "ui/animations/SlideFromBottom.json"), UILayer::Default);
    auto* rect = window->rectTransform();
    // No frame has run since Open, so the start position must have been applied while the window
    // was being added.
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, -1400.0f)
        << "placed at the opening's start before it is drawn";
    Frames(5); // part way up from -1400
    const float midway = rect->anchoredPosition().y;
    // Makes sure the window is still far from its resting place. Without this, the jump to 0
    // checked below could not be told from an opening that had already finished.
    EXPECT_LT(midway, -100.0f);
    window->StartClose(FinalAction::DisableSelf);
    EXPECT_FLOAT_EQ(rect->anchoredPosition().y, 0.0f)
        << "the closing starts at the initial placement at once";
    Frame();
    // One frame (1/60 s) of a 0.25 s slide to -1400 from 0: about -93, not from `midway`.
    EXPECT_NEAR(rect->anchoredPosition().y, -1400.0f * (1.0f / 60.0f) / 0.25f, 1.0f);
}

// Drives the animator by hand, without a window or a manager, so the values checked come from a
// single Step call.
TEST_F(UIWindowTest, ZeroDurationStepJumpsAndAlphaOnlyTintScalesTheRecordedAlpha)
{
    auto data = std::make_shared<Helpers::UIWindowAnimationData>();
    Helpers::UIWindowAnimationStep jump;
    // With no duration the step is over as soon as it is applied, so Step(0.0f) is enough to reach
    // the end values.
    jump.duration = 0.0f;
    jump.endPosition = {10, 20};
    jump.endScale = {2, 3};
    // The blue colour key must have no effect; only the alpha key of 0.5 may reach the image.
    jump.colorGradient = Engine::Gradient({{Engine::Color(0, 0, 1), 0.0f}}, {{0.5f, 0.0f}});
    data->m_animations = {Helpers::UIWindowAnimation{{jump}}};

    Engine::GameObject* go = Engine::GameObject::Create("Animated");
    auto* rect = go->AddComponent<Engine::RectTransform>();
    auto* image = go->AddComponent<Engine::Image>();
    // Set before the animator is added and restarted, so 0.8 is the alpha it has to work from: 0.8
    // * 0.5 = 0.4.
    image->SetColor({1.0f, 0.5f, 0.25f, 0.8f});
    auto* animator = go->AddComponent<UIWindowAnimator>();
    animator->SetAnimationData(data);
    animator->Restart();
    animator->Step(0.0f);
    EXPECT_EQ(rect->anchoredPosition(), Engine::Vec2(10, 20));
    // The step gives an end scale for x and y only, and z comes out as 0.
    EXPECT_EQ(go->transform()->localScale(), Engine::Vec3(2, 3, 0)) << "the depth scale goes to 0";
    EXPECT_EQ(image->color(), Engine::Color(1.0f, 0.5f, 0.25f, 0.4f)) << "alpha halved, colour untouched";
    EXPECT_FALSE(animator->IsPlayingAnimation());
}

TEST_F(UIWindowTest, BrokenAnimationDataIsClampedAtRunTime)
{
    auto data = std::make_shared<Helpers::UIWindowAnimationData>();
    Helpers::UIWindowAnimationStep negative;
    negative.duration = -1.0f;
    data->m_animations = {Helpers::UIWindowAnimation{{negative}}};
    // The getter clamps the negative duration to 0 while the stored step keeps -1, which is why
    // Validate still reports one problem.
    EXPECT_FLOAT_EQ(data->GetDuration(0), 0.0f);
    EXPECT_EQ(data->Validate().size(), 1u);

    Engine::GameObject* go = Engine::GameObject::Create("Broken");
    go->AddComponent<Engine::RectTransform>();
    auto* animator = go->AddComponent<UIWindowAnimator>();
    animator->SetAnimationData(data);
    animator->Play(5); // only animation 0 exists: it plays, and its negative step takes no time
    EXPECT_TRUE(
        Engine::Log::Contains("animation index 5 is past the 1 animations", Engine::LogLevel::Warning));
    EXPECT_FALSE(animator->IsPlayingAnimation()) << "a negative step must not hold the window open";
}

// Index 7 stands in for a window whose data lacks its closing animation. The removal must still
// finish, or the window would stay on screen.
TEST_F(UIWindowTest, WindowWithACloseIndexPastItsDataStillCloses)
{
    UIWindow* window = Open(AnimatedWindowJson("PastEnd", "ui/animations/FadeInOut.json", 7));
    Engine::Ref<UIWindow> ref(window);
    // 20 frames are 0.33 s, longer than the 0.25 s opening, so the removal meets a window at rest.
    Frames(20);
    manager->RemoveUIElement(window);
    Frames(20);
    EXPECT_FALSE(ref);
}

TEST_F(UIWindowTest, AssetsCheckRejectsBrokenAnimationsAndCloseIndexes)
{
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tollbrook-ui-check-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same id may have left, since extra files would change
    // the number of problems.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "ui/animations");
    std::filesystem::create_directories(root / "ui/windows");
    // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
    // is complete before CheckAll reads it.
    std::ofstream(root / "ui/animations/Bad.json")
        << R"({"m_animations": [{"m_steps": [{"duration": -0.5}]}]})";
    std::ofstream(root / "ui/animations/Good.json")
        << R"({"m_animations": [{"m_steps": [{"duration": 0.2}]}]})";
    // Good.json holds one animation, so 0 is the only valid index and 1 is the first one past the
    // end.
    std::ofstream(root / "ui/windows/PastEnd.json")
        << AnimatedWindowJson("PastEnd", "ui/animations/Good.json", 1).dump();
    // The counterpart with a valid index; a check that flagged it would raise the count above 2.
    std::ofstream(root / "ui/windows/Fine.json")
        << AnimatedWindowJson("Fine", "ui/animations/Good.json", 0).dump();
    const std::vector<std::string> problems = Engine::Assets::CheckAll(root.string());
    // Points the asset root back at the real assets before the first ASSERT, which would leave the
    // test on failure.
    Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
    // Fatal because the lines below index the list. The message is built on failure, when the list
    // may be empty, so front() is guarded.
    ASSERT_EQ(problems.size(), 2u) << (problems.empty() ? "" : problems.front());
    EXPECT_NE(problems[0].find("ui/animations/Bad.json"), std::string::npos);
    EXPECT_NE(problems[0].find("duration"), std::string::npos);
    EXPECT_NE(problems[1].find("ui/windows/PastEnd.json"), std::string::npos);
    EXPECT_NE(problems[1].find("m_windowAnimatorCloseAnimIndex"), std::string::npos);
    std::filesystem::remove_all(root);
}

TEST_F(UIWindowTest, ShippedUIAssetsPassTheCheck)
{
    const std::vector<std::string> all = Engine::Assets::CheckAll(TOLLBROOK_SOURCE_DIR "/assets");
    std::vector<std::string> ui;
    for (const std::string& p : all)
    {
        // Keeps only the problems that mention a ui/ path, so a fault elsewhere in the assets does
        // not fail this test.
        if (p.find("ui/") != std::string::npos)
        {
            ui.push_back(p);
        }
    }
    // GoogleTest evaluates the streamed message only on failure, and then `ui` has a first entry
    // to show.
    EXPECT_TRUE(ui.empty()) << ui.front();
}

} // namespace

namespace
{

// The shipped example windows: each animation type opens and closes on screen.
struct ShippedWindowCase
{
    const char* path;
    Helpers::WndAnimationType type;
    // The bounds are inclusive. 0 to 0 means the window is already inactive when
    // DeactivateUIElement returns; 8 to 12 frames are about 0.13 to 0.2 s.
    int minFrames, maxFrames; // the closing animation's length in frames of 1/60 s
};

TEST_F(UIWindowTest, ShippedExampleWindowsOpenAndCloseWithTheirAnimationType)
{
    const ShippedWindowCase cases[] = {
        {"ui/windows/InfoWindow.json", Helpers::WndAnimationType::None, 0, 0},
        {"ui/windows/RewardPopup.json", Helpers::WndAnimationType::WindowAnimator, 8, 12},
        {"ui/windows/SlidePanel.json", Helpers::WndAnimationType::WindowAnimator, 14, 18},
        {"ui/windows/BouncePanel.json", Helpers::WndAnimationType::EngineAnimator, 10, 16},
    };
    for (const ShippedWindowCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string error;
        auto t = Engine::Template::LoadAsset(c.path, error);
        ASSERT_TRUE(t) << error;
        auto* window =
            manager->ActivateUnique<UIWindow>(*t, UILifeTime::Permanent, false, UILayer::PopupWindow);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->AnimationType(), c.type);
        Frames(40);
        EXPECT_TRUE(window->gameObject()->activeSelf());
        // Deactivated and not removed, so the object survives its closing and the same pointer can
        // be watched and opened again.
        manager->DeactivateUIElement(window);
        int frames = 0;
        // The limit of 120 frames (2 s) ends the loop for a window that never closes, and the
        // check after it then fails.
        while (window->gameObject()->activeSelf() && frames < 120)
        {
            Frame();
            ++frames;
        }
        EXPECT_FALSE(window->gameObject()->activeSelf());
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
        // Opened again, it plays its opening once more.
        manager->ActivateUniqueUIElement(*t, UILifeTime::Permanent, false, UILayer::PopupWindow);
        // Checked through the old pointer: the second activation has to bring back the same
        // window, not make another.
        EXPECT_TRUE(window->gameObject()->activeSelf());
        EXPECT_FALSE(window->IsClosing());
        manager->RemoveUIElement(window);
        Frames(40);
    }
    // Each round's window must have left the pop-up count, including the ones removed soon after
    // they were opened again.
    EXPECT_EQ(manager->PopupWindowCount(), 0);
}

} // namespace

namespace
{

// The slide is an offset from the given placement and not an absolute position: y starts at 200 -
// 1400 = -1200 and ends at 200, while x stays 40.
TEST_F(UIWindowTest, AnimatedWindowAddedAtAGivenPlacementAnimatesAroundIt)
{
    templates.push_back(MakeTemplate(AnimatedWindowJson("Placed", "ui/animations/SlideFromBottom.json")));
    // This overload returns the element's base type, so the cast also confirms that a UIWindow was
    // made.
    auto* window = dynamic_cast<UIWindow*>(manager->AddUIElement(
        *templates.back(), UILifeTime::Permanent, Engine::Vec3(40, 200, 0), false, UILayer::Default));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->rectTransform()->anchoredPosition(), Engine::Vec2(40, 200 - 1400));
    Frames(30);
    EXPECT_EQ(window->rectTransform()->anchoredPosition(), Engine::Vec2(40, 200));
}

} // namespace
