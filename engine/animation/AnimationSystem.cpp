/*
 * Steps the registered animators in list order, giving each one scaled or real time by its update
 * mode. Destroying an animator only sets a flag; the next OnAnimate drops the dead entries before
 * its walk. Nothing is erased while the index walk runs.
 */
#include "engine/animation/AnimationSystem.h"

#include "engine/animation/Animator.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine
{
void AnimationSystem::Add(Animator* animator)
{
    m_animators.emplace_back(animator);
}

void AnimationSystem::OnAnimate(float deltaTime)
{
    if (m_compact)
    {
        m_animators.erase(
            std::remove_if(m_animators.begin(), m_animators.end(), [](const Ref<Animator>& a) { return !a; }),
            m_animators.end());
        m_compact = false;
    }
    // Index walk: an event handler may enable a new animator, which appends to the list.
    for (size_t i = 0; i < m_animators.size(); ++i)
    {
        // Fetched afresh on each pass, because events of an earlier animator may have destroyed
        // this one or made the vector reallocate.
        Animator* a = m_animators[i].Get();
        if (!a || !a->isActiveAndEnabled()) continue;
        a->Update(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDeltaTime()
                                                                      : deltaTime);
    }
}

void AnimationSystem::OnComponentDestroyed(Component* component)
{
    if (dynamic_cast<Animator*>(component)) m_compact = true;
}

size_t AnimationSystem::AnimatorCount() const
{
    return static_cast<size_t>(std::count_if(m_animators.begin(), m_animators.end(),
                                             [](const Ref<Animator>& a) { return bool(a); }));
}
} // namespace Engine
