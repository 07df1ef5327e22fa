// Tween timing on the engine's virtual clock: unscaled tweens run while the game is paused,
// sequences lay tweens on one timeline, play / pause / restart / kill / auto-kill, delays and
// loops, eases, and tweens whose target is destroyed.
#include "engine/tween/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Engine;

// Steps a world through frames of fixed length and compares tweened values with numbers worked out
// by hand. Run hands each step and the running clock to the world; tweens then advance by game
// time, or by real time if they were set to ignore the time scale. Tweens and sequences run from
// creation unless paused, so the tests count frames from there. A handle tests false once its
// tween has been killed, by a call, by completing with auto-kill on, or through the loss of its
// target.
class Tweening : public TestSupport::WorldTest
{
protected:
    // Frames of `dt` seconds of real (unscaled) time.
    void Run(int frames, double dt = 0.1)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_now += dt;
            world->Step(dt, m_now);
        }
    }
    // Kept between Run calls, so a second Run goes on from where the first one stopped.
    double m_now = 0.0;
};

TEST_F(Tweening, ShouldRunUnscaledTweensWhileTimeScaleIsZero)
{
    GameObject* window = GameObject::Create("Window");
    GameObject* unit = GameObject::Create("Unit");
    int completed = 0;
    // SetUpdate(true) puts this tween on real time; the one on the unit lacks it and follows the
    // time scale.
    Tween ui = Tweens::ScaleTo(window->transform(), 2.0f, 1.0f)
                   .SetEase(Ease::Linear)
                   .SetUpdate(true)
                   .OnComplete([&] { ++completed; });
    Tween game = Tweens::ScaleTo(unit->transform(), 2.0f, 1.0f).SetEase(Ease::Linear);
    Time::SetTimeScale(0.0f);

    Run(5);
    // Five frames are 0.5 s of a 1 s linear tween from 1 to 2, hence 1.5.
    EXPECT_NEAR(window->transform()->localScale().x, 1.5f, 1e-4f);
    EXPECT_EQ(unit->transform()->localScale(), Vec3(1.0f)) << "scaled time stands still";
    EXPECT_TRUE(ui.IsPlaying());
    Run(5);
    EXPECT_EQ(window->transform()->localScale(), Vec3(2.0f));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(ui) << "auto-killed after completing";
    EXPECT_TRUE(game.IsPlaying());
    EXPECT_FLOAT_EQ(game.Elapsed(), 0.0f);

    Time::SetTimeScale(0.5f);
    Run(10); // 1 s of real time is 0.5 s of game time
    EXPECT_NEAR(unit->transform()->localScale().x, 1.5f, 1e-4f);
    Run(10);
    EXPECT_EQ(completed, 1) << "a completion callback runs once";
    EXPECT_FALSE(game);
}

TEST_F(Tweening, ShouldLayTweensOnOneTimeline)
{
    float x = 0.0f, y = 0.0f;
    std::vector<std::string> calls;
    Sequence s = Tweens::NewSequence();
    // The first step fills 0 to 1 s and the second 1 to 1.5 s. Join starts y together with the
    // second step, so y runs from 1 to 2 s, and the interval goes after the latest end: 2 + 0.5 =
    // 2.5 s. The callback sits at an absolute time and adds no length.
    s.Append(Tweens::To([&] { return x; }, [&](float v) { x = v; }, 10.0f, 1.0f).SetEase(Ease::Linear))
        .Append(Tweens::To([&] { return x; }, [&](float v) { x = v; }, 0.0f, 0.5f).SetEase(Ease::Linear))
        .Join(Tweens::To([&] { return y; }, [&](float v) { y = v; }, 4.0f, 1.0f).SetEase(Ease::Linear))
        .AppendInterval(0.5f)
        .InsertCallback(0.3f, [&] { calls.push_back("at 0.3"); })
        .OnComplete([&] { calls.push_back("done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);

    struct Expect
    {
        int frame; // after this many 0.1 s frames
        float x, y;
    };
    // At frame 12 the second step is 0.2 s in: x = 10 - 10 * 0.2 / 0.5 = 6 and y = 4 * 0.2 = 0.8.
    // Frame 24 lies in the closing interval, where the values hold and "done" has not been called
    // yet.
    const Expect timeline[] = {{5, 5, 0}, {10, 10, 0}, {12, 6, 0.8f}, {15, 0, 2}, {20, 0, 4}, {24, 0, 4}};
    int done = 0;
    for (const Expect& e : timeline)
    {
        Run(e.frame - done);
        done = e.frame;
        EXPECT_NEAR(x, e.x, 1e-3f) << "frame " << e.frame;
        EXPECT_NEAR(y, e.y, 1e-3f) << "frame " << e.frame;
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"at 0.3"}));
    Run(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"at 0.3", "done"}));
    EXPECT_FALSE(s);
}

