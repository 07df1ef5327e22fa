// How long a UI element made by the UI manager lives.
#pragma once

#include "engine/core/Fields.h"

namespace Helpers
{

enum class UILifeTime : int
{
    Permanent = 0,
    CurrentScene = 1, // destroyed when the engine's active scene changes
};
TOLLBROOK_ENUM(UILifeTime, {"Permanent", 0}, {"CurrentScene", 1})

} // namespace Helpers
