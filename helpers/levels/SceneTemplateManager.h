// Level templates: the manager that holds them in level order and swaps the live copy of one for
// another (with its navigation mesh), the base component at the root of every level template
// (navigation build, render settings, directional light), and the named places a level switch may
// put the player.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Helpers
{

// How the level's walkable area is made: built from its Ground colliders and navigation sources
// when the level is loaded (and cached per template), with the project's settings or its own.
struct SceneNavMeshData
{
    bool m_build = false;
    bool m_overrideSettings = false;
    Engine::NavMeshBuildSettings m_settings;

    void Fields(Engine::FieldVisitor& f)
    {
        f("m_build", m_build);
        f("m_overrideSettings", m_overrideSettings);
        f("m_settings", m_settings);
    }
};

class SceneTemplateBase : public Engine::Behaviour
{
public:
    static constexpr const char* DIRECTIONAL_LIGHT_TAG = "DirectionalLight";

    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override;

    const SceneNavMeshData& NavMeshData() const { return m_navMeshData; }
    Engine::Light* DirectionalLight() const { return m_directonalLight.Get(); }

    SceneNavMeshData m_navMeshData;
    bool m_overrideRenderSettings = false;
    // Its colour is the sky colour that Skybox cameras clear to.
    Engine::AssetRef<Engine::Material> m_skyBoxMaterial;
    Engine::AmbientMode m_ambientMode = Engine::AmbientMode::Flat;
    Engine::Color m_ambientSkyColor{0.0f, 0.0f, 0.0f, 0.0f};
    Engine::Color m_ambientEquatorColor{0.0f, 0.0f, 0.0f, 0.0f};
    Engine::Color m_ambientGroundColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_ambientIntensity = 1.0f;
    bool m_enableFog = false;
    Engine::Color m_fogColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_directionalLightIntensity = 0.9f;
    Engine::Color m_directionalLightColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Ref<Engine::Light> m_directonalLight; // found at start
    // Linear fog range [m].
    float m_fogStartDistance = 0.0f;
    float m_fogEndDistance = 300.0f;
    // The sky gradient's colour at the horizon; alpha below 0: no gradient.
    Engine::Color m_skyHorizonColor{0.0f, 0.0f, 0.0f, -1.0f};

protected:
    void ApplyRenderSettings();
};

class PlayerSpawnPoint final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("m_id", m_id); }
    std::string m_id;
};

class SceneTemplateManager final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    // Loads that level when the index is 0 or more; the flag has no effect.
    void Init(int firstSceneIndex, bool checkTestingGameplay);
    // Replaces the current level with a fresh copy of template max(index, 0) mod SceneCount.
    void Load(int sceneIndex);

    int SceneCount() const { return static_cast<int>(m_sceneTemplates.size()); }
    // The index Load would use; -1 without templates.
    int WrapIndex(int sceneIndex) const;
    Engine::GameObject* CurrentScene() const { return m_currentScene.Get(); }
    int CurrentSceneIndex() const { return m_currentSceneIndex; }
    int64_t FrameCountLastLevelLoaded() const { return m_frameCountLastLevelLoaded; }
    const Engine::NavMeshDataInstance& NavMeshDataInstance() const { return m_navMeshDataInstance; }
    const Engine::Template* SceneTemplate(int index) const;

    std::vector<Engine::AssetRef<Engine::Template>> m_sceneTemplates;
    std::string m_namePrefix = "Level_";
    int m_testGameplaySceneIndex = 0;
    bool TestingGameplay = false;

private:
    Engine::Ref<Engine::GameObject> m_currentScene;
    int m_currentSceneIndex = -1;
    int64_t m_frameCountLastLevelLoaded = 0;
    Engine::NavMeshDataInstance m_navMeshDataInstance;
};

} // namespace Helpers
