// A camera shake: offsets drawn at random, each weaker than the one before, eased onto the
// object's world x and y; optionally eased back to the local position it had at creation.
// Its owner advances it (UpdateManually) in unscaled time.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "helpers/core/Timer.h"

namespace Helpers
{

struct CameraScreenShakeParams
{
    float duration = 0.1f;       // [s]
    float amount = 0.25f;        // first offset size [m]
    float shakeDeltaTime = 0.1f; // [s] between new offsets
    float lerpSpeedDuringShake = 30.0f;
    float lerpSpeedBack = 30.0f;
    void Fields(Engine::FieldVisitor& f)
    {
        f("duration", duration, Engine::FieldRanges::Seconds);
        f("amount", amount);
        f("shakeDeltaTime", shakeDeltaTime);
        f("lerpSpeedDuringShake", lerpSpeedDuringShake);
        f("lerpSpeedBack", lerpSpeedBack);
    }
};

class CameraScreenShake final : public Engine::Behaviour
{
public:
    // Ignored for a duration of 0 or less, and while a shake runs unless overwriting is allowed.
    void StartShake(const CameraScreenShakeParams& params);
    bool IsShaking() const { return m_timeSpent < m_params.duration; }
    void UpdateManually(float deltaTime);

    const CameraScreenShakeParams& Params() const { return m_params; }
    int Counter() const { return m_counter; }
    Engine::Vec2 Offset() const { return m_offset; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_allowCurrentShakeOverwrite", m_allowCurrentShakeOverwrite);
        f("m_lerpPositionBack", m_lerpPositionBack);
    }
    void OnCreate() override;

    bool m_allowCurrentShakeOverwrite = false;
    bool m_lerpPositionBack = false;

private:
    int m_counter = 0;
    float m_timeSpent = 0.0f; // [s]
    Timer m_deltaTimer;
    Engine::Vec2 m_offset{0.0f};
    CameraScreenShakeParams m_params;
    Engine::Vec3 m_localPosDefault{0.0f};
};

} // namespace Helpers
