// UIElementTweener: the sequence built from the steps, reset and play.
#include "helpers/ui/UIElementTweener.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace Helpers
{

// Turns the configured steps into one tween sequence, built paused at creation and started by
// PlayAnimation, which OnEnable calls when auto-play is on. ResetPlacement puts back the scale,
// and optionally the position, recorded in OnCreate before a run starts. While the sequence handle
// tests true it is reused; once it tests false, the next play rebuilds it from the steps held at
// that moment.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIElementTweener, "UIElementTweener");

void UIElementTweener::OnCreate()
{
    m_transform = dynamic_cast<Engine::RectTransform*>(transform());
    Engine::Graphic* graphic = gameObject()->GetComponent<Engine::Image>();
    if (!graphic)
    {
        graphic = gameObject()->GetComponent<Engine::Text>();
    }
    m_graphic = graphic;
    m_startPos = transform()->position();
    m_startScale = transform()->localScale();
    m_created = true;
    BuildSequence();
}

void UIElementTweener::BuildSequence()
{
    m_sequence = Engine::Tweens::NewSequence();
    // A speed of zero or less counts as 1, which keeps the division below finite: a 1 s step lasts
    // 0.5 s at speed 2 and 1 s at speed 0.
    const float speed = m_animationSpeed > 0.0f ? m_animationSpeed : 1.0f;
    Engine::RectTransform* rect = m_transform.Get();
    for (const UITweenStep& step : m_steps)
    {
        const float d = step.duration / speed;
        switch (step.type)
        {
        case UITweenStepType::Delay:
            if (d > 0.0f)
            {
                m_sequence.AppendInterval(d);
            }
            break;
        case UITweenStepType::Scale:
            m_sequence.Append(Engine::Tweens::ScaleTo(transform(), step.endValue1D, d));
            break;
        case UITweenStepType::ScaleNonUniform:
            m_sequence.Append(Engine::Tweens::ScaleTo(
                transform(), Engine::Vec3(step.endValue2D.x, step.endValue2D.y, 0.0f), d));
            break;
        case UITweenStepType::MoveAnchorPos:
            // Without a RectTransform the move step is left out altogether and takes up no time,
            // so the steps after it start earlier.
            if (rect)
            {
                m_sequence.Append(Engine::Tweens::AnchorPosTo(rect, step.endValue2D, d));
            }
            break;
        }
    }
    // Left paused so that nothing moves until PlayAnimation has restored the placement.
    m_sequence.SetUpdate(true).SetLink(gameObject()).Pause();
}

void UIElementTweener::ResetPlacement()
{
    if (m_resetPosition)
    {
        transform()->SetPosition(m_startPos);
    }
    transform()->SetLocalScale(m_startScale);
}

void UIElementTweener::OnEnable()
{
    if (m_created && m_autoPlay)
    {
        PlayAnimation();
    }
}

void UIElementTweener::PlayAnimation()
{
    if (m_sequence)
    {
        if (m_sequence.IsPlaying())
        {
            return;
        }
        ResetPlacement();
        m_sequence.Play();
        return;
    }
    ResetPlacement();
    BuildSequence();
    m_sequence.Play();
}

void UIElementTweener::OnDestroy()
{
    if (m_sequence)
    {
        m_sequence.Kill();
    }
}

} // namespace Helpers