TEST_F(Tweening, ShouldChainStepsFromWhereThePreviousOneEnded)
{
    GameObject* go = GameObject::Create("Icon");
    auto* rt = go->AddComponent<RectTransform>();
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::ScaleTo(rt, 2.0f, 0.5f))
        .Append(Tweens::ScaleTo(rt, Vec3(1.0f, 0.5f, 0.0f), 0.5f))
        .Append(Tweens::AnchorPosTo(rt, Vec2(100, 50), 0.5f));
    Run(2, 0.3); // the second frame crosses the first step's end: the second step starts from 2
    // 0.6 s is 0.1 s into the second step, so e = 1 - 0.8 * 0.8 = 0.36 and x = 2 - 0.36 = 1.64.
    // Had the step taken its start value when it was appended, it would start from scale 1
    // instead.
    const float e = EvaluateEase(Ease::OutQuad, 0.1f / 0.5f); // the library's default ease
    EXPECT_NEAR(rt->localScale().x, 2.0f + (1.0f - 2.0f) * e, 1e-4f);
    EXPECT_NEAR(rt->localScale().y, 2.0f + (0.5f - 2.0f) * e, 1e-4f);
    EXPECT_NEAR(rt->localScale().z, 2.0f * (1.0f - e), 1e-4f) << "a vector scale may flatten the depth";
    Run(10);
    EXPECT_EQ(rt->localScale(), Vec3(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(rt->anchoredPosition(), Vec2(100, 50));
}

TEST_F(Tweening, ShouldStartPausedPlayAndRestartFromTheStartValues)
{
    GameObject* go = GameObject::Create("Button");
    Sequence s = Tweens::NewSequence();
    // Without SetAutoKill(false) the sequence would be gone after completing, and the Restart
    // below would have nothing to restart.
    s.Append(Tweens::ScaleTo(go->transform(), 1.5f, 0.5f).SetEase(Ease::Linear))
        .Append(Tweens::ScaleTo(go->transform(), 1.0f, 0.5f).SetEase(Ease::Linear))
        .SetUpdate(true)
        .SetAutoKill(false)
        .Pause();
    Run(3);
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_EQ(go->transform()->localScale(), Vec3(1.0f)) << "nothing moves while paused";

    s.Play();
    Run(3);
    // The frames spent paused do not count: 0.3 s of the first step gives 1 + 0.5 * 0.3 / 0.5 =
    // 1.3.
    EXPECT_NEAR(go->transform()->localScale().x, 1.3f, 1e-4f);
    s.Pause();
    Run(5);
    EXPECT_NEAR(go->transform()->localScale().x, 1.3f, 1e-4f);
    s.Play();
    // 0.3 s before the pause and 0.7 s now make up the full 1 s.
    Run(7);
    EXPECT_TRUE(s.IsComplete());
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_TRUE(s.IsActive()) << "kept without auto-kill";

    // Restart puts the start scale back at once, before any frame runs, and sets a completed
    // sequence playing again.
    s.Restart();
    EXPECT_EQ(go->transform()->localScale(), Vec3(1.0f));
    EXPECT_TRUE(s.IsPlaying());
    Run(5);
    EXPECT_NEAR(go->transform()->localScale().x, 1.5f, 1e-4f) << "plays again from the start";

    s.Kill();
    EXPECT_FALSE(s);
    Run(2);
    EXPECT_NEAR(go->transform()->localScale().x, 1.5f, 1e-4f) << "killed where it was";
}

TEST_F(Tweening, ShouldRestartASequenceMidWayBackToItsStart)
{
    GameObject* go = GameObject::Create("Panel");
    go->transform()->SetLocalScale(Vec3(0.5f));
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::ScaleTo(go->transform(), 1.0f, 0.5f))
        .Append(Tweens::ScaleTo(go->transform(), 2.0f, 0.5f));
    // 0.7 s is 0.2 s into the second step, so both steps have already written the scale.
    Run(7);
    EXPECT_GT(go->transform()->localScale().x, 1.0f);
    // The rewind has to end on the first step's start, 0.5, and not on the second step's start,
    // 1.0.
    s.Restart();
    EXPECT_EQ(go->transform()->localScale(), Vec3(0.5f));
}

TEST_F(Tweening, ShouldWaitOutTheDelayAndLoop)
{
    float v = 0.0f;
    int completed = 0;
    Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.5f)
                  .SetEase(Ease::Linear)
                  .SetDelay(0.3f)
                  .SetLoops(3, LoopType::Yoyo)
                  .OnComplete([&] { ++completed; });
    // After the 0.3 s delay the passes run up to 0.8 s, down to 1.3 s and up to 1.8 s. Frame 10 is
    // 0.2 s into the way down: 1 - 0.4 = 0.6. Frame 15 is 0.2 s into the third pass, which shows
    // that the delay is waited out once and not before each loop.
    const std::pair<int, float> timeline[] = {{3, 0.0f},  {5, 0.4f},  {8, 1.0f - 0.0f}, {10, 0.6f},
                                              {13, 0.0f}, {15, 0.4f}, {18, 1.0f}};
    int done = 0;
    for (auto [frame, value] : timeline)
    {
        Run(frame - done);
        done = frame;
        EXPECT_NEAR(v, value, 1e-3f) << "frame " << frame;
    }
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t) << "gone after completing";
}

