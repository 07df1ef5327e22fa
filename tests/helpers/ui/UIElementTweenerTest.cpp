// UIElementTweener: plays its steps when enabled on unscaled time, continues a running sequence
// when re-enabled, and starts over from its recorded placement once the last run completed.
#include "UITestFixture.h"

#include "engine/tween/Tween.h"
#include "helpers/ui/UIElementTweener.h"

using namespace UITest;
using Helpers::UITweenStep;
using Helpers::UITweenStepType;

namespace
{

class UIElementTweenerTest : public UIFixture
{
protected:
    Helpers::UIElementTweener* MakeTweener()
    {
        auto t = MakeTemplate(
            {{"name", "Pulse"},
             {"components",
              {{{"type", "RectTransform"}},
               {{"type", "Image"}},
               {{"type", "UIElementTweener"},
                {"m_animationSpeed", 2.0},
                {"m_steps",
                 {{{"type", "Delay"}, {"duration", 0.2}},
                  {{"type", "Scale"}, {"duration", 0.4}, {"endValue1D", 2.0}},
                  {{"type", "MoveAnchorPos"}, {"duration", 0.4}, {"endValue2D", {0, 100}}}}}}}}});
        templates.push_back(t);
        return Engine::Instantiate(*t)->GetComponent<Helpers::UIElementTweener>();
    }
    std::vector<std::shared_ptr<Engine::Template>> templates;
};

TEST_F(UIElementTweenerTest, PlaysItsStepsAtItsSpeedOnUnscaledTime)
{
    Engine::Time::SetTimeScale(0.0f);
    Helpers::UIElementTweener* tweener = MakeTweener();
    auto* rect = dynamic_cast<Engine::RectTransform*>(tweener->transform());
    Frames(3); // 0.05 s: still in the delay (0.2 s at speed 2 = 0.1 s)
    EXPECT_FLOAT_EQ(rect->localScale().x, 1.0f);
    Frames(21); // 0.4 s: the scale (0.1 to 0.3 s) is done, the move has started
    EXPECT_NEAR(rect->localScale().x, 2.0f, 1e-4f);
    Frames(12);
    EXPECT_NEAR(rect->anchoredPosition().y, 100.0f, 1e-3f);
    EXPECT_FALSE(tweener->IsPlaying());
    Engine::Time::SetTimeScale(1.0f);
}

TEST_F(UIElementTweenerTest, ReenabledWhilePlayingContinuesAndAfterCompletingStartsOver)
{
    Helpers::UIElementTweener* tweener = MakeTweener();
    auto* rect = dynamic_cast<Engine::RectTransform*>(tweener->transform());
    Frames(15); // in the scale step
    const float scaleBefore = rect->localScale().x;
    EXPECT_GT(scaleBefore, 1.0f);
    tweener->gameObject()->SetActive(false);
    tweener->gameObject()->SetActive(true);
    EXPECT_FLOAT_EQ(rect->localScale().x, scaleBefore) << "no reset while the sequence runs";
    Frames(40);
    EXPECT_FALSE(tweener->IsPlaying());
    EXPECT_NEAR(rect->anchoredPosition().y, 100.0f, 1e-3f);

    tweener->gameObject()->SetActive(false);
    tweener->gameObject()->SetActive(true);
    EXPECT_EQ(rect->localScale(), Engine::Vec3(1.0f)) << "back to the recorded scale";
    EXPECT_NEAR(rect->anchoredPosition().y, 0.0f, 1e-3f) << "and the recorded position";
    EXPECT_TRUE(tweener->IsPlaying());
}

} // namespace
