// StatusBar from its shipped template: hearts per maximum and their fills, the bar's fill (empty at
// a maximum of 0), the damage trail that reaches its target on a long frame without passing it, and
// the follower that keeps the bar over its world object.
#include "UITestFixture.h"

#include "engine/render/Camera.h"
#include "helpers/ui/StatusBar.h"

#include <cmath>
#include <vector>

using namespace UITest;

namespace
{

class StatusBarTest : public UIFixture
{
protected:
    void SetUp() override
    {
        const std::string root = Engine::Assets::Root();
        UIFixture::SetUp();
        Engine::Assets::SetRoot(root); // the built assets: the heart sprite is a glyph of the bundled font
    }

    // The shipped bar under the canvas, following a fresh world object.
    Helpers::StatusBar* Make(bool hearts, int perHeart = 2)
    {
        std::string error;
        auto t = Engine::Template::LoadAsset("ui/windows/StatusBar.json", error);
        EXPECT_TRUE(t) << error;
        if (!t)
        {
            return nullptr;
        }
        Engine::GameObject* go = Engine::Instantiate(*t, manager->transform());
        auto* bar = go ? go->GetComponent<Helpers::StatusBar>() : nullptr;
        EXPECT_NE(bar, nullptr);
        if (bar)
        {
            bar->m_displayHearts = hearts;
            bar->m_numHealthPointsPerHeart = perHeart;
        }
        target = Engine::GameObject::Create("Target");
        return bar;
    }
    void Create(Helpers::StatusBar* bar, int value, int maxValue)
    {
        bar->Create(manager->gameObject()->GetComponent<Engine::Canvas>(), target->transform(), {0.0f, 40.0f},
                    {200.0f, 30.0f}, Engine::Color::Red(), value, maxValue);
    }
    static std::vector<float> Fills(const Helpers::StatusBar* bar)
    {
        std::vector<float> fills;
        for (const auto& heart : bar->Hearts())
        {
            fills.push_back(heart ? heart->Fill() : -1.0f);
        }
        return fills;
    }
    Engine::GameObject* target = nullptr;
};

TEST_F(StatusBarTest, HeartsPerMaximumAndTheirFills)
{
    struct Case
    {
        int maxValue, perHeart, value;
        std::vector<float> fills;
    };
    const Case cases[] = {
        {7, 2, 3, {1.0f, 0.5f, 0.0f}}, // the odd point of 7 makes no heart; half of the second
        {7, 2, 7, {1.0f, 1.0f, 1.0f}},
        {6, 3, 4, {1.0f, 1.0f / 3.0f}},
        {8, 2, 0, {0.0f, 0.0f, 0.0f, 0.0f}},
        {4, 2, 9, {1.0f, 1.0f}}, // clamped to the maximum
        {4, 2, -3, {0.0f, 0.0f}},
        {7, 0, 3, {}}, // no points per heart: no hearts
        {0, 2, 0, {}},
    };
    for (const Case& c : cases)
    {
        Helpers::StatusBar* bar = Make(true, c.perHeart);
        ASSERT_NE(bar, nullptr);
        Create(bar, c.value, c.maxValue);
        const std::vector<float> fills = Fills(bar);
        ASSERT_EQ(fills.size(), c.fills.size()) << "max " << c.maxValue << " per heart " << c.perHeart;
        for (std::size_t i = 0; i < fills.size(); ++i)
        {
            EXPECT_NEAR(fills[i], c.fills[i], 1e-6f) << "heart " << i << " at value " << c.value;
        }
        EXPECT_EQ(bar->Value(), std::clamp(c.value, 0, std::max(0, c.maxValue)));
    }
}

TEST_F(StatusBarTest, HeartsComeAndGoFromTheEndWithTheMaximum)
{
    Helpers::StatusBar* bar = Make(true);
    ASSERT_NE(bar, nullptr);
    Create(bar, 3, 7);
    Helpers::StatusBarHeart* first = bar->Hearts().front().Get();
    bar->SetMaxValue(11);
    EXPECT_EQ(Fills(bar), (std::vector<float>{1.0f, 0.5f, 0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(bar->Hearts().back()->ShowsDamage()) << "a new heart shows no loss";
    bar->SetMaxValue(2);
    Frame();
    EXPECT_EQ(Fills(bar), (std::vector<float>{1.0f}));
    EXPECT_EQ(bar->Hearts().front().Get(), first);
    EXPECT_EQ(bar->m_layoutHearts->Children().size(), 1u) << "the others are gone";
    EXPECT_FALSE(bar->m_imageForegroundBar->gameObject()->activeInHierarchy()) << "hearts hide the bar";
}

TEST_F(StatusBarTest, BarFillIsValueOverMaximumAndEmptyWithoutOne)
{
    Helpers::StatusBar* bar = Make(false);
    ASSERT_NE(bar, nullptr);
    Create(bar, 0, 0);
    Frames(600);
    EXPECT_EQ(bar->m_imageForegroundBar->fillAmount(), 0.0f);
    EXPECT_NEAR(bar->DamageBarFillAmount(), 0.0f, 1e-3f);
    bar->SetMaxValue(10);
    bar->SetValue(5);
    Frames(600);
    EXPECT_FLOAT_EQ(bar->m_imageForegroundBar->fillAmount(), 0.5f);
    EXPECT_NEAR(bar->DamageBarFillAmount(), 0.5f, 1e-3f);
    EXPECT_EQ(bar->m_textValue->text(), "5");
    EXPECT_EQ(bar->m_imageForegroundBar->color(), Engine::Color::Red());
}

// The damage trail goes 5 × frame time of the way: a frame of 1/60 s a twelfth, a frame of 0.5 s
// (a hitch, the return from the background) all of it and no further.
TEST_F(StatusBarTest, DamageTrailReachesItsTargetOnALongFrameWithoutPassingIt)
{
    for (const bool hearts : {false, true})
    {
        Helpers::StatusBar* bar = Make(hearts);
        ASSERT_NE(bar, nullptr);
        Create(bar, 4, 4);
        Frame();
        bar->SetValue(hearts ? 3 : 2); // the second heart, or the bar, to one half
        auto trail = [&] { return hearts ? bar->Hearts()[1]->DamageProgress() : bar->DamageBarFillAmount(); };
        Frame();
        EXPECT_NEAR(trail(), 1.0f - 0.5f * 5.0f / 60.0f, 1e-4f) << (hearts ? "hearts" : "bar");
        if (hearts)
        {
            EXPECT_TRUE(bar->Hearts()[1]->ShowsDamage());
            EXPECT_FALSE(bar->Hearts()[0]->ShowsDamage());
        }
        Frame({}, false, 0.5);
        EXPECT_FLOAT_EQ(trail(), 0.5f) << (hearts ? "hearts" : "bar");
        Frame();
        if (hearts)
        {
            EXPECT_FALSE(bar->Hearts()[1]->ShowsDamage()) << "caught up: the overlay goes";
        }
    }
}

TEST_F(StatusBarTest, FollowsItsObjectAndStopsWhenItIsGone)
{
    Engine::GameObject* cam = Engine::GameObject::Create("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Engine::Camera>();
    cam->transform()->SetPosition({0, 0, -10});
    Helpers::StatusBar* bar = Make(false);
    ASSERT_NE(bar, nullptr);
    auto* rect = bar->rectTransform();
    rect->SetAnchoredPosition({123.0f, 45.0f});
    Frame();
    EXPECT_EQ(rect->anchoredPosition(), Engine::Vec2(123.0f, 45.0f)) << "nothing followed: it stays";

    Create(bar, 10, 10);
    target->transform()->SetPosition({0, 0, 0}); // the middle of the screen
    Frame();
    const Engine::Vec3 screen = Engine::Camera::main()->WorldToScreenPoint({0, 0, 0});
    const Engine::Vec3 pivot = rect->position();
    EXPECT_NEAR(pivot.x, screen.x, 0.5f);
    EXPECT_GT(pivot.y, screen.y) << "lifted by the offset";
    EXPECT_EQ(bar->OffsetToTarget(), Engine::Vec2(0.0f, 40.0f));

    Engine::Object::Destroy(target);
    Frame();
    bar->SetValue(0);
    Frames(10);
    EXPECT_FLOAT_EQ(bar->DamageBarFillAmount(), 1.0f) << "no steps without the followed object";
}

} // namespace
