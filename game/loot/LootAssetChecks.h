// `tollbrook assets check` for loot: every loot template has a Loot at a root of identity rotation
// and scale 1 (a stacked item follows its slot without the root's scale), and each loot pool of the
// game manager lends items of its own type.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Game
{

// Problems of the main scene's loot pools (`scene` is the scene file's JSON).
std::vector<std::string> CheckLootPools(const nlohmann::json& scene, const std::string& path);
// Problems of one loot template's root.
std::vector<std::string> CheckLootTemplateRoot(const nlohmann::json& root, const std::string& path);

} // namespace Game
