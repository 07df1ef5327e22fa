// UIManager: the black background and the pop-up count, unique re-activation, modal
// interactivity, sibling order by layer, closing by layer, the registry, the scene sweep.
#include "UITestFixture.h"

#include "engine/ui/Selectable.h"
#include "helpers/ui/UIWindow.h"

using namespace UITest;
using Helpers::UIElement;
using Helpers::UILayer;
using Helpers::UILifeTime;

namespace
{

// Puts a UI manager through adding, activating, deactivating and removing elements, then compares
// its counters and registry with the live objects. SetUp builds the shared canvas and initialises
// the manager. Add and Unique turn a name into a window template, park it through Keep and pass it
// on. ButtonOn, ChildNames and ActiveBackgrounds read the game objects directly, so a test can
// catch the manager's books and the scene drifting apart. Most results are read right after the
// call; a frame is run only where a test needs one.
class UIManagerTest : public UIFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp creates the manager that InitManager dereferences, so it has to run
        // first.
        UIFixture::SetUp();
        InitManager();
    }
    // Covers plain permanent elements. Each call builds its own template, so a test that needs two
    // copies of one template or a scene lifetime calls the manager directly.
    UIElement* Add(const std::string& name, int layer, bool modal = false)
    {
        auto t = Keep(MakeTemplate(WindowJson(name)));
        return manager->AddUIElement(*t, UILifeTime::Permanent, modal, layer);
    }
    // Builds a new Template object on each call, even for a name used before. A test that expects
    // the same element back therefore also shows that the match does not depend on the template's
    // address.
    UIElement* Unique(const std::string& name, int layer, bool modal = false,
                      UILifeTime lifeTime = UILifeTime::Permanent)
    {
        auto t = Keep(MakeTemplate(WindowJson(name)));
        return manager->ActivateUniqueUIElement(*t, lifeTime, modal, layer);
    }
    // The manager receives only a reference to the template, and the caller's shared pointer ends
    // with the helper. The extra copy in the vector keeps the template alive for the rest of the
    // test.
    std::shared_ptr<Engine::Template> Keep(std::shared_ptr<Engine::Template> t)
    {
        templates.push_back(t);
        return t;
    }
    // Takes the button found in the element's subtree and dereferences it unchecked, so the
    // element must contain one, as those from WindowJson do.
    static bool ButtonOn(UIElement* e)
    {
        return e->gameObject()->GetComponentInChildren<Engine::Button>(true)->interactable();
    }
    // Returns names in sibling order, bottom first, and skips children without a UIElement. The
    // black background is listed too, because its template carries an element component.
    std::vector<std::string> ChildNames() const
    {
        std::vector<std::string> names;
        for (Engine::Transform* t : manager->ParentOfElements()->Children())
        {
            if (t->gameObject()->GetComponent<UIElement>())
            {
                names.push_back(t->gameObject()->name());
            }
        }
        return names;
    }
    // Counts matching objects in the scene instead of asking the manager, whose single background
    // pointer could not reveal a duplicate. Each comparison adds 0 or 1.
    int ActiveBackgrounds() const
    {
        int n = 0;
        for (Engine::Transform* t : manager->ParentOfElements()->Children())
        {
            n += t->gameObject()->name() == "BlackBackground" && t->gameObject()->activeSelf();
        }
        return n;
    }
    std::vector<std::shared_ptr<Engine::Template>> templates;
};

// The count runs 0, 1, 2, 1, 0, and the background must exist exactly while it is above zero.
TEST_F(UIManagerTest, BlackBackgroundComesWithTheFirstPopupAndGoesWithTheLast)
{
    EXPECT_EQ(manager->BlackBackground(), nullptr);
    UIElement* first = Add("PopupA", UILayer::PopupWindow);
    ASSERT_NE(manager->BlackBackground(), nullptr);
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    UIElement* second = Add("PopupB", UILayer::PopupWindow);
    EXPECT_EQ(manager->PopupWindowCount(), 2);
    EXPECT_EQ(ActiveBackgrounds(), 1) << "a second pop-up must not open a second background";
    // The background sits below every pop-up.
    EXPECT_EQ(ChildNames().front(), "BlackBackground");

    // The pop-up that brought the background goes first. The background must stay, since it
    // belongs to the count and not to the element that opened it.
    manager->RemoveUIElement(first);
    EXPECT_EQ(ActiveBackgrounds(), 1);
    manager->RemoveUIElement(second);
    EXPECT_EQ(manager->PopupWindowCount(), 0);
    EXPECT_EQ(manager->BlackBackground(), nullptr);
    EXPECT_EQ(ActiveBackgrounds(), 0);
    EXPECT_FALSE(Engine::Log::Contains("popup window count < 0"));
}

