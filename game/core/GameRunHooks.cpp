// Ties the game manager into the program shell: the `--ads` start-up choice of a run and the
// "state" and "level" fields of the headless run summary.
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/platform/Runner.h"
#include "game/core/GameManager.h"

namespace Game
{
namespace
{

bool RegisterRunHooks()
{
    Engine::Runner::AddWorldSetup(
        [](Engine::World&, Engine::Platform&)
        {
            if (!Engine::LaunchOptions::Has("ads"))
            {
                return;
            }
            const std::string mode = Engine::LaunchOptions::Get("ads");
            if (!GameManager::SetAdSdkInitModeForRun(mode))
            {
                Engine::Log::Error("--ads: unknown ad start-up '{0}' (instant, never or fail)", mode);
            }
        });
    Engine::Runner::AddSummaryField("state", [] { return nlohmann::json(GameManager::StateName()); });
    Engine::Runner::AddSummaryField("level", [] { return nlohmann::json(GameManager::CurrentLevelIndex()); });
    return true;
}

const bool s_runHooksRegistered = RegisterRunHooks();

} // namespace
} // namespace Game
