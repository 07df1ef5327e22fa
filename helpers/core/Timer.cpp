// Timer: state changes and the advancing operations over the engine's clocks.
#include "helpers/core/Timer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Helpers
{

const char* TimerStateName(TimerState state)
{
    switch (state)
    {
    case TimerState::Disabled:
        return "Disabled";
    case TimerState::Running:
        return "Running";
    case TimerState::Elapsed:
        return "Elapsed";
    case TimerState::Paused:
        return "Paused";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return "Unknown";
}

void Timer::Start(float duration, bool realTime)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, is also
    // replaced by 0.
    if (!(duration >= 0.0f))
    {
        Engine::Log::Error("Timer.Start: duration must be 0 or more, got {0}; using 0", duration);
        duration = 0.0f;
    }
    m_duration = duration;
    m_realTime = realTime;
    m_timer = 0.0f;
    m_state = TimerState::Running;
    m_realTimeStarted = realTime ? Engine::Time::RealtimeSinceStartup() : 0.0;
}

void Timer::Pause()
{
    // A Disabled timer stays Disabled, so a later Unpause cannot set it running.
    if (m_state == TimerState::Running || m_state == TimerState::Elapsed)
    {
        m_state = TimerState::Paused;
    }
}

void Timer::Unpause()
{
    if (m_state == TimerState::Paused)
    {
        // Whether the timer had elapsed before the pause is not remembered. Its counted time is
        // still above the duration, so the next advance elapses it again.
        m_state = TimerState::Running;
    }
}

void Timer::UpdateScaled()
{
    UpdateCustom(Engine::Time::DeltaTime());
}
void Timer::UpdateUnscaled()
{
    UpdateCustom(Engine::Time::UnscaledDeltaTime());
}
void Timer::UpdateUnscaledClamped(float maxDeltaTime)
{
    // With a maximum of 0.1, a frame that took 2 s counts as 0.1 s.
    UpdateCustom(std::min(Engine::Time::UnscaledDeltaTime(), maxDeltaTime));
}
void Timer::UpdateFixed()
{
    UpdateCustom(Engine::Time::FixedDeltaTime());
}
void Timer::UpdateFixedUnscaled()
{
    UpdateCustom(Engine::Time::FixedUnscaledDeltaTime());
}

void Timer::UpdateCustom(float deltaTime)
{
    if (m_state != TimerState::Running)
    {
        return;
    }
    m_timer += deltaTime;
    TestElapsed();
}

void Timer::UpdateRealTime()
{
    if (m_state != TimerState::Running)
    {
        return;
    }
    // Computed afresh from two clock readings, so a span spent paused is included: started at 10
    // s, an advance at 15 s gives 5. Subtracting as doubles before narrowing keeps precision after
    // a long uptime.
    m_timer = static_cast<float>(Engine::Time::RealtimeSinceStartup() - m_realTimeStarted);
    TestElapsed();
}

void Timer::TestElapsed()
{
    // With a duration of 2 and steps of 0.5, the fourth step reaches 2.0 and stays Running; the
    // fifth elapses at 2.5, and the overshoot is kept.
    if (m_timer > m_duration)
    {
        m_state = TimerState::Elapsed;
    }
}

float Timer::Progress() const
{
    // The zero test also avoids 0 / 0, which would give NaN.
    if (m_state == TimerState::Disabled || m_duration == 0.0f)
    {
        return 1.0f;
    }
    return std::clamp(m_timer / m_duration, 0.0f, 1.0f);
}

float Timer::TimeLeft() const
{
    return std::max(m_duration - m_timer, 0.0f);
}

} // namespace Helpers
