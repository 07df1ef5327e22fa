// Animated numbers, flyers, the flyer spawner, fill bars and fading texts.
#include "UITestFixture.h"

#include "engine/ui/Image.h"
#include "helpers/core/ObjectPool.h"
#include "helpers/ui/UIFadingText.h"
#include "helpers/ui/UIFillImage.h"
#include "helpers/ui/UIFlyerSpawner.h"
#include "helpers/ui/UIMoveToTarget.h"
#include "helpers/ui/UINumberTextAnimator.h"

using namespace UITest;
using Helpers::UINumberTextAnimator;

namespace
{

// ---- number animator ------------------------------------------------------------------------

TEST(UINumberTextAnimatorTest, IntegerGlideShowsEveryStepAndReachesItsTarget)
{
    // The value glides from 0 to 5 in one second, so frame k stands at 5k / 60.
    UINumberTextAnimator n(0.0, true, 1.0f, 0.01f);
    n.SetTargetValue(5.0);
    // Progress after k frames of 1/60 s is k / 60, shown rounded (frames off the halves).
    const struct
    {
        // Frames in the table must ascend, because the loop below only steps forward and carries
        // its count from one entry to the next.
        int frame;
        // Worked values: frame 3 gives 0.25, frame 9 gives 0.75, frame 15 gives 1.25 and frame 57
        // gives 4.75. The halves fall on frames 6, 18, 30, 42 and 54, which the table avoids
        // because float error could tip them either way.
        const char* text;
    } expected[] = {{3, "0"}, {9, "1"}, {15, "1"}, {21, "2"}, {33, "3"}, {45, "4"}, {57, "5"}, {61, "5"}};
    int frame = 0;
    for (const auto& e : expected)
    {
        while (frame < e.frame)
        {
            n.Update(1.0f / 60.0f);
            ++frame;
        }
        EXPECT_EQ(n.Text(), e.text) << "frame " << e.frame;
    }
    // The last entry is frame 61, not 60, since sixty added float steps of 1/60 need not sum to
    // exactly 1.
    EXPECT_TRUE(n.IsDone());
    // The comparison is to double precision: a finished glide has to stand on the target itself,
    // not merely near it.
    EXPECT_DOUBLE_EQ(n.CurrentValue(), 5.0);
}

TEST(UINumberTextAnimatorTest, HalfWayOfAnIntegerGlideShowsTheEvenNeighbour)
{
    // Two frames long, so that one frame lands exactly on progress 0.5.
    const float twoFrames = 2.0f * UINumberTextAnimator::MAX_STEP_TIME;
    // Both targets are needed: 2.5 shows "2" and 3.5 shows "4". Rounding halves up would give 3
    // and 4, cutting off the fraction 2 and 3, so only ties to even pass both.
    for (const auto& [to, text] : {std::pair{5.0, "2"}, std::pair{7.0, "4"}})
    {
        UINumberTextAnimator n(0.0, true, twoFrames, 0.01f);
        n.SetTargetValue(to);
        // A step of exactly the maximum is not shortened, and half of the doubled duration is
        // exact in float, so the value is a true tie.
        n.Update(UINumberTextAnimator::MAX_STEP_TIME);
        EXPECT_EQ(n.Text(), text) << "half of " << to;
    }
}

TEST(UINumberTextAnimatorTest, RoundingAndFormattingTable)
{
    // The rows pin ties to even on both sides of zero, no "-0" for a small negative value, no
    // exponent or grouping at seven digits, and no padding zeros on fractions. 2.5 and 0.125 are
    // exact in binary, so their text carries no representation error.
    const struct
    {
        double value;
        bool isInteger;
        const char* text;
    } cases[] = {{2.5, true, "2"},
                 {3.5, true, "4"},
                 {-2.5, true, "-2"},
                 {-0.4, true, "0"},
                 {1234567.0, true, "1234567"},
                 {2.5, false, "2.5"},
                 {0.125, false, "0.125"}};
    for (const auto& c : cases)
    {
        UINumberTextAnimator n(c.value, c.isInteger, 1.0f, 0.01f);
        // An update of no time leaves the value where the constructor put it, so only the
        // formatting is under test.
        n.Update(0.0f);
        EXPECT_EQ(n.Text(), c.text) << c.value;
    }
}

TEST(UINumberTextAnimatorTest, LongFrameAdvancesOnlyOneSixtiethAndSameTargetDoesNotRestart)
{
    UINumberTextAnimator n(0.0, false, 1.0f, 0.0001f);
    n.SetTargetValue(60.0);
    // Half a second counts as a single step of 1/60 s: 60 × 1/60 = 1. Uncapped, the value would
    // already be 30.
    n.Update(0.5f);
    EXPECT_NEAR(n.CurrentValue(), 1.0, 1e-4);
    n.SetTargetValue(60.0);
    EXPECT_NEAR(n.Progress(), 1.0f / 60.0f, 1e-6f) << "the same target keeps the glide going";
    // This also tells a continued glide from a restarted one: continued it reaches 60 × 2/60 = 2,
    // restarted from 1 it would reach 1 + 59/60, about 1.983, outside the tolerance.
    n.Update(1.0f / 60.0f);
    EXPECT_NEAR(n.CurrentValue(), 2.0, 1e-4);
    // A new target glides from what is shown now.
    n.SetTargetValue(0.0);
    // With no time passed the value must still be 2. A jump to the new target would give 0, a
    // glide from the old target 60.
    n.Update(0.0f);
    EXPECT_NEAR(n.CurrentValue(), 2.0, 1e-4);
}

// ---- flyers ---------------------------------------------------------------------------------

nlohmann::json FlyerJson(nlohmann::json fields = nlohmann::json::object())
{
    nlohmann::json flyer = {{"type", "UIMoveToTarget"}, {"m_duration", 0.5}, {"m_randomSign", false}};
    // The update replaces whole top-level keys, so a test can override m_duration or add a curve
    // and keep the other defaults.
    flyer.update(fields);
    return {
        {"name", "Flyer"},
        {"components", {{{"type", "RectTransform"}, {"m_sizeDelta", {40, 40}}}, {{"type", "Image"}}, flyer}}};
}

// Flyers here go from (100, 100) to (400, 800). Fly builds one from JSON through the manager, and
// the tests then watch it only by stepping frames.
class UIFlyerTest : public UIFixture
{
protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        // The manager is initialised first, because the markers below are created under its
        // element parent and Fly adds through it.
        InitManager();
        start = Engine::GameObject::Create("Start", manager->ParentOfElements())
                    ->AddComponent<Engine::RectTransform>();
        end = Engine::GameObject::Create("End", manager->ParentOfElements())
                  ->AddComponent<Engine::RectTransform>();
        start->SetPosition({100, 100, 0});
        end->SetPosition({400, 800, 0});
    }
    Helpers::UIMoveToTarget* Fly(const nlohmann::json& j)
    {
        // The vector holds each template for the rest of the test, as Add is given only a
        // reference to it.
        templates.push_back(MakeTemplate(j));
        auto* flyer = manager->Add<Helpers::UIMoveToTarget>(*templates.back(), Helpers::UILifeTime::Permanent,
                                                            false, Helpers::UILayer::Flyer);
        // Create receives just the target, so the starting place has to be set on the transform
        // beforehand.
        flyer->transform()->SetPosition(start->position());
        flyer->Create(end);
        return flyer;
    }
    Engine::RectTransform* start = nullptr;
    Engine::RectTransform* end = nullptr;
    std::vector<std::shared_ptr<Engine::Template>> templates;
};

