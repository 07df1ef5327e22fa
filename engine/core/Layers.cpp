#include "engine/core/Layers.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <array>
#include <map>

namespace Engine
{
namespace
{
std::array<std::string, 32> s_names;
bool s_loaded = false;
// Without a layer list, a name the assets use gets the next free slot, so every tree still
// builds and names mean the same thing everywhere; only the physics' ignore list is lost.
bool s_slotsAsNamed = false;

void EnsureLoaded()
{
    if (s_loaded) return;
    s_loaded = true;
    s_slotsAsNamed = false;
    s_names = {};
    s_names[0] = "Default";
    s_names[2] = "Ignore Raycast";
    s_names[5] = "UI";
    nlohmann::json j;
    std::string error;
    if (!Assets::ReadJson("config/layers.json", j, error))
    {
        Log::Error("Layers: {0}; layers take free slots as the assets name them, and every layer "
                   "collides with every other",
                   error);
        s_slotsAsNamed = true;
        return;
    }
    // config/layers.json also holds the physics' "ignoreCollisions" (LayerCollisionMatrix.cpp).
    std::map<std::string, std::string> names;
    const auto fields = [&](JsonFieldReader& f)
    {
        if (f.BeginField("ignoreCollisions")) f.EndField();
        f("layers", names);
        for (const auto& [key, name] : names)
        {
            const bool isIndex =
                !key.empty() && key.size() <= 2 &&
                std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!isIndex || std::stoi(key) > 31) f.FailAt("layers." + key, "expected a layer index 0-31");
        }
    };
    if (!ReadJsonFields(j, "config/layers.json", "the layer list", fields, error))
        for (const std::string& line : Assets::SplitLines(error))
            Log::Error("{0}", line);
    // Every good entry counts; a bad one is named above and skipped.
    for (const auto& [key, name] : names)
    {
        const bool isIndex = !key.empty() && key.size() <= 2 &&
                             std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (isIndex && std::stoi(key) <= 31 && !name.empty())
            s_names[static_cast<size_t>(std::stoi(key))] = name;
    }
}
} // namespace

int Layers::NameToLayer(const std::string& name)
{
    EnsureLoaded();
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && s_names[static_cast<size_t>(i)] == name) return i;
    if (!s_slotsAsNamed || name.empty()) return -1;
    for (int i = 8; i < 32; ++i) // past the engine's own, as a layer list would have them
        if (s_names[static_cast<size_t>(i)].empty())
        {
            s_names[static_cast<size_t>(i)] = name;
            return i;
        }
    return -1;
}

const std::string& Layers::LayerToName(int layer)
{
    EnsureLoaded();
    static const std::string none;
    if (layer < 0 || layer > 31) return none;
    return s_names[static_cast<size_t>(layer)];
}

LayerMask Layers::GetMask(std::initializer_list<const char*> names)
{
    uint32_t mask = 0;
    for (const char* n : names)
    {
        const int l = NameToLayer(n);
        if (l >= 0) mask |= 1u << l;
    }
    return LayerMask(mask);
}

LayerMask Layers::DefaultQueryMask()
{
    return LayerMask(~(1u << IGNORE_RAYCAST));
}

void Layers::Reload()
{
    s_loaded = false;
    EnsureLoaded();
}
} // namespace Engine
