// Tweens: values that move to a target over time with an ease, and sequences of them. The
// world's TweenSystem steps them once a frame (after routines, before late update) in scaled
// game time, or in unscaled time when marked so (windows animate while the game is paused).
//
//   Sequence s = Tweens::NewSequence();
//   s.Append(Tweens::ScaleTo(rt, 1.2f, 0.15f)).Append(Tweens::ScaleTo(rt, 1.0f, 0.1f))
//    .Join(Tweens::ColorTo(image, Color::White(), 0.1f)).AppendInterval(0.5f);
//   s.SetUpdate(true).SetAutoKill(false).OnComplete([] { ... }).Pause();
//
// Tween and Sequence are handles: copies refer to the same tween, and a handle tests false once
// the tween has been killed (by Kill, by auto-kill after completing, or because its target was
// destroyed). A tween inside a sequence is driven by the sequence only.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <memory>

namespace Engine
{
class Transform;
class RectTransform;
class Graphic;
class CanvasGroup;
class Object;

enum class LoopType
{
    Restart,
    Yoyo
};

namespace TweenDetail
{
struct Core;
}

class Tween
{
public:
    Tween() = default;

    // Not killed (a completed tween without auto-kill is still active).
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    bool IsPlaying() const;
    bool IsComplete() const;
    // [s] one loop, without the delay.
    float Duration() const;
    // [s] position in the current loop.
    float Elapsed() const;
    int CompletedLoops() const;

    Tween& Play();
    Tween& Pause();
    // Back to the start values and playing again (the delay too).
    Tween& Restart();
    // Jumps to the end values and completes (callbacks run).
    void Complete();
    // Removes the tween; with complete, it first jumps to the end.
    void Kill(bool complete = false);

    Tween& SetEase(Ease ease);
    // A curve over [0, 1] as the ease.
    Tween& SetEase(AnimationCurve curve);
    // true: advance by unscaled frame time.
    Tween& SetUpdate(bool unscaled);
    // false: keep the tween after it completes, for Restart.
    Tween& SetAutoKill(bool autoKill);
    // [s] before the first loop starts.
    Tween& SetDelay(float seconds);
    // -1 = forever (not inside sequences).
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // Killed when this object is destroyed (value tweens made with To() have no target).
    Tween& SetLink(Object* target);
    Tween& OnStart(std::function<void()> callback);
    Tween& OnUpdate(std::function<void()> callback);
    Tween& OnComplete(std::function<void()> callback);
    Tween& OnKill(std::function<void()> callback);

    bool operator==(const Tween& other) const;

protected:
    friend class Sequence;
    friend class TweenSystem;
    explicit Tween(std::shared_ptr<TweenDetail::Core> core);
    std::shared_ptr<TweenDetail::Core> Lock() const { return m_core.lock(); }
    std::weak_ptr<TweenDetail::Core> m_core;
};

// Tweens laid out on one timeline. Its own ease defaults to Linear.
class Sequence : public Tween
{
public:
    Sequence() = default;

    // At the end of the timeline.
    Sequence& Append(Tween tween);
    // At the start of the last tween added.
    Sequence& Join(Tween tween);
    // At a time [s] on the timeline.
    Sequence& Insert(float atPosition, Tween tween);
    Sequence& AppendInterval(float seconds);
    // Moves everything later by this much.
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> callback);
    Sequence& InsertCallback(float atPosition, std::function<void()> callback);

    // Chaining keeps the Sequence type.
    Sequence& SetEase(Ease ease)
    {
        Tween::SetEase(ease);
        return *this;
    }
    Sequence& SetUpdate(bool unscaled)
    {
        Tween::SetUpdate(unscaled);
        return *this;
    }
    Sequence& SetAutoKill(bool autoKill)
    {
        Tween::SetAutoKill(autoKill);
        return *this;
    }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart)
    {
        Tween::SetLoops(loops, type);
        return *this;
    }
    Sequence& SetLink(Object* target)
    {
        Tween::SetLink(target);
        return *this;
    }
    Sequence& OnComplete(std::function<void()> callback)
    {
        Tween::OnComplete(std::move(callback));
        return *this;
    }
    Sequence& Pause()
    {
        Tween::Pause();
        return *this;
    }
    Sequence& Play()
    {
        Tween::Play();
        return *this;
    }

private:
    friend class TweenSystem;
    explicit Sequence(std::shared_ptr<TweenDetail::Core> core) : Tween(std::move(core)) {}
};

namespace Tweens
{
struct Settings
{
    Ease defaultEase = Ease::OutQuad;
    bool defaultAutoKill = true;
    bool defaultUnscaled = false;
    // New tweens start playing on their own at the next step.
    bool defaultAutoPlay = true;
};

// The one global initialisation (resets the defaults; safe to call again).
void Init(const Settings& settings = Settings{});
Settings& Defaults();

Sequence NewSequence();

// Tweens a value through a getter and a setter (the start value is read when the tween starts).
Tween To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
Tween To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 endValue, float duration);
Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 endValue, float duration);
Tween To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue, float duration);

// Local scale: uniform (x, y and z) or per axis.
Tween ScaleTo(Transform* target, float endScale, float duration);
Tween ScaleTo(Transform* target, Vec3 endScale, float duration);
Tween MoveTo(Transform* target, Vec3 endPosition, float duration);
Tween LocalMoveTo(Transform* target, Vec3 endPosition, float duration);
Tween AnchorPosTo(RectTransform* target, Vec2 endPosition, float duration);
Tween ColorTo(Graphic* target, Color endColor, float duration);
Tween FadeTo(Graphic* target, float endAlpha, float duration);
Tween FadeTo(CanvasGroup* target, float endAlpha, float duration);

// Kills the tweens linked to this object; returns how many.
int Kill(Object* target, bool complete = false);
int KillAll(bool complete = false);
// Top-level tweens alive (tests and debugging).
int ActiveCount();
} // namespace Tweens
} // namespace Engine