// GCC 12 at -O2 reports an overlapping copy inside std::string's operator+ for "L" + to_string(...)
// (a known false alarm of its library headers, GCC bug 105329); the code is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
TEST_F(UIManagerTest, LayersOutsideThePopupRangeAreNotCounted)
{
    // These go in while no pop-up is open, so a single wrongly counted layer would already show as
    // a count above 0.
    for (int layer : {UILayer::HUD, UILayer::Default, UILayer::Flyer, UILayer::DebugUI})
    {
        Add("L" + std::to_string(layer), layer);
    }
    EXPECT_EQ(manager->PopupWindowCount(), 0);
    // The four uncounted elements are still open here, so the expected 4 comes from this loop
    // alone.
    for (int layer :
         {UILayer::PopupWindow, UILayer::PrivacyPolicy, UILayer::MessageBox, UILayer::LoadingScreen})
    {
        Add("P" + std::to_string(layer), layer);
    }
    EXPECT_EQ(manager->PopupWindowCount(), 4);
}

#pragma GCC diagnostic pop
// Separates two cases of activating a known unique element: while it shows, the opening event
// repeats and the count stays at 1; after a deactivation, the count goes from 0 back to 1.
TEST_F(UIManagerTest, ReactivatingAShowingUniqueWindowReplaysItsOpeningWithoutCountingAgain)
{
    UIElement* window = Unique("Settings", UILayer::PopupWindow);
    ASSERT_NE(window, nullptr);
    // No frame has run yet, so the window event must reach the recorder during the activation call
    // itself.
    EXPECT_EQ(recorder.Count(Helpers::UIWindowStateEvent::ID, true), 1);
    EXPECT_EQ(recorder.events.back().name, "Settings") << "the opening event carries the template's name";
    Frame();
    UIElement* again = Unique("Settings", UILayer::PopupWindow);
    EXPECT_EQ(again, window);
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    EXPECT_EQ(recorder.Count(Helpers::UIWindowStateEvent::ID, true), 2) << "the opening replays";

    // Deactivated and opened again: counted again, once.
    manager->DeactivateUIElement(window);
    EXPECT_EQ(manager->PopupWindowCount(), 0);
    EXPECT_FALSE(window->gameObject()->activeSelf()) << "animation type None closes in the same call";
    // The result can be ignored: deactivation keeps the object, so the old pointer is still valid
    // and is checked below.
    Unique("Settings", UILayer::PopupWindow);
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    EXPECT_TRUE(window->gameObject()->activeSelf());
}

// From bottom to top the stack is Hud, LowModal, Between, TopModal. Closing TopModal re-enables
// Between and LowModal and stops there, because LowModal still blocks the Hud beneath it.
TEST_F(UIManagerTest, ModalElementDisablesBelowAndClosingReenablesDownToTheNextModal)
{
    UIElement* hud = Add("Hud", UILayer::HUD);
    UIElement* lowModal = Add("LowModal", UILayer::Default, true);
    UIElement* between = Add("Between", UILayer::RVGetBuff);
    UIElement* topModal = Add("TopModal", UILayer::PopupWindow, true);
    EXPECT_FALSE(ButtonOn(hud));
    EXPECT_FALSE(ButtonOn(lowModal));
    EXPECT_FALSE(ButtonOn(between));
    EXPECT_TRUE(ButtonOn(topModal));

    manager->RemoveUIElement(topModal);
    EXPECT_TRUE(ButtonOn(between));
    EXPECT_TRUE(ButtonOn(lowModal)) << "the next modal itself is re-enabled";
    EXPECT_FALSE(ButtonOn(hud)) << "what the lower modal disabled stays disabled";

    manager->RemoveUIElement(lowModal);
    EXPECT_TRUE(ButtonOn(hud));
}

