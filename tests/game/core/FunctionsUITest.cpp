// Functions::CloseAllOtherWindows: every element on the NpcWindow, Default and PopupWindow
// layers is closed except the one to keep, however many there are; other layers stay open.
#include "game/core/Functions.h"

#include "tests/helpers/ui/UITestFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace
{

using Game::Functions;
using Helpers::UIElement;
using Helpers::UILayer;
using Helpers::UILifeTime;

// Opens elements on several layers through a real UI manager, calls CloseAllOtherWindows once and
// looks at what is still open. Unique and ordinary elements are mixed because they close
// differently: an ordinary one is removed, a unique one stays registered but inactive. IsOpen
// covers both outcomes. The fixture keeps each template in a member, so it lives as long as the
// elements made from it are in use.
class CloseAllOtherWindowsTest : public UITest::UIFixture
{
protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        InitManager();
    }
    UIElement* Add(const std::string& name, int layer, bool unique = false)
    {
        templates.push_back(UITest::MakeTemplate(UITest::WindowJson(name)));
        return unique
                   ? manager->ActivateUniqueUIElement(*templates.back(), UILifeTime::Permanent, false, layer)
                   : manager->AddUIElement(*templates.back(), UILifeTime::Permanent, false, layer);
    }
    static bool IsOpen(UIElement* e) { return !e->Removed() && e->gameObject()->activeSelf(); }
    std::vector<std::shared_ptr<Engine::Template>> templates;
};

TEST_F(CloseAllOtherWindowsTest, ShouldCloseEveryWindowOnTheThreeLayersExceptTheOneToKeep)
{
    // Enough elements that a walk over the registry which erases as it closes would skip some.
    std::vector<UIElement*> toClose;
    // NPC windows are unique for even i, default windows for i = 0 and 3, and popups not at all,
    // so both ways of closing occur in one call.
    for (int i = 0; i < 6; ++i)
    {
        toClose.push_back(Add("Npc" + std::to_string(i), UILayer::NpcWindow, i % 2 == 0));
        toClose.push_back(Add("Window" + std::to_string(i), UILayer::Default, i % 3 == 0));
        toClose.push_back(Add("Popup" + std::to_string(i), UILayer::PopupWindow));
    }
    UIElement* keep = Add("WinScreen", UILayer::PopupWindow);
    UIElement* hud = Add("Hud", UILayer::HUD);
    UIElement* loading = Add("Loading", UILayer::LoadingScreen);

    Functions::CloseAllOtherWindows(keep);
    // The elements are asked before another frame runs, since IsOpen reads through the raw
    // pointers and removed ones may be gone later.
    for (UIElement* e : toClose)
    {
        EXPECT_FALSE(IsOpen(e)) << e->gameObject()->name();
    }
    EXPECT_TRUE(IsOpen(keep));
    EXPECT_TRUE(IsOpen(hud));
    EXPECT_TRUE(IsOpen(loading));
    Frames(2);
    // The two left are "Window0" and "Window3", the unique ones on this layer.
    EXPECT_EQ(manager->GetAllUIElements(UILayer::Default).size(), 2u)
        << "only the unique ones stay, inactive";
}

TEST_F(CloseAllOtherWindowsTest, ShouldCloseEverythingOnThoseLayersWhenNothingIsKept)
{
    UIElement* a = Add("A", UILayer::Default);
    UIElement* b = Add("B", UILayer::PopupWindow);
    Functions::CloseAllOtherWindows(nullptr);
    EXPECT_FALSE(IsOpen(a));
    EXPECT_FALSE(IsOpen(b));
}

} // namespace
