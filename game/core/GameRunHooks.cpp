// Ties the game manager into the program shell: the `--ads` and `--level` start-up choices of a
// run and the "state", "level", "levelName" and "levelState" fields of the headless run summary.
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/platform/Runner.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"

#include <charconv>

namespace Game
{
namespace
{

bool RegisterRunHooks()
{
    Engine::Runner::AddWorldSetup(
        [](Engine::World&, Engine::Platform&)
        {
            GameManager::SetStartLevelForRun(std::nullopt);
            if (Engine::LaunchOptions::Has("level"))
            {
                const std::string text = Engine::LaunchOptions::Get("level");
                int level = -1;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
                if (ec != std::errc() || end != text.data() + text.size() || level < 0)
                {
                    Engine::Log::Error("--level: '{0}' is not a level index (0 or more)", text);
                }
                else
                {
                    GameManager::SetStartLevelForRun(level);
                }
            }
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
    Engine::Runner::AddSummaryField("levelName",
                                    []
                                    {
                                        SceneTemplateManager* templates =
                                            GameManager::GetSceneTemplateManager();
                                        Engine::GameObject* level =
                                            templates ? templates->CurrentScene() : nullptr;
                                        return level ? nlohmann::json(level->name()) : nlohmann::json();
                                    });
    Engine::Runner::AddSummaryField("levelState",
                                    []
                                    {
                                        LevelManager* level = GameManager::CurrentLevel();
                                        return level ? nlohmann::json(Engine::EnumName(level->State()))
                                                     : nlohmann::json();
                                    });
    return true;
}

const bool s_runHooksRegistered = RegisterRunHooks();

} // namespace
} // namespace Game
