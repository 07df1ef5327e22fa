// The "sites" field of the headless run summary: every construction site of the current level
// with its id, upgrade level, shown stage (-1 unbuilt) and what is paid into its current
// requirements, in level order.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Runner.h"
#include "game/core/GameManager.h"
#include "game/production/ConstructionTrigger.h"

namespace Game
{
namespace
{

nlohmann::json Sites()
{
    nlohmann::json out = nlohmann::json::array();
    Engine::Transform* level = GameManager::CurrentSceneTransform();
    if (!level)
    {
        return out;
    }
    std::vector<int32_t> paid;
    level->gameObject()->ForEachInHierarchy(
        [&](Engine::GameObject* go)
        {
            const ConstructionTrigger* site = go->GetComponent<ConstructionTrigger>();
            if (!site)
            {
                return;
            }
            site->GetProgressCounts(paid);
            out.push_back({{"id", site->ID()},
                           {"upgradeLevel", site->UpgradeLevel()},
                           {"stage", site->CurrentStateIndex()},
                           {"paid", paid}});
        });
    return out;
}

const bool s_registered = []
{
    Engine::Runner::AddSummaryField("sites", Sites);
    return true;
}();

} // namespace
} // namespace Game
