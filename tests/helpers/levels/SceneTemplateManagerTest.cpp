// SceneTemplateManager and SceneTemplateBase on small inline level templates: the wrap of any
// index, both halves of a swap on the event bus, the old level gone at the end of the frame, the
// template's name on the copy, the navigation mesh swap, the failures (no templates, no
// scene-template component) and the level's look at start.
#include "helpers/levels/SceneTemplateManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Helpers::SceneTemplateManager;

// A level: a 20 m ground slab on layer Ground and a scene-template component (unless left out).
nlohmann::json LevelJson(const std::string& name, bool withBase = true, bool buildNav = true)
{
    // The slab is centred at y -0.5 and is 1 high, so it spans y -1 to 0 and its top surface lies
    // at height 0.
    nlohmann::json level = {
        {"name", name},
        {"children",
         {{{"name", "Ground"},
           {"layer", "Ground"},
           {"components",
            {{{"type", "BoxCollider"}, {"m_center", {0, -0.5, 0}}, {"m_size", {20, 1, 20}}}}}}}}};
    if (withBase)
    {
        // The one component sits at index 0 of a new array, and the look test relies on that when
        // it edits dusk["components"][0]. m_build is written even when false, so a level without
        // navigation still has its scene-template component.
        level["components"] = {{{"type", "SceneTemplateBase"}, {"m_navMeshData", {{"m_build", buildNav}}}}};
    }
    return level;
}

// One load event together with the manager's state at the moment it was delivered.
struct SeenEvent
{
    int prev;
    int next;
    bool loaded;
    // Not part of the event: the listener asks the manager for it, which shows on which side of an
    // event the current index changes.
    int currentDuring;
};

// Copies the load events into a list for later checks. CurrentSceneIndex() is read inside OnEvent
// because after Load returns the manager would give the new index for both halves of the swap.
class LoadRecorder : public Helpers::IEventListener
{
public:
    explicit LoadRecorder(const SceneTemplateManager* m) : manager(m) {}
    void OnEvent(const Helpers::BaseEvent& e) override
    {
        if (const auto* load = Helpers::EventCast<Helpers::LoadingSceneTemplateEvent>(e))
        {
            seen.push_back({load->prevSceneIndex, load->newSceneIndex, load->newSceneLoaded,
                            manager->CurrentSceneIndex()});
        }
    }
    // Not owned; the manager must stay alive for as long as events can still reach this listener.
    const SceneTemplateManager* manager;
    std::vector<SeenEvent> seen;
};

// Gives each test a manager with no templates and a recorder that is already listening. A test
// fills the list with UseLevels or UseLevelCount before it loads anything.
class SceneTemplateManagerTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The mesh cache is reached through a static call and not through the fixture's own
        // objects, so it is emptied here to keep a mesh built by one test from serving the next.
        Engine::NavMesh::ClearCache();
        manager = Engine::GameObject::Create("Levels")->AddComponent<SceneTemplateManager>();
        recorder = std::make_unique<LoadRecorder>(manager);
        // The bus is handed a raw pointer while the fixture keeps ownership, so this call needs
        // its matching RemoveListener in TearDown.
        Helpers::EventManager::AddListener(recorder.get(), Helpers::LoadingSceneTemplateEvent::ID);
    }
    void TearDown() override
    {
        // Comes first, while the recorder still exists: the unique_ptr frees it when the fixture
        // is destroyed, after TearDown.
        Helpers::EventManager::RemoveListener(recorder.get(), Helpers::LoadingSceneTemplateEvent::ID);
        // Some tests end with a mesh still added, for example the one without a SceneTemplateBase,
        // and the DataCount() checks elsewhere expect to start from none.
        Engine::NavMesh::RemoveAllData();
        WorldTest::TearDown();
    }

    // Replaces the manager's list in place. A level that is already loaded stays loaded, and the
    // position in the vector is the index that Load takes.
    void UseLevels(const std::vector<nlohmann::json>& levels)
    {
        manager->m_sceneTemplates.clear();
        for (std::size_t i = 0; i < levels.size(); ++i)
        {
            manager->m_sceneTemplates.emplace_back(
                Engine::Template::FromJson(levels[i], "levels/Test_" + std::to_string(i) + ".json"));
        }
    }
    // Builds n levels without navigation data, named Level_0 to Level_(n-1), so that a test can
    // tell from the name which template was loaded.
    void UseLevelCount(int n)
    {
        std::vector<nlohmann::json> levels;
        for (int i = 0; i < n; ++i)
        {
            levels.push_back(LevelJson("Level_" + std::to_string(i), true, false));
        }
        UseLevels(levels);
    }

    SceneTemplateManager* manager = nullptr;
    std::unique_ptr<LoadRecorder> recorder;
};

