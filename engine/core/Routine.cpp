/*
 * Runs coroutines as tasks that sleep on a wait and are resumed once it is over.
 * RoutineScheduler::Start wraps a routine in a task and Resume runs it, with t_currentTask naming
 * that task so a co_await in a nested routine can record its wait there. RunFrame and
 * RunPhysicsStep test the recorded waits and call Resume again. Stopping a task sets a flag, and
 * Sweep frees it later, since a routine may stop itself while its own frame is executing.
 */
#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <algorithm>
#include <exception>

namespace Engine
{
namespace
{
thread_local RoutineTask* t_currentTask = nullptr;
thread_local int64_t t_physicsStep = 0;
} // namespace

RoutineTask* RoutineScheduler::CurrentTask()
{
    return t_currentTask;
}

std::coroutine_handle<>
Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept
{
    // A nested routine passes control straight to the one awaiting it. An outermost routine has no
    // continuation, so it marks the task done and the no-op handle returns control to Resume.
    if (auto c = h.promise().continuation) return c;
    if (t_currentTask) t_currentTask->done = true;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception()
{
    try
    {
        // Rethrowing is how the active exception gets a type to read its message from. Nothing
        // leaves this function, so the coroutine goes on to its final suspend and an awaiting
        // parent continues as if the nested routine had finished.
        throw;
    }
    catch (const std::exception& e)
    {
        Log::Error("Routine stopped by an exception: {0}", e.what());
    }
    catch (...)
    {
        Log::Error("Routine stopped by an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept
{
    if (this != &o)
    {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        o.m_handle = {};
    }
    return *this;
}

Routine::~Routine()
{
    if (m_handle) m_handle.destroy();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> parent) noexcept
{
    m_handle.promise().continuation = parent;
    // The nested routine becomes the innermost frame, and returning its handle starts it at once.
    if (t_currentTask) t_currentTask->current = m_handle;
    return m_handle;
}

std::coroutine_handle<Routine::promise_type> Routine::Release()
{
    auto h = m_handle;
    m_handle = {};
    return h;
}

bool WaitAwaiter::await_ready() const noexcept
{
    if (kind == WaitKind::Until) return predicate && predicate();
    return false;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<> h)
{
    RoutineTask* task = t_currentTask;
    if (!task) return;
    // Resume must re-enter the frame that paused, which may be nested well below task->top.
    task->current = h;
    task->wait = kind;
    switch (kind)
    {
    case WaitKind::GameTime:
        task->until = Time::GameTime() + seconds;
        break;
    case WaitKind::Realtime:
        task->until = Time::RealtimeSinceStartup() + seconds;
        break;
    case WaitKind::NextFrame:
        break;
    case WaitKind::PhysicsStep:
        task->physicsStep = t_physicsStep;
        break;
    case WaitKind::Until:
        task->predicate = predicate;
        break;
    case WaitKind::None:
        break;
    }
    // Outside a frame (a routine started before the first Step) the coming frame is "next".
    task->frame = Time::InFrame() ? Time::FrameCount() : Time::FrameCount() - 1;
}

RoutineScheduler::~RoutineScheduler()
{
    for (auto& t : m_tasks)
        if (t->top) t->top.destroy();
}

uint64_t RoutineScheduler::Start(Behaviour* owner, Routine routine)
{
    auto h = routine.Release();
    if (!h) return 0;
    auto task = std::make_unique<RoutineTask>();
    task->id = m_nextId++;
    task->owner = owner;
    task->ownerRaw = owner;
    task->top = h;
    task->current = h;
    RoutineTask* raw = task.get();
    m_tasks.push_back(std::move(task));
    // The routine runs here up to its first wait, before Start returns.
    Resume(*raw);
    return raw->id;
}

void RoutineScheduler::Resume(RoutineTask& task)
{
    if (task.done || task.cancelled || task.running) return;
    // Resumes can nest, as when a routine starts another. Restoring the previous task afterwards
    // makes the outer routine's next wait land on its own task.
    RoutineTask* previous = t_currentTask;
    t_currentTask = &task;
    task.running = true;
    task.wait = WaitKind::None;
    ++m_depth;
    task.current.resume();
    --m_depth;
    task.running = false;
    t_currentTask = previous;
    if (task.top.done()) task.done = true;
    if (m_depth == 0) Sweep();
}

void RoutineScheduler::Stop(uint64_t id)
{
    for (auto& t : m_tasks)
        if (t->id == id) t->cancelled = true;
    if (m_depth == 0) Sweep();
}

void RoutineScheduler::StopAll(const Behaviour* owner)
{
    for (auto& t : m_tasks)
        if (t->ownerRaw == owner) t->cancelled = true;
    if (m_depth == 0) Sweep();
}

bool RoutineScheduler::IsRunning(uint64_t id) const
{
    for (auto& t : m_tasks)
        if (t->id == id) return !t->done && !t->cancelled;
    return false;
}

void RoutineScheduler::Sweep()
{
    auto it = std::remove_if(m_tasks.begin(), m_tasks.end(),
                             [](const std::unique_ptr<RoutineTask>& t)
                             {
                                 // A coroutine frame may be destroyed only while suspended.
                                 // Destroying top also destroys the Routine objects held in its
                                 // frame, and with them the nested frames.
                                 if (t->running) return false;
                                 if (!t->done && !t->cancelled && t->owner) return false;
                                 if (t->top) t->top.destroy();
                                 t->top = {};
                                 return true;
                             });
    m_tasks.erase(it, m_tasks.end());
}

void RoutineScheduler::RunFrame()
{
    const int64_t frame = Time::FrameCount();
    const size_t count = m_tasks.size(); // routines started during this phase wait for the next one
    std::vector<RoutineTask*> snapshot;
    snapshot.reserve(count);
    for (size_t i = 0; i < count; ++i)
        snapshot.push_back(m_tasks[i].get());
    // Holding the depth above zero keeps Stop, StopAll and Resume from sweeping, which would free
    // tasks the snapshot still points to. New tasks may reallocate m_tasks, but the tasks
    // themselves stay put on the heap.
    ++m_depth;
    for (RoutineTask* task : snapshot)
    {
        if (task->done || task->cancelled || !task->owner) continue;
        bool ready = false;
        switch (task->wait)
        {
        case WaitKind::None:
            ready = true;
            break;
        case WaitKind::GameTime:
            // The frame test makes even a zero wait last until a later frame, and the small
            // tolerance absorbs rounding. A 0.5 s wait begun at game time 2.0 in frame 10 stores
            // until = 2.5 and is first tested in frame 11.
            ready = task->frame < frame && Time::GameTime() + 1e-9 >= task->until;
            break;
        case WaitKind::Realtime:
            ready = task->frame < frame && Time::RealtimeSinceStartup() + 1e-9 >= task->until;
            break;
        case WaitKind::NextFrame:
            ready = task->frame < frame;
            break;
        case WaitKind::PhysicsStep:
            ready = false;
            break;
        case WaitKind::Until:
            ready = task->predicate && task->predicate();
            break;
        }
        if (ready) Resume(*task);
    }
    --m_depth;
    Sweep();
}

void RoutineScheduler::RunPhysicsStep(int64_t stepIndex)
{
    t_physicsStep = stepIndex;
    const size_t count = m_tasks.size();
    std::vector<RoutineTask*> snapshot;
    for (size_t i = 0; i < count; ++i)
        snapshot.push_back(m_tasks[i].get());
    ++m_depth;
    // A wait made after step 7 began carries 7, so it is resumed by step 8, not by the step in
    // which it was made.
    for (RoutineTask* task : snapshot)
        if (!task->done && !task->cancelled && task->owner && task->wait == WaitKind::PhysicsStep &&
            task->physicsStep < stepIndex)
            Resume(*task);
    --m_depth;
    Sweep();
}
} // namespace Engine
