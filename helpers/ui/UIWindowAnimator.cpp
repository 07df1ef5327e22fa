// UIWindowAnimator: restart, selection and the per-frame step over unscaled time.
#include "helpers/ui/UIWindowAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/RectMask.h"

#include <algorithm>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIWindowAnimator, "UIWindowAnimator");

void UIWindowAnimator::Restart()
{
    // Tells OnEnable that this activation has had its restart; OnDisable clears it.
    m_restartedThisActivation = true;
    m_stepIndex = 0;
    m_timer = 0.0f;
    m_finalAction = FinalAction::None;
    auto* rect = dynamic_cast<Engine::RectTransform*>(transform());
    // Recorded once only: on later restarts the element may stand where an earlier animation left
    // it, and recording that would make the placement and tints drift.
    if (!m_initialized)
    {
        m_initialPosition = rect ? rect->anchoredPosition() : Engine::Vec2(transform()->localPosition());
        m_initialScale = transform()->localScale();
        if (m_autoSetGraphics)
        {
            m_graphics.clear();
            CollectGraphics(gameObject());
        }
        m_originalColors.clear();
        for (const auto& ref : m_graphics)
        {
            const Engine::Graphic* g = ref.Get();
            // An empty reference still gets an entry, so the colours stay in step with m_graphics
            // by index.
            m_originalColors.push_back(g ? g->color() : Engine::Color::White());
        }
        m_initialized = true;
    }
    m_currentStartPosition = m_initialPosition;
    m_currentStartScale = m_initialScale;
    m_animationIndex = m_autoStart ? ClampedIndex(m_autoStartAnimationIndex) : -1;
    ApplyStartPose();
}

void UIWindowAnimator::ApplyStartPose()
{
    // The pose at the start of the selected animation, now: an element made or closed during a
    // frame is drawn at the end of it, before its next frame step would place it.
    if (IsPlayingAnimation())
    {
        // A first step of zero duration is completed inside this call. If it is also the last one,
        // EndAnimation and its final action run before Restart or Play returns.
        Step(0.0f);
    }
}

void UIWindowAnimator::CollectGraphics(Engine::GameObject* go)
{
    // Active by their own flags below this object: the restart may run inside this object's
    // enable step, before the engine has marked the children active in the hierarchy.
    if (!go->GetComponent<Engine::RectMask>())
    {
        for (Engine::Graphic* g : go->GetComponents<Engine::Graphic>())
        {
            m_graphics.emplace_back(g);
        }
    }
    for (Engine::Transform* child : go->transform()->Children())
    {
        if (child->gameObject()->activeSelf())
        {
            CollectGraphics(child->gameObject());
        }
    }
}

int UIWindowAnimator::ClampedIndex(int index) const
{
    // Negative means no animation, and so does an empty list below. With 2 animations, index 3
    // plays index 1.
    if (index < 0)
    {
        return -1;
    }
    const UIWindowAnimationData* data = m_animationData.Get();
    const int count = data ? data->AnimationCount() : 0;
    if (count == 0)
    {
        return -1;
    }
    if (index >= count)
    {
        Engine::Log::Warning(
            "UIWindowAnimator on '{0}': animation index {1} is past the {2} animations of '{3}'; "
            "playing the last one",
            name(), index, count, m_animationData.Path());
        return count - 1;
    }
    return index;
}

void UIWindowAnimator::Play(int animationIndex, FinalAction finalAction)
{
    // Play may come before the first enable. Restart then records the placement, with auto-start
    // held off so that the auto-start animation does not pose the element first.
    if (!m_initialized)
    {
        const bool autoStart = m_autoStart;
        m_autoStart = false;
        Restart();
        m_autoStart = autoStart;
    }
    m_stepIndex = 0;
    m_timer = 0.0f;
    m_currentStartPosition = m_initialPosition;
    m_currentStartScale = m_initialScale;
    // Stored before the start pose is applied, since that call can already end the animation.
    m_finalAction = finalAction;
    m_animationIndex = ClampedIndex(animationIndex);
    ApplyStartPose();
}

// Covers missing data, no selection and an animation without steps; Step relies on this check
// before it indexes the lists.
bool UIWindowAnimator::IsPlayingAnimation() const
{
    const UIWindowAnimationData* data = m_animationData.Get();
    const UIWindowAnimation* animation = data ? data->GetAnimation(m_animationIndex) : nullptr;
    return animation && m_stepIndex < static_cast<int>(animation->m_steps.size());
}

