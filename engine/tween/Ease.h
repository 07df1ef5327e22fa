// Easing functions: progress in, eased progress out (0 -> 0, 1 -> 1; Back and Elastic overshoot).
#pragma once

#include "engine/core/Fields.h"

namespace Engine
{
enum class Ease
{
    Unset, // the library's default (Tweens::Defaults().defaultEase)
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    OutElastic,
    OutBounce
};
TOLLBROOK_ENUM(Ease, {"Unset", 0}, {"Linear", 1}, {"InSine", 2}, {"OutSine", 3}, {"InOutSine", 4},
               {"InQuad", 5}, {"OutQuad", 6}, {"InOutQuad", 7}, {"InCubic", 8}, {"OutCubic", 9},
               {"InOutCubic", 10}, {"InQuart", 11}, {"OutQuart", 12}, {"InOutQuart", 13}, {"InExpo", 14},
               {"OutExpo", 15}, {"InOutExpo", 16}, {"InBack", 17}, {"OutBack", 18}, {"InOutBack", 19},
               {"OutElastic", 20}, {"OutBounce", 21})

// t is clamped to [0, 1].
float EvaluateEase(Ease ease, float t);
} // namespace Engine
