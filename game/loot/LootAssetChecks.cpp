/*
 * Checks loot assets as raw JSON and returns the problems as lines of text; an empty list means
 * none were found. There are two ways in. A validator registered for templates/loot/ joins the
 * general template checks with CheckLootTemplateRoot, while CheckLootPools walks a whole scene,
 * follows each game manager's pool references to the pool objects and compares the loot type in
 * the pool's template with the reference's position in the list. The functions share no state, but
 * the scene JSON must stay unchanged during a walk, since the search holds pointers into it.
 */
#include "game/loot/LootAssetChecks.h"

#include "engine/core/Assets.h"
#include "engine/core/Template.h"
#include "game/core/GameTypes.h"
#include "game/level/LevelTemplateInfo.h"

namespace Game
{
namespace
{

// Accepts two spellings: an array whose numbers are all 0, and an object with a four-number quat,
// w last. The comparison is exact, so 0.0001 fails, and any other shape counts as rotated.
bool IsIdentityRotation(const nlohmann::json& rotation)
{
    if (rotation.is_array())
    {
        for (const auto& v : rotation)
        {
            if (!v.is_number() || v.get<double>() != 0.0)
            {
                return false;
            }
        }
        return true;
    }
    if (rotation.is_object() && rotation.contains("quat") && rotation["quat"].is_array() &&
        rotation["quat"].size() == 4)
    {
        const auto& q = rotation["quat"];
        // q and -q describe the same rotation, so w may be 1 or -1: 0, 0, 0, -1 passes.
        return q[0] == 0 && q[1] == 0 && q[2] == 0 && (q[3] == 1 || q[3] == -1);
    }
    return false;
}

bool IsUnitScale(const nlohmann::json& scale)
{
    // A single number is refused even when it is 1; the scale has to be written as an array.
    if (!scale.is_array())
    {
        return false;
    }
    for (const auto& v : scale)
    {
        if (!v.is_number() || v.get<double>() != 1.0)
        {
            return false;
        }
    }
    return true;
}

// The loot type a template's root Loot names; -2 when the template or its Loot cannot be read.
int TemplateLootType(const std::string& templatePath)
{
    nlohmann::json root;
    std::string error;
    if (!Engine::Assets::ReadJson(templatePath, root, error))
    {
        return -2;
    }
    const std::vector<nlohmann::json> loots = RootComponentFields(root, "Loot");
    if (loots.empty())
    {
        return -2;
    }
    // A template that leaves the field out gets the default of Loot::m_lootType, which is Wood, so
    // the same default is needed here. If one changes, the other has to follow.
    const nlohmann::json type = loots.front().value("m_lootType", nlohmann::json("Wood"));
    // The field may hold a name or a number. Both end up as the number, and a value that matches
    // no type below Count falls through to -2.
    for (int t = 0; t < static_cast<int>(LootType::Count); ++t)
    {
        const char* name = Engine::EnumName(static_cast<LootType>(t));
        if ((type.is_string() && name && type.get<std::string>() == name) ||
            (type.is_number_integer() && type == t))
        {
            return t;
        }
    }
    return -2;
}

// The object at `path` ("Pools/PoolWood") below the scene's top objects.
const nlohmann::json* FindObject(const nlohmann::json& scene, const std::string& path)
{
    const nlohmann::json* list = scene.contains("objects") ? &scene["objects"] : nullptr;
    const nlohmann::json* found = nullptr;
    std::size_t start = 0;
    // The path may start at any top object's child (references are relative to the object that
    // holds them); search every subtree for the path's first name.
    std::vector<std::string> names;
    // Splits at the slashes: "Pools/PoolWood" gives Pools and PoolWood. The body runs at least
    // once, so names.front() below is valid.
    while (start <= path.size())
    {
        const std::size_t slash = path.find('/', start);
        names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    std::vector<const nlohmann::json*> stack;
    if (list && list->is_array())
    {
        for (const auto& o : *list)
        {
            stack.push_back(&o);
        }
    }
    // Depth first, taking the last object added, so later siblings are searched before earlier
    // ones. A node whose name fits but whose children do not lead to the end of the path does not
    // stop the search; its own children are still visited.
    while (!stack.empty() && !found)
    {
        const nlohmann::json* node = stack.back();
        stack.pop_back();
        if (!node->is_object())
        {
            continue;
        }
        if (node->value("name", std::string()) == names.front())
        {
            const nlohmann::json* at = node;
            // Follows the remaining names one level at a time; `at` turns null as soon as a level
            // has no such child. Among children of the same name the last one wins, as the inner
            // loop does not stop at a match.
            for (std::size_t k = 1; k < names.size() && at; ++k)
            {
                const nlohmann::json* next = nullptr;
                if (at->contains("children") && (*at)["children"].is_array())
                {
                    for (const auto& child : (*at)["children"])
                    {
                        if (child.is_object() && child.value("name", std::string()) == names[k])
                        {
                            next = &child;
                        }
                    }
                }
                at = next;
            }
            if (at)
            {
                found = at;
                break;
            }
        }
        if (node->contains("children") && (*node)["children"].is_array())
        {
            for (const auto& child : (*node)["children"])
            {
                stack.push_back(&child);
            }
        }
    }
    return found;
}

// An unreadable file yields just the read error, since there is no JSON to check. Otherwise the
// general template problems come first and the loot rules after them.
std::vector<std::string> ValidateLootTemplate(const std::string& path)
{
    nlohmann::json root;
    std::string error;
    if (!Engine::Assets::ReadJson(path, root, error))
    {
        return {error};
    }
    std::vector<std::string> problems = Engine::TemplateBuilder::Validate(root, path);
    for (std::string& p : CheckLootTemplateRoot(root, path))
    {
        problems.push_back(std::move(p));
    }
    return problems;
}

// Initialising this constant runs the lambda, and that is what registers the validator; its value
// carries no information.
const bool s_registered = []
{
    Engine::Assets::RegisterValidator("templates/loot/", ValidateLootTemplate);
    return true;
}();

} // namespace

// A root without a Loot is one problem and ends the check, unless it carries a LootCollectedText:
// such a root passes without the rotation and scale rules. A missing rotation or scale key passes
// too; a value is reported only when it is written and differs.
std::vector<std::string> CheckLootTemplateRoot(const nlohmann::json& root, const std::string& path)
{
    std::vector<std::string> problems;
    if (RootComponentFields(root, "Loot").empty())
    {
        if (RootComponentFields(root, "LootCollectedText").empty())
        {
            problems.push_back(path + ": $: a loot template's root has no Loot");
        }
        return problems;
    }
    if (root.contains("rotation") && !IsIdentityRotation(root["rotation"]))
    {
        problems.push_back(
            path + ": $.rotation: a loot item's root keeps identity rotation (put the look on a child)");
    }
    if (root.contains("scale") && !IsUnitScale(root["scale"]))
    {
        problems.push_back(path +
                           ": $.scale: a loot item's root keeps scale 1 (put the visible size on a child)");
    }
    return problems;
}

// The position in m_objPoolsLoot is the loot type's number, so entry 2 must name a pool whose
// template has type 2; a template of type 3 there is reported. The walk covers children as well,
// so a GameManager is found at any depth.
std::vector<std::string> CheckLootPools(const nlohmann::json& scene, const std::string& path)
{
    std::vector<std::string> problems;
    // value() returns a copy, which the const reference keeps alive until the function ends. The
    // node pointers on the stack point into that copy, while FindObject searches the scene itself.
    const nlohmann::json& objects =
        scene.is_object() ? scene.value("objects", nlohmann::json::array()) : nlohmann::json::array();
    std::vector<const nlohmann::json*> stack;
    for (const auto& o : objects)
    {
        stack.push_back(&o);
    }
    while (!stack.empty())
    {
        const nlohmann::json* node = stack.back();
        stack.pop_back();
        if (!node->is_object())
        {
            continue;
        }
        for (const nlohmann::json& gm : RootComponentFields(*node, "GameManager"))
        {
            const nlohmann::json pools = gm.value("m_objPoolsLoot", nlohmann::json::array());
            // Entries past the last loot type are ignored, and an entry that is not a string
            // counts as unset.
            for (std::size_t t = 0; t < pools.size() && t < static_cast<std::size_t>(LootType::Count); ++t)
            {
                if (!pools[t].is_string())
                {
                    continue;
                }
                const std::string at = "m_objPoolsLoot[" + std::to_string(t) + "]";
                const nlohmann::json* poolObject = FindObject(scene, pools[t].get<std::string>());
                const std::vector<nlohmann::json> pool = poolObject
                                                             ? RootComponentFields(*poolObject, "ObjectPool")
                                                             : std::vector<nlohmann::json>{};
                if (pool.empty() || !pool.front().contains("m_template") ||
                    !pool.front()["m_template"].is_string())
                {
                    problems.push_back(path + ": " + at + ": \"" + pools[t].get<std::string>() +
                                       "\" is not an object pool with a template");
                    continue;
                }
                const std::string templatePath = pool.front()["m_template"].get<std::string>();
                const int type = TemplateLootType(templatePath);
                // A template that cannot be read gives -2, which equals no index, so it is
                // reported here as well.
                if (type != static_cast<int>(t))
                {
                    const char* wanted = Engine::EnumName(static_cast<LootType>(t));
                    problems.push_back(path + ": " + at + ": the pool's template " + templatePath +
                                       " does not lend " + (wanted ? wanted : "?") + " loot");
                }
            }
        }
        if (node->contains("children") && (*node)["children"].is_array())
        {
            for (const auto& child : (*node)["children"])
            {
                stack.push_back(&child);
            }
        }
    }
    return problems;
}

} // namespace Game
