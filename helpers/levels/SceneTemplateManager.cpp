// SceneTemplateManager: wrapping the index, the two halves of a swap on the event bus, the
// navigation mesh of the level; SceneTemplateBase: the level's look at start.
#include "helpers/levels/SceneTemplateManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"

#include <algorithm>

namespace Helpers
{

// Swaps the live level for a fresh copy of a template and applies the look and navigation mesh
// that go with it. Load turns the asked index into a template, announces the swap, destroys the
// old copy, builds the new one, replaces the mesh and announces the end. The manager's current
// scene, index and mesh handle are the state that Load changes. The level's root component gives
// Load its mesh settings and, from its own OnStart, writes the current render settings and the
// tagged light.
TOLLBROOK_REGISTER_COMPONENT(Helpers::SceneTemplateManager, "SceneTemplateManager");
TOLLBROOK_REGISTER_COMPONENT(Helpers::SceneTemplateBase, "SceneTemplateBase");
TOLLBROOK_REGISTER_COMPONENT(Helpers::PlayerSpawnPoint, "PlayerSpawnPoint");

namespace
{
constexpr const char* CLONE_SUFFIX = "(Clone)";
}

// ---- SceneTemplateBase ----------------------------------------------------------------------

void SceneTemplateBase::Fields(Engine::FieldVisitor& f)
{
    // m_directonalLight is left out, since ApplyRenderSettings looks the light up in the running
    // world.
    f("m_navMeshData", m_navMeshData);
    f("m_overrideRenderSettings", m_overrideRenderSettings);
    f("m_skyBoxMaterial", m_skyBoxMaterial);
    f("m_ambientMode", m_ambientMode);
    f("m_ambientSkyColor", m_ambientSkyColor);
    f("m_ambientEquatorColor", m_ambientEquatorColor);
    f("m_ambientGroundColor", m_ambientGroundColor);
    f("m_ambientIntensity", m_ambientIntensity);
    f("m_enableFog", m_enableFog);
    f("m_fogColor", m_fogColor);
    f("m_directionalLightIntensity", m_directionalLightIntensity);
    f("m_directionalLightColor", m_directionalLightColor);
    f("m_fogStartDistance", m_fogStartDistance);
    f("m_fogEndDistance", m_fogEndDistance);
    f("m_skyHorizonColor", m_skyHorizonColor);
}

void SceneTemplateBase::OnStart()
{
    ApplyRenderSettings();
}

// With the flag set, the ambient and fog values are overwritten in full, while the sky colour and
// the light change only when a material and a tagged light are found.
void SceneTemplateBase::ApplyRenderSettings()
{
    if (!m_overrideRenderSettings)
    {
        return; // the previous level's look stays
    }
    Engine::RenderSettingsData& rs = Engine::RenderSettings::Current();
    if (Engine::Material* sky = m_skyBoxMaterial.Get())
    {
        rs.skyColor = sky->color();
    }
    rs.ambientMode = m_ambientMode;
    rs.ambientSkyColor = m_ambientSkyColor;
    rs.ambientEquatorColor = m_ambientEquatorColor;
    rs.ambientGroundColor = m_ambientGroundColor;
    rs.ambientIntensity = m_ambientIntensity;
    rs.fog = m_enableFog;
    rs.fogColor = m_fogColor;
    // Fixed to linear because the level stores a start and an end distance, the range this mode
    // works with; the defaults run from 0 to 300.
    rs.fogMode = Engine::FogMode::Linear;
    rs.fogStartDistance = m_fogStartDistance;
    rs.fogEndDistance = m_fogEndDistance;
    rs.skyHorizonColor = m_skyHorizonColor;

    Engine::World* world = Engine::World::Current();
    // Each step passes null on, so a missing world, tagged object or Light component ends in a
    // null light and the block below is skipped.
    Engine::GameObject* lightObject = world ? world->FindWithTag(DIRECTIONAL_LIGHT_TAG) : nullptr;
    Engine::Light* light = lightObject ? lightObject->GetComponent<Engine::Light>() : nullptr;
    m_directonalLight = light;
    if (light)
    {
        light->m_intensity = m_directionalLightIntensity;
        light->m_color = m_directionalLightColor;
    }
}

// ---- SceneTemplateManager -------------------------------------------------------------------

void SceneTemplateManager::Fields(Engine::FieldVisitor& f)
{
    f("m_sceneTemplates", m_sceneTemplates);
    f("m_namePrefix", m_namePrefix);
    f("m_testGameplaySceneIndex", m_testGameplaySceneIndex);
    f("TestingGameplay", TestingGameplay);
}

// Negative indices become 0 before the modulo, since % of a negative number gives a negative or
// zero result in C++. With 5 templates, 7 gives 2 and -3 gives 0.
int SceneTemplateManager::WrapIndex(int sceneIndex) const
{
    const int n = SceneCount();
    return n > 0 ? std::max(sceneIndex, 0) % n : -1;
}

// Accepts the -1 of WrapIndex like other indices out of range and answers null, which Load tests.
const Engine::Template* SceneTemplateManager::SceneTemplate(int index) const
{
    return index >= 0 && index < SceneCount() ? m_sceneTemplates[static_cast<std::size_t>(index)].Get()
                                              : nullptr;
}

// A negative index loads nothing here, although Load itself would turn it into 0.
void SceneTemplateManager::Init(int firstSceneIndex, bool /*checkTestingGameplay*/)
{
    if (firstSceneIndex >= 0)
    {
        Load(firstSceneIndex);
    }
}

// The checks come first, so a missing template leaves the current level and its state as they are.
// After the old level is destroyed there is no way back: a failed build leaves no current scene,
// with index k already set, and the closing event is not sent.
void SceneTemplateManager::Load(int sceneIndex)
{
    const int k = WrapIndex(sceneIndex);
    const Engine::Template* sceneTemplate = SceneTemplate(k);
    // WrapIndex gives -1 only for an empty list, so k >= 0 means that the entry exists but yields
    // no template.
    if (!sceneTemplate && k >= 0)
    {
        // Its file could not be loaded (the scene was built without it): only this level fails.
        const std::string& path = m_sceneTemplates[static_cast<std::size_t>(k)].Path();
        std::string error = path + " can't be loaded";
        Engine::Template::LoadAsset(path, error); // for the reason
        Engine::Log::Error("SceneTemplateManager: level template '{0}' could not be loaded", path);
        Engine::Application::ReportBuildFailure("level " + std::to_string(k) + " (" + path +
                                                ") could not be built: " + error);
        return;
    }
    if (!sceneTemplate)
    {
        // Without templates there is nothing to wrap into; the current level stays.
        Engine::Log::Error("SceneTemplateManager: cannot load level {0}: there are no level templates",
                           sceneIndex);
        return;
    }
    // Kept before m_currentSceneIndex changes, because both events name the level that was left;
    // it is -1 on the first load.
    const int previous = m_currentSceneIndex;
    // Sent while CurrentScene still gives the old level; the last argument is false here and true
    // once the new level stands.
    EventManager::ProcessEventNow(LoadingSceneTemplateEvent(previous, k, false));

    if (Engine::GameObject* old = m_currentScene.Get())
    {
        Engine::Object::Destroy(old);
    }
    m_frameCountLastLevelLoaded = Engine::Time::FrameCount();
    m_currentSceneIndex = k;

    std::string error;
    Engine::GameObject* level = Engine::Instantiate(*sceneTemplate, error);
    m_currentScene = level;
    if (!level)
    {
        Engine::Log::Error("SceneTemplateManager: level template '{0}' could not be built",
                           sceneTemplate->Path());
        Engine::Application::ReportBuildFailure("level " + std::to_string(k) + " (" + sceneTemplate->Path() +
                                                ") could not be built: " + error);
        return;
    }
    std::string name = level->name();
    // Cuts from the last suffix to the end of the name: "Level_3(Clone)" becomes "Level_3".
    if (const std::size_t at = name.rfind(CLONE_SUFFIX); at != std::string::npos)
    {
        name.erase(at);
        level->SetName(name);
    }

    SceneTemplateBase* base = level->GetComponent<SceneTemplateBase>();
    if (!base)
    {
        Engine::Log::Error("SceneTemplateManager: level template '{0}' lacks its SceneTemplateBase component",
                           sceneTemplate->Path());
        return;
    }
    // The old mesh goes before a new one is added, so the walkable areas of two levels are not
    // joined. This step also runs when the new level builds no mesh.
    if (m_navMeshDataInstance.valid())
    {
        Engine::NavMesh::RemoveData(m_navMeshDataInstance);
    }
    const SceneNavMeshData& nav = base->NavMeshData();
    if (nav.m_build)
    {
        m_navMeshDataInstance = Engine::NavMesh::AddFromLevel(
            level, sceneTemplate->Path(), nav.m_overrideSettings ? &nav.m_settings : nullptr);
    }
    EventManager::ProcessEventNow(LoadingSceneTemplateEvent(previous, k, true));
}

void SceneTemplateManager::OnApplicationQuit()
{
    // The test lets this run when no mesh was added, as OnDestroy may do.
    if (m_navMeshDataInstance.valid())
    {
        Engine::NavMesh::RemoveData(m_navMeshDataInstance);
    }
}

void SceneTemplateManager::OnCreate()
{
    Engine::Services::Set(this);
}

void SceneTemplateManager::OnDestroy()
{
    // Tests and tools build more than one main scene in a process: leave no mesh behind.
    OnApplicationQuit();
    Engine::Services::Clear(this);
}

} // namespace Helpers
