// TimeScaleManager: the pause count, focus and the physics step kept in proportion.
#include "helpers/core/TimeScaleManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::TimeScaleManager, "TimeScaleManager");

// The count lives in the services, not in the component, so Pause and Unpause work before a
// manager has been created.
TimeScaleManager::PauseState* TimeScaleManager::State()
{
    Engine::Services* services = Engine::Services::Current();
    return services ? &services->Emplace<PauseState>() : nullptr;
}

int TimeScaleManager::PauseRequestCount()
{
    const PauseState* state = State();
    return state ? state->refCount : 0;
}

void TimeScaleManager::Pause()
{
    PauseState* state = State();
    if (!state)
    {
        return;
    }
    // Only the first request touches the time scale. After two Pause calls, one Unpause takes the
    // count from 2 to 1 and game time stays stopped; the second reaches 0.
    if (state->refCount == 0)
    {
        state->gamePaused = true;
        ApplyTimeScale(*state);
    }
    ++state->refCount;
}

void TimeScaleManager::Unpause()
{
    PauseState* state = State();
    if (!state || state->refCount == 0)
    {
        return;
    }
    --state->refCount;
    if (state->refCount == 0)
    {
        state->gamePaused = false;
        // Without focus game time stays stopped; the frame step would set it anyway.
        ApplyTimeScale(*state);
    }
}

bool TimeScaleManager::IsPaused()
{
    // Also true when only the focus is missing and no request is open. The exact comparison works
    // because ApplyTimeScale writes a literal 0.
    return Engine::Time::TimeScale() == 0.0f;
}

void TimeScaleManager::ApplyTimeScale(const PauseState& state)
{
    // Either source can report the focus as lost; both must agree before time runs.
    const bool hasFocus = state.hasFocus && Engine::Application::HasFocus();
    Engine::Time::SetTimeScale(state.gamePaused || !hasFocus ? 0.0f : 1.0f);
}

void TimeScaleManager::OnCreate()
{
    if (TimeScaleManager* existing = Instance(); existing && existing != this)
    {
        // Returning before Set leaves the first manager registered, and the Instance() checks in
        // the other callbacks keep this one idle.
        Engine::Object::Destroy(gameObject());
        return;
    }
    Engine::Services::Set(this);
    if (PauseState* state = State())
    {
        // Taken before OnUpdate first writes the step. Scaling from this stored value, not from
        // the current step, keeps repeated frames from compounding.
        state->fixedDeltaTimeDefault = Engine::Time::FixedDeltaTime();
    }
}

void TimeScaleManager::OnUpdate()
{
    PauseState* state = State();
    if (Instance() != this || !state)
    {
        return;
    }
    ApplyTimeScale(*state);
    const float scale = Engine::Time::TimeScale();
    const float step = state->fixedDeltaTimeDefault;
    // A zero step would stall the physics accumulator; while paused nothing accumulates anyway.
    Engine::Time::SetFixedDeltaTime(scale > 0.0f ? scale * step : step);
}

void TimeScaleManager::OnDestroy()
{
    Engine::Services::Clear(this);
}

void TimeScaleManager::OnApplicationFocus(bool hasFocus)
{
    if (PauseState* state = State(); state && Instance() == this)
    {
        // Only noted here; the next OnUpdate turns it into a time scale.
        state->hasFocus = hasFocus;
    }
}

} // namespace Helpers
