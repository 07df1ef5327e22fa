// RootComponentFields: follows the root's "template" chain, then overrides and added components.
#include "game/level/LevelTemplateInfo.h"

#include "engine/core/Assets.h"

namespace Game
{
namespace
{

// Counts nesting below the node the caller passes in, which is depth 0.
constexpr int MAX_DEPTH = 8; // the template builder refuses deeper nesting anyway

// Appends the matching field sets in base-to-instance order: it recurses into the nested template
// first, then adds this node's root overrides, then its own components. Swapping these steps would
// let a base value win over an override when the sets are applied in turn.
void Collect(const nlohmann::json& node, const std::string& type, int depth, std::vector<nlohmann::json>& out)
{
    // Nodes at depths 0 to 8 are read and one at depth 9 is dropped, which also ends a chain that
    // leads back to itself.
    if (!node.is_object() || depth > MAX_DEPTH)
    {
        return;
    }
    if (auto it = node.find("template"); it != node.end() && it->is_string())
    {
        nlohmann::json nested;
        std::string error;
        // A failed read leaves out the base's sets only; this node's own sets are still collected.
        if (Engine::Assets::ReadJson(it->get<std::string>(), nested, error))
        {
            Collect(nested, type, depth + 1, out);
        }
        if (auto ov = node.find("overrides"); ov != node.end() && ov->is_object())
        {
            if (auto root = ov->find(""); root != ov->end() && root->is_object())
            {
                if (auto fields = root->find(type); fields != root->end() && fields->is_object())
                {
                    out.push_back(*fields);
                }
            }
        }
    }
    if (auto list = node.find("components"); list != node.end() && list->is_array())
    {
        for (const nlohmann::json& c : *list)
        {
            if (c.is_object() && c.value("type", std::string()) == type)
            {
                out.push_back(c);
            }
        }
    }
}

} // namespace

std::vector<nlohmann::json> RootComponentFields(const nlohmann::json& node, const std::string& type)
{
    std::vector<nlohmann::json> out;
    Collect(node, type, 0, out);
    return out;
}

} // namespace Game
