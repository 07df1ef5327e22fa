// Field names for enums the UI shares with the text module (alignment of text and of children
// in layout groups).
#pragma once

#include "engine/core/Fields.h"
#include "engine/text/Font.h"

namespace Engine
{
TOLLBROOK_ENUM(TextAlign, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
               {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
               {"LowerRight", 8})
} // namespace Engine
