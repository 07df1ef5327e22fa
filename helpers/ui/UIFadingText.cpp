// UIFadingText: the delay, the steps of movement and alpha, and the way back to the pool.
#include "helpers/ui/UIFadingText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "helpers/core/ObjectPool.h"

#include <algorithm>

namespace Helpers
{

// Moves and fades a world-space text through a list of steps, then frees or destroys its object.
// OnCreate and Create both end in Restart, which takes the current position and alpha as the
// starting point, so the object has to be in place before Create is called. OnLateUpdate passes
// the frame time to Step, which uses up the delay, interpolates the current step and moves on to
// the next. Finish sets m_finished, and Step then does nothing until Restart clears it.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIFadingText, "UIFadingText");

void UIFadingText::OnCreate()
{
    if (const Engine::WorldText* text = m_textWorldSpace.Get())
    {
        m_originalAlpha = text->m_color.a;
    }
    m_delay = 0.0f;
    m_autoDestroy = true;
    Restart();
}

void UIFadingText::Create(const std::string& textString, float delay, bool autoDestroy,
                          ObjectHandle objectHandle)
{
    m_delay = delay;
    m_autoDestroy = autoDestroy;
    m_objectHandle = std::move(objectHandle);
    if (Engine::WorldText* text = m_textWorldSpace.Get())
    {
        text->SetText(textString);
        // A pooled text comes back faded out by its last run: start from the template's alpha.
        ApplyAlpha(m_originalAlpha);
    }
    Restart();
}

// Relies on m_delay and the text's alpha being set beforehand: the delay decides whether the text
// shows at once, and the alpha is where the first fade begins (1 without a text).
void UIFadingText::Restart()
{
    m_timer = 0.0f;
    m_stepIndex = 0;
    m_finished = false;
    m_startPosition = transform()->position();
    m_currentStartPosition = m_startPosition;
    Engine::WorldText* text = m_textWorldSpace.Get();
    m_currentStartAlpha = text ? text->m_color.a : 1.0f;
    if (text)
    {
        text->SetEnabled(m_delay <= 0.0f);
    }
}

void UIFadingText::ApplyAlpha(float alpha)
{
    if (Engine::WorldText* text = m_textWorldSpace.Get())
    {
        text->m_color.a = alpha;
    }
    for (const auto& ref : m_fadeRenderers)
    {
        if (Engine::Renderer* renderer = ref.Get())
        {
            if (Engine::Material* material = renderer->material())
            {
                Engine::Color c = material->color();
                c.a = alpha;
                material->SetColor(c);
            }
        }
    }
}

void UIFadingText::OnLateUpdate()
{
    Step(Engine::Time::DeltaTime());
}

void UIFadingText::Step(float deltaTime)
{
    if (m_finished)
    {
        return;
    }
    if (m_delay > 0.0f)
    {
        m_delay -= deltaTime;
        if (m_delay > 0.0f)
        {
            return;
        }
        // With 0.01 s left and a frame of 0.016 s, m_delay falls to -0.006, so the first step
        // receives 0.006 s.
        deltaTime = -m_delay; // what is left of this frame after the delay
        m_delay = 0.0f;
        if (Engine::WorldText* text = m_textWorldSpace.Get())
        {
            text->SetEnabled(true);
        }
    }
    // An empty step list ends here, before m_steps is indexed below.
    if (Done())
    {
        Finish();
        return;
    }
    m_timer += deltaTime;
    const FadingTextStep& step = m_steps[static_cast<std::size_t>(m_stepIndex)];
    // A step without duration counts as complete at once, which also avoids dividing by zero.
    const float t = step.duration > 0.0f ? m_timer / step.duration : 1.0f;
    // Offsets count from the run's start, not from the previous step's end: y offsets of 1 and
    // then 3 finish 3 above the start, not 4.
    const Engine::Vec3 end = m_startPosition + step.endPosition;
    Engine::Vec3 f(std::clamp(t, 0.0f, 1.0f));
    if (step.useCurves)
    {
        // The curves receive t unclamped, and it can pass 1 on a step's last frame.
        f = {step.interpolationCurveX.Evaluate(t), step.interpolationCurveY.Evaluate(t),
             step.interpolationCurveZ.Evaluate(t)};
    }
    transform()->SetPosition(m_currentStartPosition + (end - m_currentStartPosition) * f);
    const float alpha = step.useCurves ? step.m_alphaCurve.Evaluate(t)
                                       : m_currentStartAlpha + (step.endAlpha - m_currentStartAlpha) *
                                                                   std::clamp(t, 0.0f, 1.0f);
    ApplyAlpha(alpha);
    if (m_timer >= step.duration)
    {
        // Time beyond the step's end is dropped, not carried over. The next step starts from the
        // position and alpha actually reached, since a curve need not end at 1.
        m_timer = 0.0f;
        m_currentStartPosition = transform()->position();
        m_currentStartAlpha = alpha;
        ++m_stepIndex;
        if (Done())
        {
            Finish();
        }
    }
}

void UIFadingText::Finish()
{
    m_finished = true;
    if (!m_autoDestroy)
    {
        return;
    }
    if (m_objectHandle.IsValid() && m_objectHandle.pool)
    {
        m_objectHandle.Free();
    }
    else
    {
        Engine::Object::Destroy(gameObject());
    }
}

} // namespace Helpers
