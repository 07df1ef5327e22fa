// Frame time, fixed step, game time and UTC, as the world's frame loop sets them.
// Everything here is read-only for game code except the time scale, the fixed step and the
// target frame rate.
#pragma once

#include <cstdint>

namespace Engine
{
class Time
{
public:
    static constexpr float MAXIMUM_DELTA_TIME = 0.333f;               // [s of game time per frame]
    static constexpr int64_t TICKS_PER_SECOND = 10000000;             // 100-ns ticks
    static constexpr int64_t UNIX_EPOCH_TICKS = 621355968000000000LL; // 1970-01-01 in ticks since 0001-01-01

    // [s, scaled] this frame; inside a physics step, the fixed step.
    static float DeltaTime() { return s_inPhysicsStep ? s_fixedDeltaTime : s_deltaTime; }
    static float UnscaledDeltaTime()
    {
        return s_inPhysicsStep ? FixedUnscaledDeltaTime() : s_unscaledDeltaTime;
    }
    static float FixedDeltaTime() { return s_fixedDeltaTime; }
    static void SetFixedDeltaTime(float seconds);
    // The fixed step divided by the time scale (the step itself at scale 0).
    static float FixedUnscaledDeltaTime();
    static float TimeScale() { return s_timeScale; }
    static void SetTimeScale(float scale);
    static double GameTime() { return s_time; } // [s, scaled] since start
    static double UnscaledTime() { return s_unscaledTime; }
    static double RealtimeSinceStartup() { return s_realtime; } // [s] from the platform clock
    static int64_t FrameCount() { return s_frameCount; }
    static bool InPhysicsStep() { return s_inPhysicsStep; }
    // True between the start and the end of a world frame.
    static bool InFrame() { return s_inFrame; }
    static int TargetFrameRate() { return s_targetFrameRate; }
    static void SetTargetFrameRate(int fps) { s_targetFrameRate = fps; }

    // UTC now in 100-ns ticks since 0001-01-01 (the .NET DateTime form).
    static int64_t UtcNowTicks();
    // UTC at start is the wall clock unless set (headless `--utc-start`); now = start + real time.
    static void SetUtcStartTicks(int64_t ticks);
    static int64_t WallClockUtcTicks();

    // Called by the world's frame loop only.
    static void BeginFrame(double unscaledDelta, double realtimeNow);
    static void SetInPhysicsStep(bool inStep) { s_inPhysicsStep = inStep; }
    static void EndFrame()
    {
        ++s_frameCount;
        s_inFrame = false;
    }
    static void Reset();

private:
    static float s_deltaTime;
    static float s_unscaledDeltaTime;
    static float s_fixedDeltaTime;
    static float s_timeScale;
    static double s_time;
    static double s_unscaledTime;
    static double s_realtime;
    static int64_t s_frameCount;
    static bool s_inPhysicsStep;
    static bool s_inFrame;
    static int s_targetFrameRate;
    static int64_t s_utcStartTicks;
    static bool s_utcStartSet;
};
} // namespace Engine
