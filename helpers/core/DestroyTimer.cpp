// DestroyTimer: the countdown and what happens when it ends.
#include "helpers/core/DestroyTimer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::DestroyTimer, "DestroyTimer");

void DestroyTimer::OnStart()
{
    if (m_autoStart)
    {
        StartTimer();
    }
}

void DestroyTimer::StartTimer()
{
    const TimerState state = m_timer.State();
    if (state == TimerState::Running || state == TimerState::Paused)
    {
        return; // a restart keeps the running countdown
    }
    m_timer.Start(m_duration, false);
}

void DestroyTimer::OnUpdate()
{
    m_timer.UpdateUnscaled();
    if (!m_timer.Elapsed())
    {
        return;
    }
    m_timer.Stop();
    if (m_handle && m_handle->IsValid())
    {
        // Back to the pool, inactive; Free clears the handle.
        m_handle->Free();
        return;
    }
    Engine::Object::Destroy(gameObject());
}

} // namespace Helpers
