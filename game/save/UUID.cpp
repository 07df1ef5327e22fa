// Registration of the id component under the name templates use.
#include "game/save/UUID.h"

#include "engine/core/Registry.h"

TOLLBROOK_REGISTER_COMPONENT(Game::UUID, "UUID");