// Closes the modals in the opposite order to the test above. Hud is covered by both, so it may
// come back only when the last of them has gone.
TEST_F(UIManagerTest, ClosingALowerModalUnderAnOpenOneReenablesNothing)
{
    UIElement* hud = Add("Hud", UILayer::HUD);
    UIElement* lowModal = Add("LowModal", UILayer::Default, true);
    UIElement* topModal = Add("TopModal", UILayer::PopupWindow, true);
    manager->RemoveUIElement(lowModal);
    EXPECT_FALSE(ButtonOn(hud)) << "the open modal above still holds the HUD disabled";
    EXPECT_TRUE(ButtonOn(topModal));
    manager->RemoveUIElement(topModal);
    EXPECT_TRUE(ButtonOn(hud));
}

// Insertion order differs from layer order on purpose: Default2 arrives after Popup and Box but
// must land between Default1 and Popup, and Hud arrives last but must land below them all, just
// above the background.
TEST_F(UIManagerTest, NewElementGoesOnTopOfItsLayerAndBelowHigherLayers)
{
    Add("Default1", UILayer::Default);
    Add("Popup", UILayer::PopupWindow);
    Add("Box", UILayer::MessageBox);
    Add("Default2", UILayer::Default);
    Add("Hud", UILayer::HUD);
    EXPECT_EQ(ChildNames(),
              (std::vector<std::string>{"BlackBackground", "Hud", "Default1", "Default2", "Popup", "Box"}));

    // A unique element re-activated goes back on top of its layer.
    UIElement* first = Unique("UniqueDefault", UILayer::Default);
    // Default3 now covers UniqueDefault. Without it the unique element would already be top of its
    // layer, and re-activation would have nothing to move.
    Add("Default3", UILayer::Default);
    Unique("UniqueDefault", UILayer::Default);
    EXPECT_EQ(ChildNames(), (std::vector<std::string>{"BlackBackground", "Hud", "Default1", "Default2",
                                                      "Default3", "UniqueDefault", "Popup", "Box"}));
    EXPECT_EQ(first->Layer(), UILayer::Default);
}

// Three pop-ups and one element of another layer are open. Closing the layer deactivates A,
// removes B and spares Keep, so the count drops from 3 to 1 while the registry still lists two.
TEST_F(UIManagerTest, ClosingALayerClosesEveryRegisteredElementOfItExceptTheIgnored)
{
    UIElement* a = Unique("A", UILayer::PopupWindow);
    UIElement* b = Add("B", UILayer::PopupWindow);
    UIElement* keep = Add("Keep", UILayer::PopupWindow);
    UIElement* other = Add("Other", UILayer::Default);
    UIElement* ignore[] = {keep};
    manager->CloseAllUIElements(UILayer::PopupWindow, ignore);
    EXPECT_FALSE(a->gameObject()->activeSelf()) << "unique elements are deactivated";
    EXPECT_TRUE(b->Removed()) << "others are removed";
    EXPECT_FALSE(keep->Removed());
    EXPECT_TRUE(other->gameObject()->activeSelf());
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    EXPECT_EQ(manager->GetAllUIElements(UILayer::PopupWindow).size(), 2u) << "A (kept for re-use) and Keep";
}

TEST_F(UIManagerTest, RemovingASecondCopyKeepsTheFirstRegistered)
{
    auto t = Keep(MakeTemplate(WindowJson("Copy")));
    UIElement* first = manager->AddUIElement(*t, UILifeTime::Permanent, false, UILayer::Default);
    // Both copies carry the name \"Copy\", and the lookup by name keeps answering with the first.
    // Removing the second must therefore leave that entry alone.
    UIElement* second = manager->AddUIElement(*t, UILifeTime::Permanent, false, UILayer::Default);
    EXPECT_EQ(manager->GetUIElement("Copy"), first) << "only the first copy is found by name";
    manager->RemoveUIElement(second);
    EXPECT_EQ(manager->GetUIElement("Copy"), first);
    manager->RemoveUIElement(first);
    EXPECT_EQ(manager->GetUIElement("Copy"), nullptr);
    manager->RemoveUIElement(first); // removing a removed element does nothing
}

