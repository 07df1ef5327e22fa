/*
 * Registers NavMeshSource with the component registry under its own class name.
 */
#include "engine/navigation/NavMeshSource.h"

#include "engine/core/Registry.h"

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(NavMeshSource, "NavMeshSource");
} // namespace Engine