TEST_F(UIFlyerTest, FlyerArrivesAndRemovesItself)
{
    // A Ref turns false once its object is destroyed, which is how these tests see a flyer remove
    // itself. A raw pointer would dangle after the flight.
    Engine::Ref<Helpers::UIMoveToTarget> flyer = Fly(FlyerJson());
    // 15 frames are 0.25 s, the middle of the 0.5 s flight. The height bounds are wide, so they do
    // not depend on the exact easing.
    Frames(15);
    ASSERT_TRUE(flyer);
    const Engine::Vec3 mid = flyer->transform()->position();
    EXPECT_GT(mid.y, 200.0f);
    EXPECT_LT(mid.y, 800.0f);
    // 35 frames in total, about 0.58 s, are past the 30 that the flight takes.
    Frames(20);
    EXPECT_FALSE(flyer);
}

TEST_F(UIFlyerTest, CurveThatEndsShortOfTheTargetStillEndsTheFlight)
{
    // Progress curve ends at 0.5: the flyer stops half-way, and its flight still ends at t >= 1.
    nlohmann::json halfWay = {{"m_curveInterpolate", {{0, 0, 0, 0}, {1, 0.5, 0, 0}}}};
    Engine::Ref<Helpers::UIMoveToTarget> flyer = Fly(FlyerJson(halfWay));
    // 29 frames are one short of the full 0.5 s. Half of the way up is 100 + 0.5 × 700 = 450, so
    // the bound of 500 leaves a margin.
    Frames(29);
    ASSERT_TRUE(flyer);
    EXPECT_FALSE(flyer->HasReachedTarget());
    EXPECT_LT(flyer->transform()->position().y, 500.0f) << "never nearer than half-way (100 -> 800)";
    Frames(3);
    EXPECT_FALSE(flyer) << "the flight ended at t = 1 short of the target";
}