TEST_F(SceneTemplateManagerTest, ShouldWrapAnyIndexIntoRange)
{
    struct Case
    {
        int count;
        int requested;
        int loaded;
    };
    // A positive index wraps by remainder: 7 of 5 gives 2, 7 of 3 gives 1 and 3 of 3 gives 0. A
    // negative one does not count back from the end: -1 of 3 gives 0, not 2.
    const Case cases[] = {{5, 7, 2}, {3, 7, 1}, {3, 3, 0}, {3, -1, 0}, {3, 2, 2}, {1, 4, 0}};
    for (const Case& c : cases)
    {
        // The same manager serves every case, so from the second case on Load also replaces a
        // level that came from the previous list.
        UseLevelCount(c.count);
        manager->Load(c.requested);
        EXPECT_EQ(manager->CurrentSceneIndex(), c.loaded) << c.requested << " of " << c.count;
        ASSERT_NE(manager->CurrentScene(), nullptr);
        EXPECT_EQ(manager->CurrentScene()->name(), "Level_" + std::to_string(c.loaded)) << "no (Clone)";
    }
}

TEST_F(SceneTemplateManagerTest,
       ShouldAnnounceBothHalvesWithTheOldIndexDuringTheFirstAndTheNewDuringTheSecond)
{
    UseLevelCount(3);
    // Init is expected to load level 1 itself: its two events are the first half of the four
    // counted below.
    manager->Init(1, true);
    // A Ref turns false once its object is destroyed, so it can be tested after Step, when a raw
    // pointer would dangle.
    Engine::Ref<Engine::GameObject> first(manager->CurrentScene());
    manager->Load(2);
    // Fatal on purpose, because the loop below indexes four entries.
    ASSERT_EQ(recorder->seen.size(), 4u);
    // Before the first load the index is -1, which is also the previous index that load reports.
    // In each pair the current index changes between the two events: -1 then 1 for the first load,
    // 1 then 2 for the second.
    const SeenEvent expected[] = {{-1, 1, false, -1}, {-1, 1, true, 1}, {1, 2, false, 1}, {1, 2, true, 2}};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(recorder->seen[i].prev, expected[i].prev) << i;
        EXPECT_EQ(recorder->seen[i].next, expected[i].next) << i;
        EXPECT_EQ(recorder->seen[i].loaded, expected[i].loaded) << i;
        EXPECT_EQ(recorder->seen[i].currentDuring, expected[i].currentDuring) << i;
    }
    EXPECT_TRUE(first) << "the old level lives to the end of the frame";
    Step();
    EXPECT_FALSE(first);
    EXPECT_NE(manager->CurrentScene(), nullptr);
}

TEST_F(SceneTemplateManagerTest, ShouldRebuildTheCurrentLevelWhenItIsLoadedAgain)
{
    UseLevelCount(2);
    manager->Load(1);
    Engine::Ref<Engine::GameObject> before(manager->CurrentScene());
    manager->Load(1);
    // Both copies are alive here because the old one goes only at the end of the frame, so
    // different addresses prove that a new copy was made.
    EXPECT_NE(manager->CurrentScene(), before.Get());
    Step();
    EXPECT_FALSE(before);
    EXPECT_EQ(manager->CurrentSceneIndex(), 1);
}

TEST_F(SceneTemplateManagerTest, ShouldSwapTheNavigationMeshAndLeaveNoneForALevelWithout)
{
    UseLevels({LevelJson("Walkable", true, true), LevelJson("Plain", true, false)});
    manager->Load(0);
    EXPECT_TRUE(manager->NavMeshDataInstance().valid());
    EXPECT_EQ(Engine::NavMesh::DataCount(), 1);
    // Taken after the first build, so the later comparison sees only builds caused by the second
    // visit to level 0.
    const int builds = Engine::NavMesh::BuildCount();
    manager->Load(1);
    EXPECT_EQ(Engine::NavMesh::DataCount(), 0) << "the level without navigation data has none";
    manager->Load(0);
    EXPECT_EQ(Engine::NavMesh::DataCount(), 1);
    EXPECT_EQ(Engine::NavMesh::BuildCount(), builds) << "the second load takes the mesh from the cache";
    // Called directly, as nothing in the test ends the application.
    manager->OnApplicationQuit();
    EXPECT_EQ(Engine::NavMesh::DataCount(), 0) << "quitting removes the mesh";
}

