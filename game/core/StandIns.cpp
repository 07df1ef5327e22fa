// Behaviour of the stand-ins; see StandIns.h for what replaces each.
#include "game/core/StandIns.h"

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"

namespace Game::StandIns
{

TOLLBROOK_REGISTER_COMPONENT(Game::StandIns::SceneTemplateManager, "SceneTemplateManagerStandIn");
TOLLBROOK_REGISTER_STAND_IN(Game::StandIns::SceneTemplateManager, "SceneTemplateManager");
TOLLBROOK_REGISTER_COMPONENT(Game::StandIns::GameUIManager, "GameUIManagerStandIn");
TOLLBROOK_REGISTER_STAND_IN(Game::StandIns::GameUIManager, "GameUIManager");
TOLLBROOK_REGISTER_COMPONENT(Game::StandIns::FloatingText, "FloatingText");

int Haptics::s_played = 0;
bool Tweening::s_initialized = false;

void SceneTemplateManager::Init(int firstSceneIndex, bool /*checkTestingGameplay*/)
{
    if (firstSceneIndex >= 0)
    {
        Load(firstSceneIndex);
    }
}

void SceneTemplateManager::Load(int sceneIndex)
{
    if (sceneIndex < 0 || sceneIndex >= m_levelCount)
    {
        Engine::Log::Error("SceneTemplateManager: no level {0} (levels 0 to {1})", sceneIndex,
                           m_levelCount - 1);
        return;
    }
    const int previous = m_currentSceneIndex;
    Helpers::EventManager::ProcessEventNow(Helpers::LoadingSceneTemplateEvent(previous, sceneIndex, false));
    if (Engine::GameObject* old = m_currentScene.Get())
    {
        Engine::Object::Destroy(old);
    }
    // A placeholder level template (levels/Level_<index>.json) when the build has one, so the
    // game shows a world until real level templates arrive; else an empty level object.
    const std::string name = "Level_" + std::to_string(sceneIndex);
    const std::string path = "levels/" + name + ".json";
    Engine::GameObject* level = nullptr;
    if (Engine::Assets::Exists(path))
    {
        Engine::AssetRef<Engine::Template> t;
        std::string error;
        if (t.Load(path, error))
        {
            level = Engine::Instantiate(*t.Get());
        }
        else
        {
            Engine::Log::Error("SceneTemplateManager: {0}", error);
        }
    }
    if (level)
    {
        level->SetName(name);
    }
    else
    {
        level = Engine::GameObject::Create(name);
    }
    m_currentScene = level;
    m_currentSceneIndex = sceneIndex;
    m_frameCountLastLevelLoaded = Engine::Time::FrameCount();
    Helpers::EventManager::ProcessEventNow(Helpers::LoadingSceneTemplateEvent(previous, sceneIndex, true));
}

Engine::GameObject* SceneTemplateManager::CurrentScene() const
{
    return m_currentScene.Get();
}

void GameUIManager::Init(Helpers::IPrivacyPolicySaveData* /*privacySaveData*/, bool /*isNewInstall*/)
{
    m_initialized = true;
    m_privacyPolicyDone = true;
}

void SkinSystem::Create(Helpers::ISkinSaveData*, Helpers::ISettings*, Helpers::AdMediationManager*) {}

bool SkinSystem::UnlockSkinByName(const std::string& skinName, const std::string& /*unlockSource*/)
{
    if (!m_unlocked.insert(skinName).second)
    {
        return false;
    }
    ++m_unlockCount;
    return true;
}

void Haptics::Play(HapticType)
{
    ++s_played;
}

} // namespace Game::StandIns
