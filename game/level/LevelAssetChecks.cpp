// `tollbrook assets check` for the main scene and its levels: the engine's template checks, plus
// the level template manager names at least one level, and every level it names carries a
// LevelManager at its root (the level selection reads its name and icon there, and a level
// without one has no scene-template component to load with).
#include "engine/core/Assets.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "game/combat/CombatAssetChecks.h"
#include "game/level/LevelTemplateInfo.h"
#include "game/loot/LootAssetChecks.h"
#include "game/production/ConstructionAssetChecks.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Game
{
namespace
{

constexpr const char* MAIN_SCENE = "scenes/main.json";

bool HasComponent(const nlohmann::json& node, const char* type)
{
    return !RootComponentFields(node, type).empty();
}

void CheckLevelTemplate(const std::string& scene, const std::string& at, const std::string& path,
                        std::vector<std::string>& problems)
{
    nlohmann::json level;
    std::string error;
    if (!Engine::Assets::ReadJson(path, level, error))
    {
        problems.push_back(scene + ": " + at + ": " + error);
        return;
    }
    const bool hasLevelManager = HasComponent(level, "LevelManager");
    if (!hasLevelManager && !HasComponent(level, "SceneTemplateBase"))
    {
        problems.push_back(path + ": $: the level's root has no SceneTemplateBase (a LevelManager is one)");
    }
    if (!hasLevelManager)
    {
        problems.push_back(path + ": $: the level's root has no LevelManager");
    }
}

std::vector<std::string> CheckMainScene(const std::string& path)
{
    nlohmann::json scene;
    std::string error;
    if (!Engine::Assets::ReadJson(path, scene, error))
    {
        return {error};
    }
    std::vector<std::string> problems = Engine::TemplateBuilder::Validate(scene, path);
    bool found = false;
    std::vector<std::string> levels;
    const nlohmann::json& objects =
        scene.is_object() ? scene.value("objects", nlohmann::json::array()) : nlohmann::json::array();
    for (std::size_t o = 0; o < objects.size(); ++o)
    {
        const nlohmann::json& object = objects[o];
        if (!object.is_object() || !object.contains("components") || !object["components"].is_array())
        {
            continue;
        }
        for (std::size_t i = 0; i < object["components"].size(); ++i)
        {
            const nlohmann::json& c = object["components"][i];
            if (!c.is_object() || c.value("type", std::string()) != "SceneTemplateManager")
            {
                continue;
            }
            found = true;
            const std::string at =
                "$.objects[" + std::to_string(o) + "].components[" + std::to_string(i) + "]";
            const nlohmann::json& templates =
                c.contains("m_sceneTemplates") ? c["m_sceneTemplates"] : nlohmann::json::array();
            if (!templates.is_array() || templates.empty())
            {
                problems.push_back(path + ": " + at +
                                   ".m_sceneTemplates: no level templates (the game needs one)");
                continue;
            }
            for (std::size_t k = 0; k < templates.size(); ++k)
            {
                if (templates[k].is_string())
                {
                    levels.push_back(templates[k].get<std::string>());
                    CheckLevelTemplate(path, at + ".m_sceneTemplates[" + std::to_string(k) + "]",
                                       templates[k].get<std::string>(), problems);
                }
            }
        }
    }
    if (!found)
    {
        problems.push_back(path + ": $: no SceneTemplateManager (the main scene holds the levels)");
    }
    // Every level built once for the checks that look at the built trees, across all levels at
    // once (a site's id must be unique in the whole game).
    std::unique_ptr<Engine::World> scratch;
    if (!Engine::World::Current())
    {
        scratch = std::make_unique<Engine::World>();
    }
    std::vector<Engine::InspectedTemplate> built;
    built.reserve(levels.size());
    for (const std::string& level : levels)
    {
        built.emplace_back(level);
    }
    for (std::string& p : CheckConstructionSites(built))
    {
        problems.push_back(std::move(p));
    }
    for (std::string& p : CheckCombat(built))
    {
        problems.push_back(std::move(p));
    }
    for (std::string& p : CheckLootPools(scene, path))
    {
        problems.push_back(std::move(p));
    }
    return problems;
}

const bool s_registered = []
{
    Engine::Assets::RegisterValidator(MAIN_SCENE, CheckMainScene);
    return true;
}();

} // namespace
} // namespace Game
