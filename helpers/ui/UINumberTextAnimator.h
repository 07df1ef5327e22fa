// A number that glides to a target value over a duration and renders itself as text; every
// counter on screen uses one. A plain object: its owner calls Update once per frame.
#pragma once

#include "helpers/core/Timer.h"

#include <string>

namespace Helpers
{

class UINumberTextAnimator
{
public:
    // At most this much time [s, unscaled] is taken from one frame, so a long frame (a load, a
    // return from the background) does not skip the glide.
    static constexpr float MAX_STEP_TIME = 0.016666668f;

    UINumberTextAnimator(double initialValue = 0.0, bool isInteger = true, float duration = 0.5f,
                         float epsilon = 0.01f);
    // Stops any glide: target, current and start all become `initialValue`.
    void Reset(double initialValue, bool isInteger, float duration, float epsilon);

    double TargetValue() const { return m_targetValue; }
    // Starts a glide from the value shown now; a target within the smallest positive float of
    // the current one is ignored.
    void SetTargetValue(double value);
    // Advances by the unscaled frame time (at most MAX_STEP_TIME) and renders the text.
    void Update();
    // The same with an explicit frame time [s].
    void Update(float deltaTime);

    double CurrentValue() const { return m_currentValue; }
    const std::string& Text() const { return m_text; }
    bool IsInteger() const { return m_isInteger; }
    float Duration() const { return m_duration; }
    bool IsDone() const;
    float Progress() const { return m_timer.Progress(); }

private:
    void Render();

    std::string m_text;
    double m_targetValue = 0.0;
    double m_currentValue = 0.0;
    bool m_isInteger = true;
    float m_duration = 0.5f; // [s, unscaled] of one glide
    float m_epsilon = 0.01f; // closer than this to the target counts as there
    double m_startValue = 0.0;
    Timer m_timer;
};

// A number as plain text: integers without a fraction, others in the shortest form that reads
// back the same ("2.5", "1234", "-3").
std::string FormatPlainNumber(double value);

} // namespace Helpers
