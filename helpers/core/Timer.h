// A countdown that its owner starts with a duration and advances explicitly, in the kind of
// time the owner chooses: scaled, unscaled, physics-step, custom or real time.
#pragma once

namespace Helpers
{

enum class TimerState : int
{
    Disabled = 0,
    Running = 1,
    Elapsed = 2,
    Paused = 3
};

const char* TimerStateName(TimerState state);

class Timer
{
public:
    // Restarts the timer in any state. duration [seconds] must be >= 0 (a negative one is
    // logged and taken as 0). A real-time timer notes the real time since start-up and is
    // advanced with UpdateRealTime; every other timer with one of the delta-based updates.
    void Start(float duration, bool realTime = false);
    // Disabled; the counted time stays.
    void Stop() { m_state = TimerState::Disabled; }
    // Running or Elapsed -> Paused.
    void Pause();
    // Paused -> Running; the next advance tests the duration again.
    void Unpause();

    // Each adds its delta only while Running, then elapses when the counted time is strictly
    // greater than the duration (exactly the duration is still Running).
    void UpdateScaled();
    void UpdateUnscaled();
    void UpdateUnscaledClamped(float maxDeltaTime);
    void UpdateFixed();
    void UpdateFixedUnscaled();
    void UpdateCustom(float deltaTime);
    // For real-time timers: counted time = real time since start-up - real time at Start.
    void UpdateRealTime();

    // Lengthens (or, negative, shortens) the countdown; the state is unchanged.
    void AddTime(float duration) { m_duration += duration; }

    bool Elapsed() const { return m_state == TimerState::Elapsed; }
    bool IsRunning() const { return m_state == TimerState::Running; }
    TimerState State() const { return m_state; }
    float Duration() const { return m_duration; }
    float TimeSpent() const { return m_timer; }
    bool IsRealTime() const { return m_realTime; }
    // 1 when Disabled or of zero duration; else counted / duration clamped to 0..1.
    float Progress() const;
    // duration - counted time, at least 0.
    float TimeLeft() const;

private:
    void TestElapsed();

    TimerState m_state = TimerState::Disabled;
    float m_timer = 0.0f;    // [s] counted since Start
    float m_duration = 0.0f; // [s]
    bool m_realTime = false;
    double m_realTimeStarted = 0.0; // [s, real time since start-up]; real-time timers only
};

} // namespace Helpers