void UIWindowAnimator::OnEnable()
{
    if (!m_restartedThisActivation)
    {
        Restart();
    }
}

void UIWindowAnimator::OnDisable()
{
    // The next activation then restarts from the initial placement unless a window does so first.
    m_restartedThisActivation = false;
}

// The start's own step places the element without spending time: the frame step that follows
// in the same frame advances it.
void UIWindowAnimator::OnStart()
{
    Step(0.0f);
}

void UIWindowAnimator::OnUpdate()
{
    Step(Engine::Time::UnscaledDeltaTime());
}

void UIWindowAnimator::Step(float deltaTime)
{
    if (!IsPlayingAnimation())
    {
        return;
    }
    const UIWindowAnimationStep& step =
        m_animationData->m_animations[static_cast<std::size_t>(m_animationIndex)]
            .m_steps[static_cast<std::size_t>(m_stepIndex)];
    m_timer += deltaTime;
    const float duration = PlayableStepDuration(step.duration);
    // With 0.2 s spent in a 0.5 s step, t is 0.4; a long frame is held at 1. Zero duration skips
    // the division and goes straight to the end values.
    const float t = duration > 0.0f ? std::clamp(m_timer / duration, 0.0f, 1.0f) : 1.0f;

    // Offsets count from the initial position, not from the previous step: steps of 10 and then 0
    // move out and back. The end scale is absolute and does not multiply the initial one.
    const Engine::Vec2 endPosition = m_initialPosition + step.endPosition;
    const Engine::Vec3 endScale(step.endScale.x, step.endScale.y, 0.0f);
    if (m_updatePosition)
    {
        const Engine::Vec2 p = m_currentStartPosition + (endPosition - m_currentStartPosition) * t;
        if (auto* rect = dynamic_cast<Engine::RectTransform*>(transform()))
        {
            rect->SetAnchoredPosition(p);
        }
        else
        {
            transform()->SetLocalPosition({p.x, p.y, transform()->localPosition().z});
        }
    }
    if (m_updateScale)
    {
        transform()->SetLocalScale(m_currentStartScale + (endScale - m_currentStartScale) * t);
    }
    const Engine::Color tint = step.colorGradient.Evaluate(t);
    for (std::size_t i = 0; i < m_graphics.size() && i < m_originalColors.size(); ++i)
    {
        Engine::Graphic* g = m_graphics[i].Get();
        if (!g)
        {
            continue;
        }
        const Engine::Color& original = m_originalColors[i];
        if (m_colorAlphaOnly)
        {
            // Starts from the present colour, so red, green and blue set by other code survive.
            // Alpha comes from the recorded original: 0.5 tinted by 0.5 gives 0.25 however often
            // this runs.
            Engine::Color c = g->color();
            c.a = tint.a * original.a;
            g->SetColor(c);
        }
        else
        {
            g->SetColor({original.r * tint.r, original.g * tint.g, original.b * tint.b, original.a * tint.a});
        }
    }

    if (t >= 1.0f)
    {
        // Time beyond the step's end is dropped, and one call completes at most the current step.
        // A 0.1 s frame on a 0.04 s step does not shorten the next, so playback can outlast
        // GetDuration.
        m_timer = 0.0f;
        // The next step blends from the exact end values, whether or not position and scale are
        // being applied.
        m_currentStartPosition = endPosition;
        m_currentStartScale = endScale;
        ++m_stepIndex;
        if (!IsPlayingAnimation())
        {
            EndAnimation();
        }
    }
}

void UIWindowAnimator::EndAnimation()
{
    // Kept because the selection is cleared before the action runs; Loop needs the index to start
    // the same animation again.
    const int finished = m_animationIndex;
    m_animationIndex = -1;
    switch (m_finalAction)
    {
    case FinalAction::DisableSelf:
        gameObject()->SetActive(false);
        break;
    case FinalAction::DestroySelf:
        Engine::Object::Destroy(gameObject());
        break;
    case FinalAction::Loop:
        Play(finished, FinalAction::Loop);
        break;
    case FinalAction::None:
        break;
    }
}

} // namespace Helpers
