// Owner of the engine's global time scale: game time stops while any pause request is open
// or while the application lacks the input focus; the physics step follows the time scale.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Services.h"

namespace Helpers
{

// One per world, on a persistent object; a second one destroys its object at creation. The pause
// count belongs to the world's services, so it goes with the world.
class TimeScaleManager final : public Engine::Behaviour
{
public:
    static TimeScaleManager* Instance() { return Engine::Services::Get<TimeScaleManager>(); }

    // Pause requests come in pairs; game time runs again when the last one is withdrawn.
    static void Pause();
    // An unmatched call at a count of 0 is ignored.
    static void Unpause();
    // The engine's time scale is exactly 0.
    static bool IsPaused();
    static int PauseRequestCount();

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    // The world's pause state, whether or not a manager exists yet.
    struct PauseState
    {
        int refCount = 0;                    // outstanding pause requests
        bool gamePaused = false;             // refCount > 0
        bool hasFocus = true;                // last focus notification (the engine's query counts too)
        float fixedDeltaTimeDefault = 0.02f; // [s] the engine's physics step at creation
    };
    // nullptr without a world.
    static PauseState* State();
    static void ApplyTimeScale(const PauseState& state);
};

} // namespace Helpers
