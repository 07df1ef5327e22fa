// Owner of the engine's global time scale: game time stops while any pause request is open
// or while the application lacks the input focus; the physics step follows the time scale.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Helpers
{

// One per process, on a persistent object; a second one destroys its object at creation.
class TimeScaleManager final : public Engine::Behaviour
{
public:
    static TimeScaleManager* Instance() { return s_instance.Get(); }

    // Pause requests come in pairs; game time runs again when the last one is withdrawn.
    static void Pause();
    // An unmatched call at a count of 0 is ignored.
    static void Unpause();
    // The engine's time scale is exactly 0.
    static bool IsPaused();
    static int PauseRequestCount() { return s_refCount; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    static void ApplyTimeScale();

    static Engine::Ref<TimeScaleManager> s_instance;
    static int s_refCount;                // outstanding pause requests
    static bool s_gamePaused;             // s_refCount > 0
    static bool s_hasFocus;               // last focus notification (the engine's query counts too)
    static float s_fixedDeltaTimeDefault; // [s] the engine's physics step at creation
};

} // namespace Helpers
