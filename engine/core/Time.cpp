/*
 * Keeps the scaled, unscaled and real clocks in shared static state that each BeginFrame call
 * moves forward. UTC is a start instant plus real time, so once that start is set it follows the
 * clock passed to BeginFrame, not the system clock.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>

namespace Engine
{
float Time::s_deltaTime = 0.0f;
float Time::s_unscaledDeltaTime = 0.0f;
float Time::s_fixedDeltaTime = 0.02f;
float Time::s_timeScale = 1.0f;
double Time::s_time = 0.0;
double Time::s_unscaledTime = 0.0;
double Time::s_realtime = 0.0;
int64_t Time::s_frameCount = 0;
bool Time::s_inPhysicsStep = false;
bool Time::s_inFrame = false;
int Time::s_targetFrameRate = -1;
int64_t Time::s_utcStartTicks = 0;
bool Time::s_utcStartSet = false;

void Time::SetFixedDeltaTime(float seconds)
{
    // The floor keeps the step above zero, since World::RunPhysicsSteps subtracts it in a loop
    // that would not end with a zero step.
    s_fixedDeltaTime = std::max(seconds, 0.0001f);
}

float Time::FixedUnscaledDeltaTime()
{
    return s_timeScale > 0.0f ? s_fixedDeltaTime / s_timeScale : s_fixedDeltaTime;
}

void Time::SetTimeScale(float scale)
{
    s_timeScale = std::max(scale, 0.0f);
}

int64_t Time::WallClockUtcTicks()
{
    using namespace std::chrono;
    const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return UNIX_EPOCH_TICKS + since / 100;
}

void Time::SetUtcStartTicks(int64_t ticks)
{
    s_utcStartTicks = ticks;
    s_utcStartSet = true;
}

int64_t Time::UtcNowTicks()
{
    // With real time at 5 s and a wall clock of 1000 s, the start becomes 995 s and the result is
    // still 1000 s.
    if (!s_utcStartSet)
        SetUtcStartTicks(WallClockUtcTicks() - static_cast<int64_t>(s_realtime * TICKS_PER_SECOND));
    return s_utcStartTicks + static_cast<int64_t>(s_realtime * TICKS_PER_SECOND);
}

void Time::BeginFrame(double unscaledDelta, double realtimeNow)
{
    s_unscaledDeltaTime = static_cast<float>(unscaledDelta);
    // Capped after scaling: a 1 s stall at scale 1 adds 0.333 s to game time but 1 s to unscaled
    // time.
    s_deltaTime = std::min(static_cast<float>(unscaledDelta * s_timeScale), MAXIMUM_DELTA_TIME);
    s_time += s_deltaTime;
    s_unscaledTime += unscaledDelta;
    s_realtime = realtimeNow;
    s_inFrame = true;
}

void Time::Reset()
{
    s_deltaTime = s_unscaledDeltaTime = 0.0f;
    s_fixedDeltaTime = 0.02f;
    s_timeScale = 1.0f;
    s_time = s_unscaledTime = s_realtime = 0.0;
    s_frameCount = 0;
    s_inPhysicsStep = false;
    s_inFrame = false;
    s_targetFrameRate = -1;
}
} // namespace Engine
