// The tween core: timing (delay, loops, yoyo), sequences as timelines of nested tweens, and
// the world system that steps the top-level tweens each frame.
//
// Sections:
//   TweenDetail: easing, rendering a core at a time, Goto, completion and the per-frame Step
//   the system: the world system that steps top-level tweens
//   handle: Tween's play state, ease, update mode, delay, loops, link and callbacks
//   sequences: Append, Join, Insert, intervals and callbacks on a timeline
//   factories: Tweens::Init and the To(...) overloads per value type
//   killing: Kill by target, KillAll, ActiveCount
#include "engine/tween/Tween.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine
{
namespace TweenDetail
{
// State of one tween or one sequence. The world's list or the owning sequence's items keep it
// alive; handles only hold weak references, so releasing it there is what ends it.
struct Core
{
    bool isSequence = false;
    float duration = 0.0f; // [s] one loop
    float delay = 0.0f;    // [s]
    Ease ease = Ease::Unset;
    bool hasCurve = false;
    AnimationCurve curve;
    bool unscaled = false;
    bool autoKill = true;
    bool playing = true;
    int loops = 1;
    LoopType loopType = LoopType::Restart;

    bool killed = false;
    bool complete = false;
    bool started = false;       // start values captured
    bool startNotified = false; // OnStart ran
    float delayElapsed = 0.0f;
    // Loop number and local time are both derived from this one value in GotoFull. Double
    // precision keeps small frame steps from being lost when an endless tween runs for long.
    double position = 0.0; // [s] after the delay, across loops
    int currentLoop = 0;
    Core* parent = nullptr; // the sequence that owns this tween

    // Tells a tween that was never linked from one whose object is gone; Alive treats only the
    // second as dead.
    bool hasLink = false;
    Handle link;

    std::function<void()> startup;    // reads the start value
    std::function<void(float)> apply; // writes the value at an eased progress
    std::function<void()> onStart, onUpdate, onComplete, onKill;

    struct Item
    {
        float start = 0.0f;
        std::shared_ptr<Core> tween;    // or
        std::function<void()> callback; // a point on the timeline
    };
    std::vector<Item> items;
    float lastStart = 0.0f; // where Join puts the next tween
    // Eased timeline time reached by the last render. The next render compares against it to find
    // the direction and the items it passes.
    float prevLocal = 0.0f;
    // Set only for sequences, so the loop-boundary handling in GotoFull doesn't apply to plain
    // tweens.
    bool rendered = false;

    // Leaves the delay out: 0.5 s with 3 loops is 1.5 s whatever the delay. Endless tweens give
    // infinity, so clamping against it has no upper effect.
    double FullDuration() const
    {
        if (loops < 0) return std::numeric_limits<double>::infinity();
        return static_cast<double>(duration) * loops;
    }
    bool Alive() const { return !killed && (!hasLink || ResolveHandle(link) != nullptr); }
};

namespace
{
void GotoFull(Core& c, double p);

float EasedProgress(const Core& c, float t)
{
    // A curve wins over the ease until SetEase(Ease) clears the flag.
    if (c.hasCurve) return c.curve.Evaluate(t);
    // A sequence's own default is Linear; a tween's is the library's default ease.
    const Ease e =
        c.ease != Ease::Unset ? c.ease : (c.isSequence ? Ease::Linear : Tweens::Defaults().defaultEase);
    return EvaluateEase(e, t);
}

// Places a nested tween directly with GotoFull instead of Step, so its own delay counter, play
// flag and start, update and complete callbacks take no part. `local` counts from the item's start
// and still includes the child's delay.
void RenderChild(Core& child, float local, bool backwards)
{
    if (!child.Alive()) return;
    const float inner = local - child.delay;
    if (inner < 0.0f)
    {
        // The playhead went back past the child's start, so its start value is written again.
        if (backwards && child.started) GotoFull(child, 0.0);
        return;
    }
    // A child that never ran has nothing to undo, and rendering it now would capture its start
    // value during a rewind.
    if (backwards && !child.started) return;
    GotoFull(child, inner);
}

// Writes the state at `local` seconds into one loop. A plain tween writes its value; a sequence
// moves its playhead from the last eased time to the new one and visits the items in between.
void RenderLocal(Core& c, float local)
{
    if (!c.isSequence)
    {
        if (!c.started)
        {
            // Captured once, at the first render. Restart doesn't clear this, so later runs return
            // to the same start value.
            c.started = true;
            if (c.startup) c.startup();
        }
        // A tween without length counts as finished, which also avoids dividing by zero.
        const float t = c.duration > 0.0f ? local / c.duration : 1.0f;
        if (c.apply) c.apply(EasedProgress(c, t));
        return;
    }
    c.started = true;
    // The ease bends the sequence's whole timeline: with InQuad over 2 s, local time 1 s gives
    // 0.25 * 2 = 0.5 s.
    const float eased = c.duration > 0.0f ? EasedProgress(c, local / c.duration) * c.duration : local;
    const float prev = c.rendered ? c.prevLocal : 0.0f;
    const bool backwards = eased < prev;
    const float lo = std::min(prev, eased), hi = std::max(prev, eased);
    auto visit = [&](Core::Item& item)
    {
        if (item.callback)
        {
            // The open lower bound fires a callback once: with one at 1.0, a step from 0.9 to 1.0
            // runs it and the step from 1.0 to 1.1 doesn't. The first render has no earlier step,
            // so it also takes callbacks at 0.
            const bool crossed =
                c.rendered ? (prev < item.start && item.start <= eased) : item.start <= eased;
            // Callbacks run only while moving forward; a rewind passes them silently.
            if (!backwards && crossed) item.callback();
            return;
        }
        Core& child = *item.tween;
        // Finite, because Adopt and SetLoops replace endless loops on nested tweens with 1.
        const double end = item.start + child.delay + child.FullDuration();
        if (hi < item.start || lo > end) return; // only what this step passes through
        // The clamp lets a large step finish a short child: for one spanning 0.5 to 0.7, a step
        // from 0.4 to 0.9 renders it at 0.2, its end.
        RenderChild(child, std::clamp(eased - item.start, 0.0f, static_cast<float>(end - item.start)),
                    backwards);
    };
    // Forward in insertion order; backwards (rewinding) in reverse, so start values win.
    if (backwards)
        for (auto it = c.items.rbegin(); it != c.items.rend(); ++it)
            visit(*it);
    else
        for (size_t i = 0; i < c.items.size(); ++i)
            visit(c.items[i]);
    c.prevLocal = eased;
    c.rendered = true;
}

// Jumps to an absolute time after the delay, split into a loop number and a time in that loop.
// With 2 s loops, p = 2.5 is loop 1 at 0.5 s, which Yoyo mirrors to 1.5 s.
void GotoFull(Core& c, double p)
{
    const double total = c.FullDuration();
    p = std::max(0.0, std::min(p, total));
    int loop = 0;
    float local = 0.0f;
    if (c.duration <= 0.0f)
    {
        loop = c.loops > 0 ? c.loops - 1 : 0;
        local = p > 0.0 || c.loops >= 0 ? c.duration : 0.0f;
    }
    else if (p >= total)
    {
        // The exact end belongs to the last loop. For 3 loops of 2 s, p = 6 would otherwise floor
        // to loop 3, which doesn't exist.
        loop = c.loops - 1;
        local = c.duration;
    }
    else
    {
        loop = static_cast<int>(std::floor(p / c.duration));
        local = static_cast<float>(p - static_cast<double>(loop) * c.duration);
    }
    const bool yoyo = c.loopType == LoopType::Yoyo;
    if (loop != c.currentLoop && c.rendered)
    {
        // Finish the loop being left, then start the next one from its beginning.
        if (loop > c.currentLoop)
        {
            // Plays out the rest of the old loop, so children reach their end and callbacks near
            // it still run. Odd Yoyo loops run backwards and therefore end at 0.
            RenderLocal(c, yoyo && c.currentLoop % 2 == 1 ? 0.0f : c.duration);
            // Restart moves the playhead to 0 without rendering. Otherwise the next render would
            // look like a rewind, which undoes children and skips callbacks. Yoyo keeps it, since
            // its next loop does turn round.
            if (c.isSequence && !yoyo) c.prevLocal = 0.0f;
        }
        c.currentLoop = loop;
    }
    c.currentLoop = loop;
    if (yoyo && loop % 2 == 1) local = c.duration - local;
    c.position = p;
    RenderLocal(c, local);
}

void MarkComplete(Core& c)
{
    // Both flags are set before the callback, so a Restart called from it can clear them and the
    // check below then spares the tween.
    c.complete = true;
    c.playing = false;
    if (c.onComplete)
    {
        auto cb = c.onComplete; // may kill the tween, and with it this function object
        cb();
    }
    // Still complete: a callback may have restarted it.
    if (c.autoKill && !c.killed && c.complete)
    {
        // Set before onKill, so a Kill made inside that callback returns at once instead of
        // running it again.
        c.killed = true;
        if (c.onKill) c.onKill();
    }
}

// Advances one top-level tween by a frame: delay first, then OnStart, the new value, OnUpdate and
// finally completion.
void Step(Core& c, float dt)
{
    if (!c.playing || c.complete || c.killed) return;
    if (c.delayElapsed < c.delay)
    {
        c.delayElapsed += dt;
        if (c.delayElapsed < c.delay) return;
        // Time beyond the delay goes into the motion: with a delay of 0.5 s, 0.48 s elapsed and a
        // 0.05 s frame, 0.03 s is left to move by.
        dt = c.delayElapsed - c.delay;
    }
    if (!c.startNotified)
    {
        c.startNotified = true;
        if (c.onStart) c.onStart();
        // OnStart may have killed or paused the tween. A paused one resumes later without a second
        // OnStart, as the flag is already set.
        if (c.killed || !c.playing) return;
    }
    GotoFull(c, c.position + dt);
    if (c.onUpdate) c.onUpdate();
    // Checked after OnUpdate, so the final value is reported before completion. A tween of zero
    // length passes this test on its first step.
    if (!c.killed && c.loops >= 0 && c.position >= c.FullDuration()) MarkComplete(c);
}
} // namespace
} // namespace TweenDetail

using TweenDetail::Core;

// ---- the system ----
class TweenSystem : public WorldSystem
{
public:
    // Creates the system on first use. With no current world it logs and returns null, and the
    // factories then hand out empty handles.
    static TweenSystem* Get()
    {
        World* w = World::Current();
        if (!w)
        {
            Log::Error("Tweens: no world to run the tween in");
            return nullptr;
        }
        return w->GetOrCreateSystem<TweenSystem>();
    }

    void Add(const std::shared_ptr<Core>& core) { m_tweens.push_back(core); }

    void OnAnimate(float) override
    {
        // By index with the size re-read: a tween made in a callback is stepped later in the same
        // pass (it then starts at once), which is the same every run.
        for (size_t i = 0; i < m_tweens.size(); ++i)
        {
            // A copy of the pointer, since callbacks may add tweens and move the vector's storage
            // while this one is being stepped.
            std::shared_ptr<Core> c = m_tweens[i];
            // Nested tweens may stay in the list until Prune; stepping them here too would advance
            // them beside their sequence.
            if (c->parent) continue;
            if (!c->Alive())
            {
                if (!c->killed)
                {
                    // The linked object is gone. The flag is set here because handles look at it
                    // and not at the link, and it limits onKill to one run.
                    c->killed = true;
                    if (c->onKill) c->onKill();
                }
                continue;
            }
            TweenDetail::Step(*c, c->unscaled ? Time::UnscaledDeltaTime() : Time::DeltaTime());
        }
        // Removal waits until the pass is over, since erasing inside the loop would shift the
        // indices.
        Prune();
    }

    // Drops the list's reference. Killed tweens can then be freed, while nested ones live on in
    // their sequence's items.
    void Prune()
    {
        m_tweens.erase(std::remove_if(m_tweens.begin(), m_tweens.end(),
                                      [](const std::shared_ptr<Core>& c) { return c->killed || c->parent; }),
                       m_tweens.end());
    }

    // Calls f for live top-level tweens and counts those it returns true for. It walks a copy, so
    // f may run callbacks that add or kill tweens; ones added meanwhile aren't visited.
    template <class F> int ForEachTopLevel(F&& f)
    {
        int n = 0;
        const auto snapshot = m_tweens;
        for (const auto& c : snapshot)
            if (!c->parent && !c->killed && f(*c)) ++n;
        return n;
    }

    // The handle constructors aren't public; this class is their friend, so the factories build
    // handles through it.
    static Tween Handle(std::shared_ptr<Core> core) { return Tween(std::move(core)); }
    static Sequence SequenceHandle(std::shared_ptr<Core> core) { return Sequence(std::move(core)); }

private:
    std::vector<std::shared_ptr<Core>> m_tweens;
};

// ---- handle ----
Tween::Tween(std::shared_ptr<Core> core) : m_core(core) {}

bool Tween::IsActive() const
{
    auto c = Lock();
    return c && !c->killed;
}

bool Tween::IsPlaying() const
{
    auto c = Lock();
    return c && !c->killed && c->playing && !c->complete;
}

bool Tween::IsComplete() const
{
    auto c = Lock();
    return c && c->complete;
}

float Tween::Duration() const
{
    auto c = Lock();
    return c ? c->duration : 0.0f;
}

// Time since the current loop began, not mirrored for Yoyo: at position 5 s with 2 s loops it is 1
// s. At the very end it is a full loop rather than 0.
float Tween::Elapsed() const
{
    auto c = Lock();
    if (!c) return 0.0f;
    if (c->duration <= 0.0f) return 0.0f;
    const double p = c->position - static_cast<double>(c->currentLoop) * c->duration;
    return static_cast<float>(std::clamp(p, 0.0, static_cast<double>(c->duration)));
}

int Tween::CompletedLoops() const
{
    auto c = Lock();
    if (!c || c->duration <= 0.0f) return c && c->complete ? std::max(c->loops, 1) : 0;
    // The small addend keeps rounding from losing a loop: 2.9999999999 counts as 3.
    return static_cast<int>(std::floor(c->position / c->duration + 1e-9));
}

// Guards the play controls. A sequence sets its children's position on each render that reaches
// them, so their own play state has no effect there.
static bool Nested(const std::shared_ptr<Core>& c, const char* what)
{
    if (c && c->parent)
    {
        Log::Warning("Tween: {0} on a tween inside a sequence does nothing; control the sequence", what);
        return true;
    }
    return false;
}

Tween& Tween::Play()
{
    if (auto c = Lock(); c && !c->killed && !Nested(c, "Play")) c->playing = true;
    return *this;
}

Tween& Tween::Pause()
{
    if (auto c = Lock(); c && !c->killed && !Nested(c, "Pause")) c->playing = false;
    return *this;
}

Tween& Tween::Restart()
{
    auto c = Lock();
    if (!c || c->killed || Nested(c, "Restart")) return *this;
    // Skipped if it never started, because rendering would read the start value now instead of
    // after the delay.
    if (c->started) TweenDetail::GotoFull(*c, 0.0);
    c->position = 0.0;
    c->currentLoop = 0;
    c->delayElapsed = 0.0f;
    c->complete = false;
    // Lets OnStart run again for the new round.
    c->startNotified = false;
    c->playing = true;
    return *this;
}

// Jumps straight to the last position without going through Step, so OnUpdate doesn't run, nor
// OnStart if it hasn't yet. A tween that never started still reads its start value first.
void Tween::Complete()
{
    auto c = Lock();
    if (!c || c->killed || c->complete || Nested(c, "Complete")) return;
    if (c->loops < 0)
    {
        Log::Warning("Tween: an endless tween can't complete; killing it");
        Kill(false);
        return;
    }
    c->delayElapsed = c->delay;
    TweenDetail::GotoFull(*c, c->FullDuration());
    TweenDetail::MarkComplete(*c);
}

void Tween::Kill(bool complete)
{
    auto c = Lock();
    if (!c || c->killed) return;
    if (complete && !c->complete) Complete();
    // Complete may already have killed it through auto-kill or a callback; going on would run
    // onKill twice.
    if (c->killed) return;
    c->killed = true;
    if (c->onKill) c->onKill();
}

Tween& Tween::SetEase(Ease ease)
{
    if (auto c = Lock())
    {
        c->ease = ease;
        // EasedProgress prefers the curve, so the new ease would be ignored without this.
        c->hasCurve = false;
    }
    return *this;
}

Tween& Tween::SetEase(AnimationCurve curve)
{
    if (auto c = Lock())
    {
        c->curve = std::move(curve);
        c->hasCurve = true;
    }
    return *this;
}

Tween& Tween::SetUpdate(bool unscaled)
{
    if (auto c = Lock()) c->unscaled = unscaled;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill)
{
    if (auto c = Lock()) c->autoKill = autoKill;
    return *this;
}

// Call it before adding the tween to a sequence: Insert measures the timeline with the delay set
// at that moment.
Tween& Tween::SetDelay(float seconds)
{
    if (auto c = Lock()) c->delay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type)
{
    if (auto c = Lock())
    {
        if (loops == 0 || loops < -1)
        {
            Log::Warning("Tween: {0} loops is not a loop count; using 1", loops);
            loops = 1;
        }
        // An endless child would have no end on the timeline, and the sequence's length would
        // become infinite.
        if (loops < 0 && c->parent)
        {
            Log::Warning("Tween: endless loops inside a sequence; using 1");
            loops = 1;
        }
        c->loops = loops;
        c->loopType = type;
    }
    return *this;
}

// Stores a handle instead of a pointer, so a destroyed object can be detected. Null removes the
// link. Tweens::Kill finds its tweens by this handle too.
Tween& Tween::SetLink(Object* target)
{
    if (auto c = Lock())
    {
        c->hasLink = target != nullptr;
        c->link = target ? target->GetHandle() : Handle{};
    }
    return *this;
}

Tween& Tween::OnStart(std::function<void()> cb)
{
    if (auto c = Lock()) c->onStart = std::move(cb);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> cb)
{
    if (auto c = Lock()) c->onUpdate = std::move(cb);
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> cb)
{
    if (auto c = Lock()) c->onComplete = std::move(cb);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> cb)
{
    if (auto c = Lock()) c->onKill = std::move(cb);
    return *this;
}

bool Tween::operator==(const Tween& other) const
{
    // Compares the shared state, not the handles. Empty handles and handles to freed tweens are
    // equal to each other, since both lock to null.
    return Lock() == other.Lock();
}

// ---- sequences ----
namespace
{
// Takes `tween` out of the world's list and into `seq`; false when it can't be nested.
bool Adopt(Core& seq, const std::shared_ptr<Core>& child)
{
    if (!child || child->killed)
    {
        Log::Warning("Sequence: can't add a tween that no longer exists");
        return false;
    }
    // A tween has one owner at most; with two, both timelines would write its position.
    if (child.get() == &seq || child->parent)
    {
        Log::Warning("Sequence: the tween is already in a sequence");
        return false;
    }
    if (child->loops < 0)
    {
        Log::Warning("Sequence: endless loops inside a sequence; using 1");
        child->loops = 1;
    }
    // This alone takes it off the world's list: the pass skips tweens with a parent and Prune
    // drops them.
    child->parent = &seq;
    child->playing = true;
    return true;
}
} // namespace

// Starts at the current length, so intervals added before are kept: after a 1 s tween and a 0.5 s
// interval, the next one starts at 1.5 s.
Sequence& Sequence::Append(Tween tween)
{
    return Insert(Duration(), std::move(tween));
}

Sequence& Sequence::Join(Tween tween)
{
    auto c = Lock();
    return c ? Insert(c->lastStart, std::move(tween)) : *this;
}

Sequence& Sequence::Insert(float at, Tween tween)
{
    auto c = Lock();
    auto child = tween.Lock();
    // Adopt comes last because it changes the child; a dead sequence must not take the tween away
    // from the world's list.
    if (!c || c->killed || !Adopt(*c, child)) return *this;
    at = std::max(0.0f, at);
    c->items.push_back({at, child, {}});
    c->lastStart = at;
    // Grows only when the child ends later than what is there: at 1 s, with a 0.5 s delay and 2
    // loops of 1 s, it ends at 3.5 s.
    c->duration = std::max(c->duration, static_cast<float>(at + child->delay + child->FullDuration()));
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds)
{
    // An interval is only extra length; no item is stored for it.
    if (auto c = Lock()) c->duration += std::max(0.0f, seconds);
    return *this;
}

Sequence& Sequence::PrependInterval(float seconds)
{
    auto c = Lock();
    if (!c || seconds <= 0.0f) return *this;
    for (auto& item : c->items)
        item.start += seconds;
    // Moves with the items, so a later Join still lines up with the last tween.
    c->lastStart += seconds;
    c->duration += seconds;
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback)
{
    return InsertCallback(Duration(), std::move(callback));
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback)
{
    auto c = Lock();
    if (!c || !callback) return *this;
    at = std::max(0.0f, at);
    // lastStart stays as it was, so a Join after a callback still starts with the last tween
    // added.
    c->items.push_back({at, nullptr, std::move(callback)});
    c->duration = std::max(c->duration, at);
    return *this;
}

// ---- factories ----
namespace Tweens
{
namespace
{
// NewCore copies the auto-kill, unscaled and auto-play defaults at creation. The default ease is
// looked up at each render instead, so changing it also affects running tweens with no ease of
// their own.
Settings s_settings;

std::shared_ptr<Core> NewCore(float duration)
{
    auto c = std::make_shared<Core>();
    c->duration = std::max(0.0f, duration);
    c->autoKill = s_settings.defaultAutoKill;
    c->unscaled = s_settings.defaultUnscaled;
    c->playing = s_settings.defaultAutoPlay;
    return c;
}

// Deliberately takes t outside 0 to 1, which Back and Elastic need: from 2 to 10, t = 1.1 gives
// 10.8.
template <class T> T Mix(const T& a, const T& b, float t)
{
    return a + (b - a) * t;
}
template <> Color Mix(const Color& a, const Color& b, float t)
{
    return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Builds a tween from a getter read once at the first render and a setter called on each render.
// Reading late lets a tween in a sequence begin from the value its predecessor left.
template <class T>
Tween MakeValueTween(std::function<T()> getter, std::function<void(T)> setter, T endValue, float duration,
                     Object* link)
{
    TweenSystem* sys = TweenSystem::Get();
    if (!sys || !getter || !setter) return {};
    auto c = NewCore(duration);
    // Shared by both closures: startup writes the start value here and apply reads it.
    auto from = std::make_shared<T>(endValue);
    c->startup = [getter, from] { *from = getter(); };
    c->apply = [setter, from, endValue](float e) { setter(Mix(*from, endValue, e)); };
    if (link)
    {
        c->hasLink = true;
        c->link = link->GetHandle();
    }
    sys->Add(c);
    return TweenSystem::Handle(c);
}
} // namespace

void Init(const Settings& settings)
{
    s_settings = settings;
}
Settings& Defaults()
{
    return s_settings;
}

// Begins with zero length and grows as items are added. Fill it before the next pass, as an empty
// playing sequence completes on its first step.
Sequence NewSequence()
{
    TweenSystem* sys = TweenSystem::Get();
    if (!sys) return {};
    auto c = NewCore(0.0f);
    c->isSequence = true;
    sys->Add(c);
    return TweenSystem::SequenceHandle(c);
}

// These overloads set no link, so whatever the getter and setter capture must outlive the tween
// unless SetLink is called.
Tween To(std::function<float()> g, std::function<void(float)> s, float end, float d)
{
    return MakeValueTween<float>(std::move(g), std::move(s), end, d, nullptr);
}
Tween To(std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 end, float d)
{
    return MakeValueTween<Vec2>(std::move(g), std::move(s), end, d, nullptr);
}
Tween To(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float d)
{
    return MakeValueTween<Vec3>(std::move(g), std::move(s), end, d, nullptr);
}
Tween To(std::function<Color()> g, std::function<void(Color)> s, Color end, float d)
{
    return MakeValueTween<Color>(std::move(g), std::move(s), end, d, nullptr);
}

// Target tweens hold a weak reference: a destroyed target ends its tween instead of crashing it.
Tween ScaleTo(Transform* t, Vec3 end, float d)
{
    // The empty handle can still be chained, since the setters do nothing when Lock returns null.
    if (!t) return {};
    Ref<Transform> r(t);
    return MakeValueTween<Vec3>([r] { return r ? r->localScale() : Vec3(1.0f); },
                                [r](Vec3 v)
                                {
                                    if (r) r->SetLocalScale(v);
                                },
                                end, d, t);
}

Tween ScaleTo(Transform* t, float end, float d)
{
    return ScaleTo(t, Vec3(end), d);
}

Tween MoveTo(Transform* t, Vec3 end, float d)
{
    if (!t) return {};
    Ref<Transform> r(t);
    return MakeValueTween<Vec3>([r] { return r ? r->position() : Vec3(0.0f); },
                                [r](Vec3 v)
                                {
                                    if (r) r->SetPosition(v);
                                },
                                end, d, t);
}

Tween LocalMoveTo(Transform* t, Vec3 end, float d)
{
    if (!t) return {};
    Ref<Transform> r(t);
    return MakeValueTween<Vec3>([r] { return r ? r->localPosition() : Vec3(0.0f); },
                                [r](Vec3 v)
                                {
                                    if (r) r->SetLocalPosition(v);
                                },
                                end, d, t);
}

Tween AnchorPosTo(RectTransform* t, Vec2 end, float d)
{
    if (!t) return {};
    Ref<RectTransform> r(t);
    return MakeValueTween<Vec2>([r] { return r ? r->anchoredPosition() : Vec2(0.0f); },
                                [r](Vec2 v)
                                {
                                    if (r) r->SetAnchoredPosition(v);
                                },
                                end, d, t);
}

Tween ColorTo(Graphic* g, Color end, float d)
{
    if (!g) return {};
    Ref<Graphic> r(g);
    return MakeValueTween<Color>([r] { return r ? r->color() : Color::White(); },
                                 [r](Color v)
                                 {
                                     if (r) r->SetColor(v);
                                 },
                                 end, d, g);
}

Tween FadeTo(Graphic* g, float end, float d)
{
    if (!g) return {};
    Ref<Graphic> r(g);
    return MakeValueTween<float>([r] { return r ? r->color().a : 1.0f; },
                                 [r](float a)
                                 {
                                     if (!r) return;
                                     // Reads the colour again on each write and changes only
                                     // alpha, so red, green and blue set by others during the fade
                                     // are kept.
                                     Color c = r->color();
                                     c.a = a;
                                     r->SetColor(c);
                                 },
                                 end, d, g);
}

Tween FadeTo(CanvasGroup* g, float end, float d)
{
    if (!g) return {};
    Ref<CanvasGroup> r(g);
    return MakeValueTween<float>([r] { return r ? r->alpha() : 1.0f; },
                                 [r](float a)
                                 {
                                     if (r) r->SetAlpha(a);
                                 },
                                 end, d, g);
}

namespace
{
// Does for a core what Tween::Kill does for a handle. Endless tweens have no last position, so
// they are killed where they are even when completion is asked for.
void KillCore(Core& c, bool complete)
{
    if (complete && !c.complete && c.loops >= 0)
    {
        c.delayElapsed = c.delay;
        TweenDetail::GotoFull(c, c.FullDuration());
        TweenDetail::MarkComplete(c);
    }
    if (!c.killed)
    {
        c.killed = true;
        if (c.onKill) c.onKill();
    }
}
} // namespace

// Matches top-level tweens only. A sequence is found by its own link, not by those of the tweens
// inside it.
int Kill(Object* target, bool complete)
{
    World* w = World::Current();
    TweenSystem* sys = w ? w->GetSystem<TweenSystem>() : nullptr;
    if (!sys || !target) return 0;
    const Handle h = target->GetHandle();
    return sys->ForEachTopLevel(
        [&](Core& c)
        {
            if (!c.hasLink || !(c.link == h)) return false;
            KillCore(c, complete);
            return true;
        });
}

// Tweens created by callbacks during this call aren't in the walked copy and survive.
int KillAll(bool complete)
{
    World* w = World::Current();
    TweenSystem* sys = w ? w->GetSystem<TweenSystem>() : nullptr;
    if (!sys) return 0;
    return sys->ForEachTopLevel(
        [&](Core& c)
        {
            KillCore(c, complete);
            return true;
        });
}

// Paused tweens and completed ones kept without auto-kill count too, as neither is killed.
int ActiveCount()
{
    World* w = World::Current();
    TweenSystem* sys = w ? w->GetSystem<TweenSystem>() : nullptr;
    return sys ? sys->ForEachTopLevel([](Core&) { return true; }) : 0;
}
} // namespace Tweens
} // namespace Engine
