// A fill bar: the image's fill amount eases to its target with critically damped smoothing,
// and a change flashes the bar in the colour of an increase or a decrease, then back.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "helpers/core/Timer.h"

namespace Helpers
{

class UIFillImage : public Engine::Behaviour
{
public:
    float TargetValue() const { return m_targetValue; }
    void SetTargetValue(float value);
    Engine::Image* Image() const { return m_image.Get(); }
    bool IsFlashing() const { return m_colorTimer.IsRunning(); }
    // One frame step of `deltaTime` [s, unscaled].
    void Step(float deltaTime);

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_smoothTime", m_smoothTime);
        f("m_colorAnimDuration", m_colorAnimDuration);
        f("m_colorPositive", m_colorPositive);
        f("m_colorNegative", m_colorNegative);
    }

private:
    void StartFlash(const Engine::Color& to);

    float m_smoothTime = 0.5f;        // [s] of the fill's smoothing
    float m_colorAnimDuration = 0.5f; // [s, unscaled] of each half of the flash
    Engine::Color m_colorPositive = Engine::Color::Green();
    Engine::Color m_colorNegative = Engine::Color::Red();

    Engine::Ref<Engine::Image> m_image;
    float m_targetValue = 0.0f;
    Engine::Color m_targetColor = Engine::Color::White(); // where the running flash is heading
    float m_velocity = 0.0f;                              // of the smoothing [fill per s]
    Engine::Color m_colorDefault = Engine::Color::White();
    Timer m_colorTimer;
    bool m_backToDefaultColor = false; // the running flash is the way back
    float m_fillAmountDefault = 0.0f;
    bool m_created = false;
};

} // namespace Helpers
