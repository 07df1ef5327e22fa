// `tollbrook assets check` for the construction sites of the levels: every site placed in any
// level has an id of its own (the save keys its progress by it), a site with levels has one more
// level than stage objects, and every requirement asks for more than 0.
#pragma once

#include "engine/core/Template.h"

#include <string>
#include <vector>

namespace Game
{

// Problems of the sites in these level templates, built with their nested templates and
// overrides (nothing runs).
std::vector<std::string> CheckConstructionSites(const std::vector<Engine::InspectedTemplate>& levels);

} // namespace Game
