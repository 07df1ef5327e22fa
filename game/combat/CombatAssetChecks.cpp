/*
 * Gathers problems as text in two passes over each level. The first walks the raw JSON recursively
 * and finds wave entries with an empty template or spawn point. The second walks the built object
 * tree and checks formations, unit spawners and the templates that spawners refer to. Both append
 * to one list, and a set of template paths shared by all levels keeps a fighter from being
 * inspected twice. An empty result means that no problem was found.
 */
#include "game/combat/CombatAssetChecks.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/DeathHandlers.h"
#include "game/combat/EnemySpawner.h"
#include "game/combat/UnitGrid.h"
#include "game/combat/UnitInput.h"

#include <set>

namespace Game
{
namespace
{

// The object's path under the level root, "$" for the root itself.
std::string ObjectPath(const Engine::GameObject* go, const Engine::GameObject* root)
{
    const std::string path = go->transform()->PathFrom(root->transform());
    return path.empty() ? "$" : path;
}

// What a fighting character's root needs, by template path.
void CheckFighter(const std::string& templatePath, const std::string& where, std::set<std::string>& checked,
                  std::vector<std::string>& problems)
{
    // The insert fails for a path seen before, so a template used by many spawners is reported
    // once, under the first place that named it.
    if (!checked.insert(templatePath).second)
    {
        return;
    }
    const Engine::InspectedTemplate fighter(templatePath);
    const Engine::GameObject* root = fighter.Root();
    if (!root)
    {
        return; // the template checks report it
    }
    auto missing = [&](const char* what)
    { problems.push_back(where + ": " + templatePath + " has no " + what); };
    if (!root->GetComponent<UnitInput>())
    {
        missing("UnitInput at its root");
    }
    if (!root->GetComponent<CharacterStatus>())
    {
        missing("CharacterStatus at its root");
    }
    // Either handler will do, as the same check serves units and the player.
    if (!root->GetComponent<UnitDeathHandler>() && !root->GetComponent<PlayerDeathHandler>())
    {
        missing("death handler at its root");
    }
}

// Wave entries as the level file writes them (references are only resolved when a level is
// really built): an entry without a template, a spawn point left empty.
void CheckWaveEntries(const nlohmann::json& node, const std::string& levelPath, const std::string& at,
                      std::vector<std::string>& problems)
{
    // Anything but an object has no components or children to look at, and ends this branch of the
    // recursion.
    if (!node.is_object())
    {
        return;
    }
    if (auto components = node.find("components"); components != node.end() && components->is_array())
    {
        for (std::size_t c = 0; c < components->size(); ++c)
        {
            const nlohmann::json& component = (*components)[c];
            // The order of these tests matters: value() throws on anything but an object, and
            // reading a key from a constant object requires that the key exists.
            if (!component.is_object() || component.value("type", std::string()) != "EnemySpawner" ||
                !component.contains("m_waves") || !component["m_waves"].is_array())
            {
                continue;
            }
            const nlohmann::json& waves = component["m_waves"];
            for (std::size_t w = 0; w < waves.size(); ++w)
            {
                // A malformed wave or a missing list becomes a null value, which the is_array test
                // in the loop below treats as no entries, without a report.
                const nlohmann::json entries =
                    waves[w].is_object() ? waves[w].value("enemySpawns", nlohmann::json()) : nlohmann::json();
                for (std::size_t e = 0; entries.is_array() && e < entries.size(); ++e)
                {
                    // Builds a path that can be followed in the level file, such as
                    // $.children[0].components[2].m_waves[1].enemySpawns[0], with all indices
                    // counted from zero.
                    const std::string where = levelPath + ": " + at + ".components[" + std::to_string(c) +
                                              "].m_waves[" + std::to_string(w) + "].enemySpawns[" +
                                              std::to_string(e) + "]";
                    const nlohmann::json& entry = entries[e];
                    const nlohmann::json enemy =
                        entry.is_object() ? entry.value("enemyTemplate", nlohmann::json()) : nlohmann::json();
                    // An entry that is not an object or lacks the key arrives here as null, so it
                    // is reported just like an empty string.
                    if (!enemy.is_string() || enemy.get<std::string>().empty())
                    {
                        problems.push_back(where + ".enemyTemplate: no enemy template");
                    }
                    const nlohmann::json points =
                        entry.is_object() ? entry.value("spawnPoints", nlohmann::json()) : nlohmann::json();
                    // A missing or empty list of points is not reported; only the blank or
                    // non-text elements within a list are.
                    for (std::size_t p = 0; points.is_array() && p < points.size(); ++p)
                    {
                        if (!points[p].is_string() || points[p].get<std::string>().empty())
                        {
                            problems.push_back(where + ".spawnPoints[" + std::to_string(p) +
                                               "]: no spawn point");
                        }
                    }
                }
            }
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array())
    {
        for (std::size_t i = 0; i < children->size(); ++i)
        {
            // The path grows by one step per level of nesting, so a problem deep in the tree still
            // shows its full position.
            CheckWaveEntries((*children)[i], levelPath, at + ".children[" + std::to_string(i) + "]",
                             problems);
        }
    }
}

} // namespace

std::vector<std::string> CheckCombat(const std::vector<Engine::InspectedTemplate>& levels)
{
    std::vector<std::string> problems;
    // Declared outside the loop, so a fighter shared by several levels is checked only for the
    // first of them.
    std::set<std::string> checked;
    for (const Engine::InspectedTemplate& level : levels)
    {
        const std::string& levelPath = level.Path();
        // Runs before the root is tested, so wave entries are checked even if the level's object
        // tree could not be built.
        CheckWaveEntries(level.Json(), levelPath, "$", problems); // nothing when it can't be read
        Engine::GameObject* root = level.Root();
        if (!root)
        {
            continue; // the level check reports it
        }
        root->ForEachInHierarchy(
            [&](Engine::GameObject* go)
            {
                const std::string where = levelPath + ": " + ObjectPath(go, root);
                if (const EnemySpawner* spawner = go->GetComponent<EnemySpawner>())
                {
                    for (const EnemyWave& wave : spawner->m_waves)
                    {
                        for (const EnemySpawnData& entry : wave.enemySpawns)
                        {
                            // An unset template is passed over in silence because the JSON pass
                            // has already reported it for entries written in the level file.
                            if (entry.enemyTemplate.IsSet())
                            {
                                CheckFighter(entry.enemyTemplate.Path(), where + ": EnemySpawner", checked,
                                             problems);
                            }
                        }
                    }
                }
                if (const UnitGrid* grid = go->GetComponent<UnitGrid>();
                    grid && grid->m_gridSlotsByUpgradeLevel.empty())
                {
                    problems.push_back(
                        where + ": UnitGrid.m_gridSlotsByUpgradeLevel: empty (one count per upgrade level)");
                }
                // Unlike wave entries, a unit spawner is looked at only here, so its missing
                // template has to be reported in this pass.
                if (const UnitSpawner* spawner = go->GetComponent<UnitSpawner>())
                {
                    if (!spawner->m_unitTemplate.IsSet())
                    {
                        problems.push_back(where + ": UnitSpawner.m_unitTemplate: no unit template");
                    }
                    else
                    {
                        CheckFighter(spawner->m_unitTemplate.Path(), where + ": UnitSpawner.m_unitTemplate",
                                     checked, problems);
                    }
                }
            },
            true);
    }
    return problems;
}

} // namespace Game
