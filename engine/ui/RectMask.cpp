/*
 * Registers the RectMask component type under the name "RectMask".
 */
#include "engine/ui/RectMask.h"

#include "engine/core/Registry.h"

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(RectMask, "RectMask");
} // namespace Engine
