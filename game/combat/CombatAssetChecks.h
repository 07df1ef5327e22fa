// `tollbrook assets check` for the fighting in the levels: every wave entry names an enemy template
// and only spawn points that exist; every enemy and unit template a level spawns has its UnitInput,
// CharacterStatus and death handler at the root; every formation has slot counts.
#pragma once

#include "engine/core/Template.h"

#include <string>
#include <vector>

namespace Game
{

// Problems of the spawners and formations in these level templates, built with their nested
// templates and overrides (nothing runs).
std::vector<std::string> CheckCombat(const std::vector<Engine::InspectedTemplate>& levels);

} // namespace Game
