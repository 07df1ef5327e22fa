// A world-space text (floating numbers) that moves and fades through a list of steps on game
// time, then goes back to its pool (or is destroyed).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/text/WorldText.h"
#include "helpers/core/ObjectHandle.h"

#include <string>
#include <vector>

namespace Helpers
{

struct FadingTextStep
{
    float duration = 1.0f;          // [s, scaled]
    Engine::Vec3 endPosition{0.0f}; // offset from the text's start position [m]
    float endAlpha = 1.0f;
    bool useCurves = false; // position by the axis curves, alpha by the alpha curve
    Engine::AnimationCurve m_alphaCurve;
    Engine::AnimationCurve interpolationCurveX;
    Engine::AnimationCurve interpolationCurveY;
    Engine::AnimationCurve interpolationCurveZ;

    void Fields(Engine::FieldVisitor& f)
    {
        f("duration", duration);
        f("endPosition", endPosition);
        f("endAlpha", endAlpha);
        f("useCurves", useCurves);
        f("m_alphaCurve", m_alphaCurve);
        f("interpolationCurveX", interpolationCurveX);
        f("interpolationCurveY", interpolationCurveY);
        f("interpolationCurveZ", interpolationCurveZ);
    }
};

class UIFadingText : public Engine::Behaviour
{
public:
    // Shows `textString` after `delay` [s, scaled] from where the text is now; `objectHandle`
    // is the pool's lending (an invalid handle: destroyed at the end instead).
    void Create(const std::string& textString, float delay, bool autoDestroy, ObjectHandle objectHandle);
    // Every step has played.
    bool Done() const { return m_stepIndex >= static_cast<int>(m_steps.size()); }
    void Step(float deltaTime);
    void SetSteps(std::vector<FadingTextStep> steps) { m_steps = std::move(steps); }
    Engine::WorldText* TextWorldSpace() const { return m_textWorldSpace.Get(); }

    void OnCreate() override;
    void OnLateUpdate() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_textWorldSpace", m_textWorldSpace);
        f("m_fadeRenderers", m_fadeRenderers);
        f("m_steps", m_steps);
    }

private:
    void Restart();
    void ApplyAlpha(float alpha);
    void Finish();

    Engine::Ref<Engine::WorldText> m_textWorldSpace;
    std::vector<Engine::Ref<Engine::Renderer>> m_fadeRenderers; // material alpha follows the text
    std::vector<FadingTextStep> m_steps;

    Engine::Vec3 m_startPosition{0.0f};
    float m_timer = 0.0f; // [s, scaled] into the current step
    int m_stepIndex = 0;
    Engine::Vec3 m_currentStartPosition{0.0f};
    float m_currentStartAlpha = 1.0f;
    float m_delay = 0.0f; // [s, scaled] still to wait before showing
    bool m_autoDestroy = true;
    bool m_finished = false;
    float m_originalAlpha = 1.0f; // the text's alpha at creation
    ObjectHandle m_objectHandle;
};

} // namespace Helpers
