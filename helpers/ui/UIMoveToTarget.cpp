// UIMoveToTarget: the flight's start, its per-frame position and scale, and its end.
#include "helpers/ui/UIMoveToTarget.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "helpers/ui/UIManager.h"

#include <algorithm>

namespace Helpers
{

// Flies an element from a fixed start point to a target that may itself move. Create sets the
// start and sets the timer to zero; before that, Step returns at once. OnUpdate feeds Step, which
// first tests for arrival and otherwise computes position and scale afresh from the elapsed time,
// so no error builds up between frames.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIMoveToTarget, "UIMoveToTarget");

// With these default curves the flyer moves straight at an even pace, with no swing and no change
// of scale.
UIMoveToTarget::UIMoveToTarget()
    : m_curveHorizontal(Engine::AnimationCurve::Constant(0.0f, 1.0f, 0.0f)),
      m_curveInterpolate(Engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f)),
      m_curveImageScale(Engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f))
{
}

void UIMoveToTarget::Create(Engine::Transform* target)
{
    m_target = target;
    const Engine::Vec3 offset(Engine::Random::Range(-m_spawnDeviation.x, m_spawnDeviation.x),
                              Engine::Random::Range(-m_spawnDeviation.y, m_spawnDeviation.y), 0.0f);
    m_startPosition = transform()->position() + offset;
    transform()->SetPosition(m_startPosition);
    // Applied here as well as in Step, so the flyer has its starting size before the first step.
    transform()->SetLocalScale(Engine::Vec3(m_curveImageScale.Evaluate(0.0f) * m_imgScaleMultiplier));
    m_timer = 0.0f;
    if (m_randomSign)
    {
        m_sign = Engine::Random::Value() < 0.5f ? -1.0f : 1.0f;
    }
}

bool UIMoveToTarget::HasReachedTarget() const
{
    const Engine::Transform* target = m_target.Get();
    if (!target)
    {
        // A lost target counts as arrival, so that the flyer is removed instead of hanging in
        // place.
        return true;
    }
    if (m_timer >= m_duration)
    {
        return true;
    }
    const Engine::Vec3 d = target->position() - transform()->position();
    // Compares squared lengths, so the limit of 0.0001 means a distance of 0.01.
    return glm::dot(d, d) < 0.0001f;
}

void UIMoveToTarget::OnUpdate()
{
    Step(Engine::Time::UnscaledDeltaTime());
}

void UIMoveToTarget::Step(float deltaTime)
{
    if (!Started() || m_removed)
    {
        return;
    }
    // Tests the state left by the previous step: the step that brings the time to its end still
    // places the flyer, and the next one removes it.
    if (m_destroyIfReachedTarget && HasReachedTarget())
    {
        if (UIManager* manager = UIManager::InstanceBase())
        {
            manager->RemoveUIElement(this);
        }
        else
        {
            // Keeps another Step from asking for destruction again.
            m_removed = true;
            Engine::Object::Destroy(gameObject());
        }
        return;
    }
    const Engine::Transform* target = m_target.Get();
    if (!target)
    {
        return; // kept after arrival (m_destroyIfReachedTarget off): nothing to fly to
    }
    m_timer += deltaTime;
    // A duration of zero or less goes straight to the end instead of dividing by it. With 0.25 s
    // of 0.5 s elapsed, t is 0.5.
    const float t = m_duration > 0.0f ? std::clamp(m_timer / m_duration, 0.0f, 1.0f) : 1.0f;
    const float p = std::clamp(m_curveInterpolate.Evaluate(t), 0.0f, 1.0f);
    // The target's position is read on every step, so the line swings round with a moving target.
    Engine::Vec3 position = m_startPosition + (target->position() - m_startPosition) * p;
    position.x += m_curveHorizontal.Evaluate(t) * m_curveHorizontalScale * m_sign;
    transform()->SetPosition(position);
    transform()->SetLocalScale(Engine::Vec3(m_curveImageScale.Evaluate(t) * m_imgScaleMultiplier));
}

} // namespace Helpers
