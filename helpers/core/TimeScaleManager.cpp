// TimeScaleManager: the pause count, focus and the physics step kept in proportion.
#include "helpers/core/TimeScaleManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::TimeScaleManager, "TimeScaleManager");

Engine::Ref<TimeScaleManager> TimeScaleManager::s_instance;
int TimeScaleManager::s_refCount = 0;
bool TimeScaleManager::s_gamePaused = false;
bool TimeScaleManager::s_hasFocus = true;
float TimeScaleManager::s_fixedDeltaTimeDefault = 0.02f;

void TimeScaleManager::Pause()
{
    if (s_refCount == 0)
    {
        s_gamePaused = true;
        ApplyTimeScale();
    }
    ++s_refCount;
}

void TimeScaleManager::Unpause()
{
    if (s_refCount == 0)
    {
        return;
    }
    --s_refCount;
    if (s_refCount == 0)
    {
        s_gamePaused = false;
        // Without focus game time stays stopped; the frame step would set it anyway.
        ApplyTimeScale();
    }
}

bool TimeScaleManager::IsPaused()
{
    return Engine::Time::TimeScale() == 0.0f;
}

void TimeScaleManager::ApplyTimeScale()
{
    const bool hasFocus = s_hasFocus && Engine::Application::HasFocus();
    Engine::Time::SetTimeScale(s_gamePaused || !hasFocus ? 0.0f : 1.0f);
}

void TimeScaleManager::OnCreate()
{
    if (TimeScaleManager* existing = Instance(); existing && existing != this)
    {
        Engine::Object::Destroy(gameObject());
        return;
    }
    s_instance = this;
    s_fixedDeltaTimeDefault = Engine::Time::FixedDeltaTime();
}

void TimeScaleManager::OnUpdate()
{
    if (Instance() != this)
    {
        return;
    }
    ApplyTimeScale();
    const float scale = Engine::Time::TimeScale();
    // A zero step would stall the physics accumulator; while paused nothing accumulates anyway.
    Engine::Time::SetFixedDeltaTime(scale > 0.0f ? scale * s_fixedDeltaTimeDefault : s_fixedDeltaTimeDefault);
}

void TimeScaleManager::OnDestroy()
{
    if (Instance() == this)
    {
        s_instance.Reset();
    }
}

void TimeScaleManager::OnApplicationFocus(bool hasFocus)
{
    if (Instance() == this)
    {
        s_hasFocus = hasFocus;
    }
}

} // namespace Helpers
