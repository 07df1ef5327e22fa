// Plays a fixed list of scale and move steps on its element through the tweening library,
// whenever the element is enabled (on unscaled time). A sequence that is still running when the
// element comes back carries on rather than starting over.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace Helpers
{

enum class UITweenStepType : int
{
    Delay = 0,
    Scale = 1,
    ScaleNonUniform = 2,
    MoveAnchorPos = 3
};
TOLLBROOK_ENUM(UITweenStepType, {"Delay", 0}, {"Scale", 1}, {"ScaleNonUniform", 2}, {"MoveAnchorPos", 3})

struct UITweenStep
{
    UITweenStepType type = UITweenStepType::Delay;
    float duration = 1.0f;         // [s, unscaled] at animation speed 1
    float endValue1D = 0.0f;       // Scale: the uniform scale
    Engine::Vec2 endValue2D{0.0f}; // ScaleNonUniform: x, y scale (depth 0); MoveAnchorPos: anchored position

    void Fields(Engine::FieldVisitor& f)
    {
        f("type", type);
        f("duration", duration);
        f("endValue1D", endValue1D);
        f("endValue2D", endValue2D);
    }
};

class UIElementTweener : public Engine::Behaviour
{
public:
    // Nothing while the sequence plays; otherwise back to the recorded placement and play.
    void PlayAnimation();
    bool IsPlaying() const { return m_sequence && m_sequence.IsPlaying(); }
    void SetSteps(std::vector<UITweenStep> steps) { m_steps = std::move(steps); }

    void OnCreate() override;
    void OnEnable() override;
    void OnDestroy() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_autoPlay", m_autoPlay);
        f("m_resetPosition", m_resetPosition);
        f("m_animationSpeed", m_animationSpeed);
        f("m_steps", m_steps);
    }

private:
    void BuildSequence();
    void ResetPlacement();

    bool m_autoPlay = true;
    bool m_resetPosition = true;
    float m_animationSpeed = 1.0f; // durations are divided by it
    std::vector<UITweenStep> m_steps;

    Engine::Sequence m_sequence;     // tests false once the library disposed of it (after completing)
    Engine::Vec3 m_startPos{0.0f};   // world position at creation
    Engine::Vec3 m_startScale{1.0f}; // local scale at creation
    Engine::Ref<Engine::RectTransform> m_transform;
    Engine::Ref<Engine::Graphic> m_graphic; // own image, else own text
    bool m_created = false;
};

} // namespace Helpers
