// What a level file states about one component of its root, without building the level: the field
// sets in the order a build applies them. A level may be an instance of a base level template, so
// the base's entry comes first, then the instance's overrides of its root and the components the
// instance adds.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Game
{

// Empty when the root has no component of that type (or a nested file cannot be read).
std::vector<nlohmann::json> RootComponentFields(const nlohmann::json& node, const std::string& type);

} // namespace Game