TEST_F(UIFlyerTest, FlyerWhoseTargetIsDestroyedRemovesItselfOnTheNextFrame)
{
    Engine::Ref<Helpers::UIMoveToTarget> flyer = Fly(FlyerJson());
    // Only five of the flight's 30 frames pass in this test, so the flyer cannot have gone by
    // arriving.
    Frames(3);
    Engine::Object::Destroy(end->gameObject());
    Frame(); // the target goes at the end of this frame
    ASSERT_TRUE(flyer);
    Frame(); // the flyer sees it gone and removes itself
    EXPECT_FALSE(flyer);
}

TEST_F(UIFlyerTest, SpawnerEmitsItsBurstsOverTheSpawnTimeAndForgetsArrivedFlyers)
{
    auto* spawner = Engine::GameObject::Create("Spawner")->AddComponent<Helpers::UIFlyerSpawner>();
    Helpers::UIFlyerSpawnerData data;
    // A flight of 0.2 s is shorter than the 0.5 s of spawning, so early flyers leave while later
    // bursts are still being made.
    data.flyerTemplate = MakeTemplate(FlyerJson({{"m_duration", 0.2}}));
    data.uiLayer = Helpers::UILayer::Flyer;
    data.startTransform = start;
    data.endTransform = end;
    data.spawnCurve = Engine::AnimationCurve::Constant(0.0f, 1.0f, 2.0f); // two flyers per burst
    data.duration = 0.5f;
    data.numSpawnBursts = 5;
    spawner->Spawn(data);
    // The copy differs from the accepted request only in its burst count, so the warning can have
    // no other cause. The first request must run on regardless.
    Helpers::UIFlyerSpawnerData invalid = data;
    invalid.numSpawnBursts = 0;
    spawner->Spawn(invalid);
    EXPECT_TRUE(Engine::Log::Contains("invalid request", Engine::LogLevel::Warning));

    int spawnedMax = 0;
    for (int i = 0; i < 40; ++i)
    {
        Frame();
        // The peak is sampled on every frame, since flyers come and go and the count at the end
        // says nothing about it.
        spawnedMax = std::max(spawnedMax, spawner->FlyerCount());
    }
    EXPECT_FALSE(spawner->IsSpawning());
    EXPECT_GE(spawnedMax, 2);
    // Every flyer of 0.2 s has arrived and gone.
    Frames(30);
    EXPECT_FALSE(spawner->FlyersActive());
}

TEST_F(UIFlyerTest, SpawnerMakesEveryBurstOfARequest)
{
    auto* spawner = Engine::GameObject::Create("Spawner")->AddComponent<Helpers::UIFlyerSpawner>();
    Helpers::UIFlyerSpawnerData data;
    // Flights of 5 s outlast the 45 frames of this test, so no flyer arrives and the count equals
    // the number made.
    data.flyerTemplate = MakeTemplate(FlyerJson({{"m_duration", 5.0}}));
    data.uiLayer = Helpers::UILayer::Flyer;
    data.startTransform = start;
    data.endTransform = end;
    data.spawnCurve = Engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    data.duration = 0.5f;
    data.numSpawnBursts = 10;
    spawner->Spawn(data);
    // Ten bursts in 0.5 s are 0.05 s, or three frames, apart. The 0.25 s beyond the spawn time
    // shows that the last burst is not merely late.
    Frames(45);
    EXPECT_EQ(spawner->FlyerCount(), 10) << "one flyer in each of the ten bursts, none lost to rounding";
}

// ---- fill image -----------------------------------------------------------------------------

