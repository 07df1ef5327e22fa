// Window animations as data (assets/ui/animations/*.json): a list of animations, each a list of
// steps that move the element to an offset from where it started, scale it and tint it.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace Helpers
{

struct UIWindowAnimationStep
{
    float duration = 1.0f;          // [s, unscaled]; 0 jumps to the end values
    Engine::Vec2 endPosition{0.0f}; // offset from the element's initial anchored position [canvas units]
    Engine::Vec2 endScale{1.0f};    // x, y of the local scale; the depth scale goes to 0
    Engine::Gradient colorGradient; // over the step's progress 0..1

    void Fields(Engine::FieldVisitor& f)
    {
        f("duration", duration, Engine::FieldRanges::Seconds);
        f("endPosition", endPosition);
        f("endScale", endScale);
        f("colorGradient", colorGradient);
    }
};

struct UIWindowAnimation
{
    std::vector<UIWindowAnimationStep> m_steps{UIWindowAnimationStep{}};

    void Fields(Engine::FieldVisitor& f) { f("m_steps", m_steps); }
};

class UIWindowAnimationData
{
public:
    // The asset file of a window that opens (0) and closes (1) by fading and scaling.
    static std::shared_ptr<UIWindowAnimationData> LoadAsset(const std::string& path, std::string& error);
    // Every problem of the data as "<where>: <what>" (negative or non-finite step durations);
    // empty when it is sound.
    std::vector<std::string> Validate() const;

    // Sum of the step durations of that animation [s]; 0 for an index outside the list.
    // Negative durations count as 0, as they play.
    float GetDuration(int animIndex) const;
    int AnimationCount() const { return static_cast<int>(m_animations.size()); }
    const UIWindowAnimation* GetAnimation(int animIndex) const;

    void Fields(Engine::FieldVisitor& f) { f("m_animations", m_animations); }

    std::vector<UIWindowAnimation> m_animations{UIWindowAnimation{}};
};

// A step's duration as it plays: negative and non-finite values are taken as 0 so that a broken
// asset can never hold a window open forever.
float PlayableStepDuration(float duration);

} // namespace Helpers

namespace Helpers
{
// The `assets check` of a UI template or scene under ui/ (engine checks plus window closing
// indexes); one message per problem.
std::vector<std::string> CheckUITemplateFile(const std::string& path);
} // namespace Helpers