TEST_F(SceneTemplateManagerTest,
       ShouldKeepTheLevelButSkipTheNavigationAndSecondEventWithoutASceneTemplateBase)
{
    UseLevels({LevelJson("Walkable", true, true), LevelJson("Bare", false, false)});
    // Adds the mesh that must still be there at the end: the count of 1 below belongs to this
    // level, not to "Bare".
    manager->Load(0);
    // Drops the two events of the first load so that index 0 is the first event of the failing
    // one.
    recorder->seen.clear();
    manager->Load(1);
    EXPECT_TRUE(Engine::Log::Contains("lacks its SceneTemplateBase", Engine::LogLevel::Error));
    ASSERT_NE(manager->CurrentScene(), nullptr);
    EXPECT_EQ(manager->CurrentScene()->name(), "Bare");
    ASSERT_EQ(recorder->seen.size(), 1u) << "no second event";
    EXPECT_FALSE(recorder->seen[0].loaded);
    EXPECT_EQ(Engine::NavMesh::DataCount(), 1) << "the navigation mesh is not swapped";
}

TEST_F(SceneTemplateManagerTest, ShouldLogAndKeepTheCurrentLevelWithoutTemplates)
{
    UseLevelCount(1);
    manager->Load(0);
    Engine::GameObject* level = manager->CurrentScene();
    // Empties the list under a loaded level. With a count of 0 there is no index to wrap to, so
    // Load must give up before it announces or replaces anything.
    manager->m_sceneTemplates.clear();
    recorder->seen.clear();
    manager->Load(3);
    EXPECT_TRUE(Engine::Log::Contains("there are no level templates", Engine::LogLevel::Error));
    EXPECT_EQ(manager->CurrentScene(), level);
    EXPECT_EQ(manager->CurrentSceneIndex(), 0);
    EXPECT_TRUE(recorder->seen.empty());
}

TEST_F(SceneTemplateManagerTest, ShouldApplyTheLevelLookAndTheTaggedLightAtStartOnlyWhenOverriding)
{
    // The light stands outside both levels, so it outlives the swaps and can only be reached
    // through its tag.
    auto* light = Engine::GameObject::Create("Sun")->AddComponent<Engine::Light>();
    light->gameObject()->SetTag(Helpers::SceneTemplateBase::DIRECTIONAL_LIGHT_TAG);
    nlohmann::json plain = LevelJson("Plain", true, false);
    nlohmann::json dusk = LevelJson("Dusk", true, false);
    // update merges these keys into the existing component and keeps its type and m_navMeshData.
    dusk["components"][0].update({{"m_overrideRenderSettings", true},
                                  {"m_skyBoxMaterial", "materials/SkyDusk.json"},
                                  {"m_ambientMode", "Trilight"},
                                  {"m_ambientSkyColor", {0.5, 0.4, 0.3, 1}},
                                  {"m_ambientIntensity", 0.7},
                                  {"m_enableFog", true},
                                  {"m_fogColor", {0.9, 0.7, 0.5, 1}},
                                  {"m_fogStartDistance", 12},
                                  {"m_fogEndDistance", 40},
                                  {"m_directionalLightIntensity", 0.6},
                                  {"m_directionalLightColor", {1, 0.5, 0.25, 1}}});
    UseLevels({plain, dusk});
    // A copy, not a reference, so that later changes to the settings do not alter the value
    // compared with.
    const Engine::RenderSettingsData before = Engine::RenderSettings::Current();
    manager->Load(0);
    // The look is applied when the component starts, not inside Load, so a frame has to run before
    // the checks.
    Step();
    EXPECT_EQ(Engine::RenderSettings::Current().ambientIntensity, before.ambientIntensity) << "no override";
    EXPECT_EQ(light->m_intensity, 1.0f);

    manager->Load(1);
    Step();
    const Engine::RenderSettingsData& rs = Engine::RenderSettings::Current();
    EXPECT_TRUE(rs.fog);
    EXPECT_FLOAT_EQ(rs.ambientIntensity, 0.7f);
    EXPECT_FLOAT_EQ(rs.fogStartDistance, 12.0f);
    EXPECT_FLOAT_EQ(rs.fogEndDistance, 40.0f);
    EXPECT_FLOAT_EQ(rs.fogColor.g, 0.7f);
    // The JSON gives m_ambientSkyColor a red of 0.5, so 0.56 shows that the material's colour wins
    // over it.
    EXPECT_FLOAT_EQ(rs.skyColor.r, 0.56f) << "the sky box material's colour";
    EXPECT_FLOAT_EQ(light->m_intensity, 0.6f);
    EXPECT_FLOAT_EQ(light->m_color.b, 0.25f);
    auto* base = manager->CurrentScene()->GetComponent<Helpers::SceneTemplateBase>();
    EXPECT_EQ(base->DirectionalLight(), light);

    manager->Load(0);
    Step();
    // "Plain" does not override, and loading it does not restore the settings saved in before
    // either: the values of "Dusk" remain.
    EXPECT_FLOAT_EQ(Engine::RenderSettings::Current().ambientIntensity, 0.7f) << "the previous look stays";
}

} // namespace