TEST_F(Tweening, ShouldEndTweensWhoseTargetIsDestroyed)
{
    GameObject* go = GameObject::Create("Flyer");
    auto* image = go->AddComponent<Image>();
    int completed = 0, killed = 0;
    Tween t = Tweens::ColorTo(image, Color(1, 0, 0, 0), 1.0f)
                  .OnComplete([&] { ++completed; })
                  .OnKill([&] { ++killed; });
    Run(3);
    EXPECT_LT(image->color().a, 1.0f);
    // Only 0.6 s of the 1 s tween pass in all, so it cannot end by completing; the lost target
    // must end it through OnKill.
    Object::Destroy(go);
    Run(3);
    EXPECT_FALSE(t);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(killed, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweening, ShouldKillTweensByTargetAndCompleteThemWhenAsked)
{
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    Tween ta = Tweens::MoveTo(a->transform(), Vec3(10, 0, 0), 1.0f);
    Tween tb = Tweens::MoveTo(b->transform(), Vec3(0, 10, 0), 1.0f);
    Run(1);
    // The flag completes the tween before killing it: after just 0.1 s the object jumps to its end
    // position. The result counts the tweens killed, and the one on the other object is left
    // alone.
    EXPECT_EQ(Tweens::Kill(a->transform(), true), 1);
    EXPECT_EQ(a->transform()->position(), Vec3(10, 0, 0));
    EXPECT_FALSE(ta);
    EXPECT_TRUE(tb);
    // One is left to kill, since the completed tween no longer counts.
    EXPECT_EQ(Tweens::KillAll(), 1);
    EXPECT_FALSE(tb);
}

TEST_F(Tweening, ShouldEaseFromZeroToOne)
{
    // Going through the enum's entries covers each listed ease without naming it here.
    for (const EnumEntry& e : EnumEntries(Ease{}))
    {
        const Ease ease = static_cast<Ease>(e.value);
        EXPECT_NEAR(EvaluateEase(ease, 0.0f), 0.0f, 1e-5f) << e.name;
        EXPECT_NEAR(EvaluateEase(ease, 1.0f), 1.0f, 1e-5f) << e.name;
    }
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::InQuad, 0.5f), 0.25f);
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.7f), 1.0f) << "back overshoots";

    float v = 0.0f;
    // The returned handle is dropped and the tween still runs, so a handle does not keep its tween
    // alive. Half way, 0.75 matches OutQuad.
    Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f); // the library's default ease
    Run(5);
    EXPECT_NEAR(v, 0.75f, 1e-4f);
    float w = 0.0f;
    Tweens::To([&] { return w; }, [&](float x) { w = x; }, 1.0f, 1.0f)
        .SetEase(AnimationCurve::Linear(0, 0, 1, 1));
    Run(5);
    EXPECT_NEAR(w, 0.5f, 1e-4f) << "a curve as the ease";
}

TEST_F(Tweening, ShouldRefuseToNestATweenTwice)
{
    float v = 0.0f;
    Tween t = Tweens::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1.0f);
    Sequence a = Tweens::NewSequence(), b = Tweens::NewSequence();
    a.Append(t);
    // The tween already belongs to the first sequence, so this append is refused and the second
    // sequence stays empty, with length 0.
    b.Append(t);
    EXPECT_FLOAT_EQ(b.Duration(), 0.0f);
    t.Pause(); // inside a sequence: only the sequence is controlled
    Run(5);
    EXPECT_GT(v, 0.0f);
}

TEST_F(Tweening, ShouldLoopASequenceFromItsStartOrBackAndForth)
{
    struct Case
    {
        LoopType type;
        float at12, at25; // x after 1.2 s and 2.5 s of a 1 s sequence 0 -> 10 -> 5
    };
    // 1.2 s is 0.2 s into the second pass. Restart plays it forwards: 10 * 0.2 / 0.5 = 4. Yoyo
    // plays it backwards, at 0.8 s of the sequence: 10 - 5 * 0.3 / 0.5 = 7. At 2.5 s both are half
    // way through a forward third pass, at 10.
    const Case cases[] = {{LoopType::Restart, 4.0f, 10.0f}, {LoopType::Yoyo, 7.0f, 10.0f}};
    for (const Case& c : cases)
    {
        // The setters hold x by reference, so the sequence has to end within this pass of the
        // loop.
        float x = 0.0f;
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::To([&] { return x; }, [&](float v) { x = v; }, 10.0f, 0.5f).SetEase(Ease::Linear))
            .Append(Tweens::To([&] { return x; }, [&](float v) { x = v; }, 5.0f, 0.5f).SetEase(Ease::Linear))
            .SetLoops(3, c.type);
        Run(12);
        EXPECT_NEAR(x, c.at12, 1e-3f) << (c.type == LoopType::Yoyo ? "yoyo" : "restart");
        Run(13);
        EXPECT_NEAR(x, c.at25, 1e-3f) << (c.type == LoopType::Yoyo ? "yoyo" : "restart");
        // 31 frames go past the 3 s of three loops. With an odd number of loops the yoyo also ends
        // forwards, on 5.
        Run(6);
        EXPECT_NEAR(x, 5.0f, 1e-3f) << "ends on the last step's end value";
        EXPECT_FALSE(s);
    }
}
