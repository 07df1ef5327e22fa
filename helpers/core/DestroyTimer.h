// DestroyTimer: hands a lent object back to its pool after a delay, or destroys an object that
// was not taken from a pool. Counts unscaled time, so it runs on while game time is paused.
#pragma once

#include "engine/core/Component.h"
#include "helpers/core/ObjectHandle.h"
#include "helpers/core/Timer.h"

#include <optional>

namespace Helpers
{

class DestroyTimer final : public Engine::Behaviour
{
public:
    // Starts the countdown of m_duration unless it is running or paused; a disabled or elapsed
    // timer starts again.
    void StartTimer();
    // Stops the countdown without acting on it. The pool calls this whenever it takes the object
    // back, so that a countdown of an earlier lending never returns the next one early.
    void StopTimer() { m_timer.Stop(); }
    // The handle to free when the time is up (users set it right after acquiring).
    void CreateWithObjectHandle(const ObjectHandle& handle) { m_handle = handle; }
    // [s, unscaled] counted since the timer started.
    float GetTimer() const { return m_timer.TimeSpent(); }
    // Restarts the countdown with that duration [s, unscaled].
    void SetTimer(float time) { m_timer.Start(time, false); }

    const Timer& GetCountdown() const { return m_timer; }
    const std::optional<ObjectHandle>& Handle() const { return m_handle; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_duration", m_duration, Engine::FieldRanges::Seconds);
        f("m_autoStart", m_autoStart);
    }
    void OnStart() override;
    void OnUpdate() override;

    float m_duration = 1.0f; // [s, unscaled]
    bool m_autoStart = true;

private:
    Timer m_timer;
    std::optional<ObjectHandle> m_handle;
};

} // namespace Helpers
