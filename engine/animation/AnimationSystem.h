// Steps every enabled Animator of the world once a frame (phase 6, after routines and before
// OnLateUpdate, so followers read this frame's poses). Animators add themselves when enabled.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/World.h"

#include <vector>

namespace Engine
{
class Animator;

class AnimationSystem final : public WorldSystem
{
public:
    void Add(Animator* animator);
    void OnAnimate(float deltaTime) override;
    void OnComponentDestroyed(Component* component) override;
    // Animators known to the system (enabled or not) that still exist.
    size_t AnimatorCount() const;

private:
    std::vector<Ref<Animator>> m_animators; // in the order they were first enabled
    bool m_compact = false;                 // some entry was destroyed
};
} // namespace Engine