TEST_F(UIFixture, FillBarLoweredFlashesTheNegativeColourThenReturnsToDefault)
{
    Engine::GameObject* go = Engine::GameObject::Create("Bar");
    go->AddComponent<Engine::RectTransform>();
    auto* image = go->AddComponent<Engine::Image>();
    image->SetColor(Engine::Color::White());
    // The bar starts at 0.8, so the target of 0.5 below is a loss and calls for the negative
    // colour.
    image->SetFillAmount(0.8f);
    auto* fill = go->AddComponent<Helpers::UIFillImage>();
    fill->SetTargetValue(0.5f);
    EXPECT_TRUE(fill->IsFlashing());
    bool sawRed = false;
    for (int i = 0; i < 120; ++i)
    {
        // The component is stepped by hand for 120 steps, or 2 s, without running engine frames.
        fill->Step(1.0f / 60.0f);
        const Engine::Color c = image->color();
        // The result is latched because the colour is near pure red for only part of the flash and
        // is white again by the end.
        sawRed = sawRed || (c.r > 0.9f && c.g < 0.1f && c.b < 0.1f);
    }
    EXPECT_TRUE(sawRed) << "the flash reaches the negative colour";
    EXPECT_EQ(image->color(), Engine::Color::White()) << "and comes back to the default";
    EXPECT_FALSE(fill->IsFlashing());
    EXPECT_NEAR(image->fillAmount(), 0.5f, 0.01f);
}

// ---- fading text ----------------------------------------------------------------------------

TEST_F(UIFixture, FadingTextWaitsOutItsDelayFadesThroughItsStepsAndGoesBackToItsPool)
{
    // The text rises to y = 1 at full alpha, then to y = 2 while fading out, 0.5 s each. With the
    // 0.25 s delay a run lasts 1.25 s, or 75 frames.
    auto textTemplate =
        MakeTemplate({{"name", "FloatingText"},
                      {"components",
                       {{{"type", "WorldText"}},
                        {{"type", "UIFadingText"},
                         {"m_textWorldSpace", ""},
                         {"m_steps",
                          {{{"duration", 0.5}, {"endPosition", {0, 1, 0}}, {"endAlpha", 1.0}},
                           {{"duration", 0.5}, {"endPosition", {0, 2, 0}}, {"endAlpha", 0.0}}}}}}}});
    auto* pool = Engine::GameObject::Create("Pool")->AddComponent<Helpers::ObjectPool>();
    pool->Configure(textTemplate, 2);
    pool->Init();
    Helpers::ObjectHandle handle = pool->AcquireObject({0, 0, 0});
    ASSERT_TRUE(handle.IsValid());
    auto* fading = handle.obj->GetComponent<Helpers::UIFadingText>();
    // The handle goes into Create so that the text can give its object back by itself; the test
    // never releases it.
    fading->Create("+5", 0.25f, true, handle);
    EXPECT_EQ(fading->TextWorldSpace()->m_text, "+5");
    EXPECT_FALSE(fading->TextWorldSpace()->enabled()) << "hidden during the delay";
    Frames(12); // 0.2 s
    EXPECT_FALSE(fading->TextWorldSpace()->enabled());
    Frames(6);
    EXPECT_TRUE(fading->TextWorldSpace()->enabled());
    // 48 frames are 0.8 s; less the delay that is 0.55 s, just inside the second step, so the
    // height is past 1 and the alpha has begun to fall.
    Frames(30); // into the second step
    EXPECT_GT(handle.obj->transform()->position().y, 1.0f);
    EXPECT_LT(fading->TextWorldSpace()->m_color.a, 1.0f);
    EXPECT_EQ(pool->InUseCount(), 1);
    // This makes 78 frames, three more than the run needs.
    Frames(30);
    EXPECT_TRUE(fading->Done());
    EXPECT_EQ(pool->InUseCount(), 0) << "returned to its pool, not destroyed";
    EXPECT_TRUE(handle.obj) << "the pooled object lives on";
    EXPECT_FLOAT_EQ(fading->TextWorldSpace()->m_color.a, 0.0f);

    // Lent again, it starts from the template's alpha, not from where its last run faded to.
    Helpers::ObjectHandle again = pool->AcquireObject({0, 0, 0});
    // The check must stop the test on failure, because the lines below reuse the component pointer
    // found on the first loan.
    ASSERT_EQ(again.obj.Get(), handle.obj.Get());
    fading->Create("+7", 0.0f, true, again);
    // Three frames lie early in the first step, which ends at alpha 1. Starting from the faded 0,
    // the alpha could not be back at 1 yet.
    Frames(3);
    EXPECT_FLOAT_EQ(fading->TextWorldSpace()->m_color.a, 1.0f);
    EXPECT_EQ(fading->TextWorldSpace()->m_text, "+7");
}

} // namespace
