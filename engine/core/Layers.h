// Named layers 0-31 from assets/config/layers.json ("layers": {"0": "Default", ...}).
#pragma once

#include "engine/core/Fields.h"

#include <initializer_list>
#include <string>

namespace Engine
{
class Layers
{
public:
    static constexpr int DEFAULT = 0;
    static constexpr int IGNORE_RAYCAST = 2;
    static constexpr int UI = 5;

    // -1 when no layer has that name.
    static int NameToLayer(const std::string& name);
    // "" for an unnamed layer.
    static const std::string& LayerToName(int layer);
    static LayerMask GetMask(std::initializer_list<const char*> names);
    // Every layer but Ignore Raycast: the mask queries use when none is given.
    static LayerMask DefaultQueryMask();
    // Reloads from the assets folder (tests that switch folders).
    static void Reload();
};
} // namespace Engine
