// Routines: C++20 coroutines owned by a behaviour.
//     Routine Blink() { for (;;) { Toggle(); co_await WaitSeconds(0.5f); } }
//     StartRoutine(Blink());
// A routine may co_await another Routine (it runs nested until it finishes).
#pragma once

#include "engine/core/Ref.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Engine
{
class Behaviour;

enum class WaitKind
{
    None,        // runnable at the next routine phase
    GameTime,    // until Time::GameTime() >= until
    Realtime,    // until Time::RealtimeSinceStartup() >= until
    NextFrame,   // until a later frame's routine phase
    PhysicsStep, // right after the next physics step
    Until        // until predicate() is true (checked every routine phase)
};

struct RoutineTask
{
    uint64_t id = 0;
    Ref<Behaviour> owner;
    Behaviour* ownerRaw = nullptr;   // compared only, never dereferenced after the owner is gone
    std::coroutine_handle<> top;     // outermost frame (owned)
    std::coroutine_handle<> current; // innermost suspended frame
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    int64_t frame = 0;
    int64_t physicsStep = 0;
    std::function<bool()> predicate;
    bool done = false;
    bool cancelled = false;
    bool running = false;
};

class Routine
{
public:
    struct promise_type
    {
        std::coroutine_handle<> continuation; // the routine that awaits this one
        Routine get_return_object()
        {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter
        {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : m_handle(h) {}
    Routine(Routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine runs it nested; the awaiting routine resumes when it is done.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
    void await_resume() noexcept {}

    std::coroutine_handle<promise_type> Release();

private:
    std::coroutine_handle<promise_type> m_handle;
};

// ---- waits ----
struct WaitAwaiter
{
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> predicate;
    bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() noexcept {}
};

// [s, game time]; a zero or negative wait still yields until the next frame.
inline WaitAwaiter WaitSeconds(double seconds)
{
    return {WaitKind::GameTime, seconds, {}};
}
inline WaitAwaiter WaitSecondsRealtime(double seconds)
{
    return {WaitKind::Realtime, seconds, {}};
}
inline WaitAwaiter NextFrame()
{
    return {WaitKind::NextFrame, 0.0, {}};
}
inline WaitAwaiter WaitPhysicsStep()
{
    return {WaitKind::PhysicsStep, 0.0, {}};
}
// Returns at once (no frame passes) when the predicate already holds.
inline WaitAwaiter WaitUntil(std::function<bool()> predicate)
{
    return {WaitKind::Until, 0.0, std::move(predicate)};
}
inline WaitAwaiter WaitWhile(std::function<bool()> predicate)
{
    return {WaitKind::Until, 0.0, [p = std::move(predicate)] { return !p(); }};
}

class RoutineScheduler
{
public:
    ~RoutineScheduler();
    uint64_t Start(Behaviour* owner, Routine routine);
    void Stop(uint64_t id);
    void StopAll(const Behaviour* owner);
    bool IsRunning(uint64_t id) const;
    // Frame phase 5.
    void RunFrame();
    // After each physics step.
    void RunPhysicsStep(int64_t stepIndex);
    size_t Count() const { return m_tasks.size(); }
    static RoutineTask* CurrentTask();

private:
    void Resume(RoutineTask& task);
    void Sweep();
    std::vector<std::unique_ptr<RoutineTask>> m_tasks;
    uint64_t m_nextId = 1;
    int m_depth = 0; // > 0 while resuming; sweeping waits until 0
};
} // namespace Engine
