// A UI element that flies along a curved path to a target transform (loot flyers): progress
// along the straight line by one curve, a sideways swing by another, a scale by a third, all on
// unscaled time. On arrival it removes itself through the UI manager.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "helpers/ui/UIElement.h"

namespace Helpers
{

class UIMoveToTarget : public UIElement
{
public:
    UIMoveToTarget();

    // Starts the flight from the current position (plus a random offset within the spawn
    // deviation) towards `target`.
    void Create(Engine::Transform* target);
    // The target is gone, or the flyer is at it, or its flight time is over (t >= 1), wherever
    // the curves put it then.
    bool HasReachedTarget() const;
    bool Started() const { return m_timer >= 0.0f; }
    // One frame step of `deltaTime` [s, unscaled].
    void Step(float deltaTime);

    void SetDuration(float seconds) { m_duration = seconds; }
    void SetCurves(Engine::AnimationCurve interpolate, Engine::AnimationCurve horizontal,
                   Engine::AnimationCurve scale)
    {
        m_curveInterpolate = std::move(interpolate);
        m_curveHorizontal = std::move(horizontal);
        m_curveImageScale = std::move(scale);
    }
    void SetRandomSign(bool randomSign) { m_randomSign = randomSign; }
    void SetSpawnDeviation(Engine::Vec2 deviation) { m_spawnDeviation = deviation; }

    void OnUpdate() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_duration", m_duration);
        f("m_curveHorizontalScale", m_curveHorizontalScale);
        f("m_curveHorizontal", m_curveHorizontal);
        f("m_curveInterpolate", m_curveInterpolate);
        f("m_imgScaleMultiplier", m_imgScaleMultiplier);
        f("m_curveImageScale", m_curveImageScale);
        f("m_randomSign", m_randomSign);
        f("m_destroyIfReachedTarget", m_destroyIfReachedTarget);
        f("m_spawnDeviation", m_spawnDeviation);
    }

private:
    float m_duration = 1.0f;                   // [s, unscaled] of the flight
    float m_curveHorizontalScale = 300.0f;     // [canvas units] of sideways swing at curve value 1
    Engine::AnimationCurve m_curveHorizontal;  // sideways offset over the flight (0..1)
    Engine::AnimationCurve m_curveInterpolate; // progress along the straight path over the flight
    float m_imgScaleMultiplier = 1.0f;
    Engine::AnimationCurve m_curveImageScale; // scale over the flight
    bool m_randomSign = true;                 // swing left or right by chance
    bool m_destroyIfReachedTarget = true;
    Engine::Vec2 m_spawnDeviation{0.0f}; // random start offset, +- on x and y

    Engine::Ref<Engine::Transform> m_target;
    Engine::Vec3 m_startPosition{0.0f};
    float m_timer = -1.0f; // [s, unscaled] into the flight; -1 before Create
    float m_sign = 1.0f;
};

} // namespace Helpers