TEST_F(UIManagerTest, SceneChangeSweepsSceneElementsOnlyAndReleasesTheirPopupCount)
{
    auto t = Keep(MakeTemplate(WindowJson("Scene")));
    UIElement* permanent = manager->AddUIElement(*t, UILifeTime::Permanent, false, UILayer::PopupWindow);
    // The scene elements are destroyed by the sweep, so they are held in Ref, which tests false
    // afterwards; a raw pointer would dangle. The permanent element survives and can stay a raw
    // pointer.
    Engine::Ref<UIElement> sceneCopy =
        manager->AddUIElement(*t, UILifeTime::CurrentScene, false, UILayer::PopupWindow);
    Engine::Ref<UIElement> sceneWindow = Unique("Level", UILayer::Default, false, UILifeTime::CurrentScene);
    EXPECT_EQ(manager->PopupWindowCount(), 2);
    Engine::Application::NotifyActiveSceneChanged(1, 1);
    Frame();
    EXPECT_FALSE(sceneCopy);
    EXPECT_FALSE(sceneWindow);
    EXPECT_EQ(manager->GetUIElement("Scene"), permanent)
        << "the sweep of a second copy keeps the first registered";
    EXPECT_EQ(manager->GetUIElement("Level"), nullptr);
    // Two pop-ups were counted, the permanent one and the scene copy; Level sits on the Default
    // layer and never counted. The sweep takes off one, which leaves 1 and keeps the background.
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    EXPECT_NE(manager->BlackBackground(), nullptr);
}

TEST_F(UIManagerTest, ElementsAreBuiltUnderTheSafeAreaChildWhenOneIsSet)
{
    // The old world is destroyed before the new one is built; assigning alone would construct the
    // second while the first still lived. The fixture's manager pointer is stale from here until
    // it is reassigned below.
    world.reset();
    world = std::make_unique<Engine::World>();
    auto canvasTemplate =
        MakeTemplate({{"name", "UI"},
                      {"components",
                       {{{"type", "RectTransform"}},
                        {{"type", "Canvas"}},
                        {{"type", "UIManager"}, {"m_safeAreaChild", "SafeArea"}}}},
                      {"children",
                       {{{"name", "SafeArea"},
                         {"components", {{{"type", "RectTransform"}}, {{"type", "UISafeArea"}}}}}}}});
    Engine::GameObject* root = Engine::Instantiate(*canvasTemplate);
    ASSERT_NE(root, nullptr);
    manager = root->GetComponent<Helpers::UIManager>();
    InitManager();
    EXPECT_EQ(manager->ParentOfElements()->gameObject()->name(), "SafeArea");
    // Uses a layer that is not a pop-up, because the black background template was set on the
    // previous manager and not on this one.
    UIElement* e = Add("Inside", UILayer::Default);
    EXPECT_EQ(e->transform()->parent()->gameObject()->name(), "SafeArea");
}

// SetUp has already initialised the manager without privacy templates, so the state and the
// warning are there to read with no further call.
TEST_F(UIManagerTest, NoPrivacyTemplateMeansTheFlowIsDone)
{
    EXPECT_TRUE(manager->IsPrivacyPolicyDone());
    EXPECT_TRUE(Engine::Log::Contains("No privacy policy prefab assigned!", Engine::LogLevel::Warning));
}

} // namespace

namespace
{

// The count goes 2, 1, 1, 0. If removal counted the closed window down again, it would reach 0
// with Other still open, the background would vanish, and removing Other would push the count
// below zero.
TEST_F(UIManagerTest, RemovingAnElementThatWasAlreadyClosedDoesNotCountItDownAgain)
{
    UIElement* unique = Unique("Shop", UILayer::PopupWindow);
    UIElement* other = Add("Other", UILayer::PopupWindow);
    manager->DeactivateUIElement(unique);
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    manager->RemoveUIElement(unique); // closed already: only forgotten and destroyed
    EXPECT_EQ(manager->PopupWindowCount(), 1);
    EXPECT_NE(manager->BlackBackground(), nullptr) << "the other pop-up still needs the background";
    manager->RemoveUIElement(other);
    EXPECT_EQ(manager->PopupWindowCount(), 0);
    EXPECT_FALSE(Engine::Log::Contains("popup window count < 0"));
}

} // namespace
