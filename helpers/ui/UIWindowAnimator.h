// Plays one animation of a UIWindowAnimationData on its own element, step by step, on unscaled
// time (windows keep animating while the game is paused). Windows restart it with animation 0 when
// they open and with their closing index when they close.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "helpers/ui/UIWindowAnimationData.h"

#include <vector>

namespace Helpers
{

// What an element does once its closing is over.
enum class FinalAction : int
{
    None = 0,
    DisableSelf = 1,
    DestroySelf = 2,
    Loop = 3
};
TOLLBROOK_ENUM(FinalAction, {"None", 0}, {"DisableSelf", 1}, {"DestroySelf", 2}, {"Loop", 3})

class UIWindowAnimator : public Engine::Behaviour
{
public:
    // The enable step: back to step 0 from the recorded initial placement; the first run records
    // that placement and the graphics to tint. Selects the auto-start animation (or none).
    void Restart();
    // Selects an animation (clamped into the data's list, with a warning) from step 0 and the
    // initial placement; `finalAction` runs when it ends. Windows pass None and act themselves.
    void Play(int animationIndex, FinalAction finalAction = FinalAction::None);
    // An animation is selected and has a step left.
    bool IsPlayingAnimation() const;
    // One frame step of `deltaTime` [s] (the frame step passes the unscaled frame time).
    void Step(float deltaTime);

    int AnimationIndex() const { return m_animationIndex; }
    int StepIndex() const { return m_stepIndex; }
    const UIWindowAnimationData* AnimationData() const { return m_animationData.Get(); }
    void SetAnimationData(std::shared_ptr<UIWindowAnimationData> data, std::string path = {})
    {
        m_animationData = Engine::AssetRef<UIWindowAnimationData>(std::move(data), std::move(path));
    }
    void SetAutoStart(bool autoStart, int index = 0)
    {
        m_autoStart = autoStart;
        m_autoStartAnimationIndex = index;
    }
    Engine::Vec2 InitialPosition() const { return m_initialPosition; }
    Engine::Vec3 InitialScale() const { return m_initialScale; }

    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_animationData", m_animationData);
        f("m_autoStart", m_autoStart);
        f("m_autoStartAnimationIndex", m_autoStartAnimationIndex);
        f("m_autoSetGraphics", m_autoSetGraphics);
        f("m_graphics", m_graphics);
        f("m_colorAlphaOnly", m_colorAlphaOnly);
        f("m_updatePosition", m_updatePosition);
        f("m_updateScale", m_updateScale);
    }

private:
    // The animation index to play: -1 stays -1; anything past the data is clamped to the list.
    int ClampedIndex(int index) const;
    void EndAnimation();
    void ApplyStartPose();
    // Graphics of `go` and its self-active descendants, in hierarchy order; objects with a
    // mask keep their own graphic untinted.
    void CollectGraphics(Engine::GameObject* go);

    Engine::AssetRef<UIWindowAnimationData> m_animationData;
    bool m_autoStart = true;
    int m_autoStartAnimationIndex = 0;
    bool m_autoSetGraphics = true;
    std::vector<Engine::Ref<Engine::Graphic>> m_graphics; // editor list when not collected
    bool m_colorAlphaOnly = true;
    bool m_updatePosition = true;
    bool m_updateScale = true;

    FinalAction m_finalAction = FinalAction::None;
    int m_animationIndex = -1; // -1 = none selected
    int m_stepIndex = 0;
    float m_timer = 0.0f; // [s, unscaled] spent in the current step
    Engine::Vec2 m_initialPosition{0.0f};
    Engine::Vec3 m_initialScale{1.0f};
    Engine::Vec2 m_currentStartPosition{0.0f};
    Engine::Vec3 m_currentStartScale{1.0f};
    bool m_initialized = false;
    std::vector<Engine::Color> m_originalColors; // per entry of m_graphics, at the first enable
    // A window restarted the animator during this activation; its own enable step then leaves
    // the window's selection alone (components enable in their order on the object).
    bool m_restartedThisActivation = false;
};

} // namespace Helpers
