/*
 * Walks the object tree of each level template and gathers readable problem strings about its
 * construction sites; an empty result means that none was found. One map of ids spans all the
 * levels, so an id shared by two levels is caught like one used twice in the same level. Each
 * site's level count is then compared with its child count, and its requirement lists go through
 * one helper that appends to the same result.
 */
#include "game/production/ConstructionAssetChecks.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/production/ConstructionTrigger.h"
#include "game/save/UUID.h"

#include <map>

namespace Game
{
namespace
{

void CheckRequirements(const std::vector<LootRequirement>& list, const std::string& where,
                       std::vector<std::string>& problems)
{
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].count <= 0)
        {
            problems.push_back(where + "[" + std::to_string(i) + "].count: " + std::to_string(list[i].count) +
                               " is not above 0");
        }
    }
}

} // namespace

std::vector<std::string> CheckConstructionSites(const std::vector<Engine::InspectedTemplate>& levels)
{
    std::vector<std::string> problems;
    std::map<std::string, std::string> firstPlace; // id -> where it was first seen
    for (const Engine::InspectedTemplate& level : levels)
    {
        const std::string& levelPath = level.Path();
        Engine::GameObject* root = level.Root();
        if (!root)
        {
            continue; // the level check reports it
        }
        root->ForEachInHierarchy(
            [&](Engine::GameObject* go)
            {
                ConstructionTrigger* site = go->GetComponent<ConstructionTrigger>();
                if (!site)
                {
                    return;
                }
                const std::string where = levelPath + ": " + go->transform()->PathFrom(root->transform());
                const UUID* uuid = go->GetComponent<UUID>();
                const std::string id = uuid ? uuid->ID() : std::string();
                // A missing UUID component and an empty id count the same. An empty id is a
                // problem only where the site saves, but a set id must be unique even with
                // m_saveState off.
                if (site->m_saveState && id.empty())
                {
                    problems.push_back(where + ": the site has no id (set UUID.m_UUID by override)");
                }
                else if (!id.empty())
                {
                    // emplace leaves an existing entry alone, so a third use of an id is again
                    // reported against the first place, not the second.
                    const auto [it, added] = firstPlace.emplace(id, where);
                    if (!added)
                    {
                        problems.push_back(where + ": the id '" + id + "' is already used by " + it->second);
                    }
                }
                // The first child is the start object and the others are stages: 4 children give 3
                // stages and need 4 levels. A site without children gives -1.
                const int stages = go->transform()->childCount() - 1;
                if (stages < 0)
                {
                    problems.push_back(where + ": the site has no children (start object and stages)");
                }
                if (!site->m_levels.empty() && static_cast<int>(site->m_levels.size()) != stages + 1)
                {
                    problems.push_back(where + ": m_levels: " + std::to_string(site->m_levels.size()) +
                                       " levels for " + std::to_string(stages) + " stage objects (needs " +
                                       std::to_string(stages + 1) + ")");
                }
                // The last level's list is checked too, since a bad count there also makes
                // Validate turn the site off at run time.
                for (std::size_t l = 0; l < site->m_levels.size(); ++l)
                {
                    CheckRequirements(site->m_levels[l].lootRequirements,
                                      where + ": m_levels[" + std::to_string(l) + "].lootRequirements",
                                      problems);
                }
                CheckRequirements(site->m_lootRequirements, where + ": m_lootRequirements", problems);
            });
    }
    return problems;
}

} // namespace Game
