// UINumberTextAnimator: the glide, the rounding (halves to the even neighbour) and the text.
#include "helpers/ui/UINumberTextAnimator.h"

#include "engine/core/Time.h"

#include <fmt/format.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Helpers
{

// Glides a number linearly from a start to a target value and keeps its text up to date.
// SetTargetValue starts the timer, and each Update computes the value from start, target and timer
// progress, not from the last shown value, so integer rounding does not add up over a glide. Reset
// renders too, so the text is valid before the first Update.
std::string FormatPlainNumber(double value)
{
    if (value == 0.0)
    {
        value = 0.0; // no "-0"
    }
    return fmt::format("{}", value);
}

UINumberTextAnimator::UINumberTextAnimator(double initialValue, bool isInteger, float duration, float epsilon)
{
    Reset(initialValue, isInteger, duration, epsilon);
}

void UINumberTextAnimator::Reset(double initialValue, bool isInteger, float duration, float epsilon)
{
    m_timer.Start(0.0f);
    m_targetValue = initialValue;
    m_currentValue = initialValue;
    m_startValue = initialValue;
    m_isInteger = isInteger;
    m_duration = duration;
    m_epsilon = epsilon;
    Render();
}

void UINumberTextAnimator::SetTargetValue(double value)
{
    // Setting the same target again, even every frame, does not restart a running glide.
    if (std::fabs(value - m_targetValue) < static_cast<double>(FLT_TRUE_MIN))
    {
        return;
    }
    // A glide from 0 to 100 that is retargeted to 10 when it shows 40 goes on from 40, over a full
    // duration.
    m_startValue = m_currentValue;
    m_targetValue = value;
    m_timer.Start(m_duration);
}

bool UINumberTextAnimator::IsDone() const
{
    return std::fabs(m_currentValue - m_targetValue) < static_cast<double>(m_epsilon);
}

void UINumberTextAnimator::Update()
{
    Update(Engine::Time::UnscaledDeltaTime());
}

void UINumberTextAnimator::Update(float deltaTime)
{
    m_timer.UpdateCustom(std::min(deltaTime, MAX_STEP_TIME));
    m_currentValue = m_startValue + (m_targetValue - m_startValue) * static_cast<double>(m_timer.Progress());
    if (IsDone())
    {
        // Start and value both snap to the target, so further updates stay there whatever the
        // timer says.
        m_currentValue = m_targetValue;
        m_startValue = m_targetValue;
    }
    if (m_isInteger)
    {
        // Rounds after the IsDone test, so that test sees the exact value: 9.6 on the way to 10
        // shows 10 while the glide goes on.
        m_currentValue = std::nearbyint(m_currentValue); // the default rounding: halves to even
    }
    Render();
}

void UINumberTextAnimator::Render()
{
    m_text = FormatPlainNumber(m_currentValue);
}

} // namespace Helpers
