#include "engine/core/Layers.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"

#include <array>

namespace Engine
{
namespace
{
std::array<std::string, 32> s_names;
bool s_loaded = false;

void EnsureLoaded()
{
    if (s_loaded) return;
    s_loaded = true;
    s_names = {};
    s_names[0] = "Default";
    s_names[2] = "Ignore Raycast";
    s_names[5] = "UI";
    nlohmann::json j;
    std::string error;
    if (!Assets::ReadJson("config/layers.json", j, error))
    {
        Log::Warning("Layers: {0}; using the built-in layers only", error);
        return;
    }
    if (!j.contains("layers") || !j["layers"].is_object()) return;
    for (auto& [key, value] : j["layers"].items())
    {
        int index = -1;
        try
        {
            index = std::stoi(key);
        }
        catch (...)
        {
        }
        if (index < 0 || index > 31 || !value.is_string())
        {
            Log::Error("config/layers.json: layers.{0}: expected a layer index 0-31 with a name", key);
            continue;
        }
        s_names[static_cast<size_t>(index)] = value.get<std::string>();
    }
}
} // namespace

int Layers::NameToLayer(const std::string& name)
{
    EnsureLoaded();
    for (int i = 0; i < 32; ++i)
        if (!name.empty() && s_names[static_cast<size_t>(i)] == name) return i;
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
