// Scenes by index, loaded at once or over frames; persistent objects survive; the runner's
// phase 1 turns script lines into application notifications.
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/Runner.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Engine;
namespace fs = std::filesystem;

namespace
{
// Loads small scenes written to a temporary folder and checks when the old objects go, when the
// new ones appear and what the application reports. The fixture writes an index and two scene
// files and points the asset root at them, which must happen before a scene is loaded. Two tests
// step a world by hand; the third lets a runner drive a headless platform from a script. The probe
// behaviour sits in the second scene and logs to a static list, cleared before each test.
class AppProbe : public Behaviour
{
public:
    static inline std::vector<std::string> log;
    void OnApplicationFocus(bool f) override { log.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { log.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { log.push_back("quit"); }
};
// The name must match the "type" in scenes/b.json, which is how loading that scene creates the
// probe.
TOLLBROOK_REGISTER_COMPONENT(AppProbe, "TestAppProbe");

struct SceneTest : ::testing::Test
{
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tollbrook_scenes_" + std::to_string(::getpid()));
        fs::create_directories(dir / "scenes");
        // The position in this list is the scene index: a.json is 0 and b.json is 1.
        Write("scenes/index.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        Write("scenes/a.json", R"({"name": "A", "objects": [{"name": "a1"}, {"name": "a2"}]})");
        Write(
            "scenes/b.json",
            R"({"name": "B", "objects": [{"name": "b1"}, {"name": "b2"}, {"name": "b3", "components": [{"type": "TestAppProbe"}]}]})");
        Assets::SetRoot(dir.string());
        AppProbe::log.clear();
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    TestSupport::CleanProcess clean; // puts the asset root back too
    fs::path dir;
};
} // namespace

TEST_F(SceneTest, LoadingReplacesTheSceneButKeepsPersistentObjects)
{
    World world;
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 0);
    GameObject* keeper = GameObject::Create("keeper");
    world.DontDestroyOnLoad(keeper);
    std::vector<std::pair<int, int>> changes;
    // The listener writes to a local vector, so it is removed by its id before the test ends.
    const int id =
        Application::AddActiveSceneChangedListener([&](int a, int b) { changes.emplace_back(a, b); });
    ASSERT_TRUE(SceneManager::LoadScene(1));
    EXPECT_NE(world.Find("a1"), nullptr) << "a synchronous load still waits for the end of the frame";
    world.Step(1.0 / 60.0, 0.0);
    EXPECT_EQ(world.Find("a1"), nullptr);
    EXPECT_NE(world.Find("b3"), nullptr);
    EXPECT_NE(world.Find("keeper"), nullptr);
    EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 1}}));
    // The index holds only scenes 0 and 1, so 7 is refused with false.
    EXPECT_FALSE(SceneManager::LoadScene(7));
    Application::RemoveActiveSceneChangedListener(id);
}

TEST_F(SceneTest, AsyncLoadBuildsOverFramesHoldsAtNinetyPercentAndSwapsWhenAllowed)
{
    World world;
    ASSERT_TRUE(SceneManager::LoadSceneNow(0));
    auto op = SceneManager::LoadSceneAsync(1);
    // Set before the first step, so the load can finish building but can't swap.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    for (int i = 0; i < 5; ++i)
    {
        world.Step(1.0 / 60.0, i / 60.0);
        progress.push_back(op->progress());
        EXPECT_NE(world.Find("a1"), nullptr) << "the old scene stays until the swap";
        EXPECT_TRUE(AppProbe::log.empty());
    }
    EXPECT_LT(progress[0], progress[2]);
    // 0.9 means built and waiting; five frames are enough to get there with three small objects.
    EXPECT_FLOAT_EQ(progress.back(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(world.Find("b1"), nullptr) << "built objects are held inactive until the swap";
    op->allowSceneActivation = true;
    // Allowing the swap doesn't carry it out; the next step does.
    world.Step(1.0 / 60.0, 0.1);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), 1);
    EXPECT_EQ(world.Find("a1"), nullptr);
    EXPECT_NE(world.Find("b1"), nullptr);
}

TEST_F(SceneTest, ScriptedFocusPauseAndQuitReachBehaviours)
{
    HeadlessPlatform platform;
    InputScript script;
    std::string error;
    // One JSON object to a line; two lines may name the same frame, as 3 does here.
    ASSERT_TRUE(script.Parse(
        "{\"frame\":1,\"focus\":false}\n{\"frame\":2,\"pause\":true}\n"
        "{\"frame\":3,\"pause\":false}\n{\"frame\":3,\"online\":false}\n{\"frame\":4,\"quit\":true}",
        "s", error));
    platform.SetScript(std::move(script));
    Runner runner(platform);
    // Starts in scene 1, the one that holds the probe.
    ASSERT_TRUE(runner.Start(1, error)) << error;
    bool goOn = true;
    int frames = 0;
    // The cap of ten ends the loop even if the quit line is never acted on.
    while (goOn && frames < 10)
    {
        goOn = runner.Frame(HeadlessPlatform::FRAME_TIME);
        platform.EndFrame(60);
        ++frames;
    }
    runner.Quit();
    // Frames count from 0, so a quit in frame 4 makes five.
    EXPECT_EQ(frames, 5) << "the quit line ends the run after its frame";
    EXPECT_EQ(AppProbe::log, (std::vector<std::string>{"blur", "pause", "resume", "quit"}));
    // Focus was lost in frame 1 and no line gives it back; resuming from the pause doesn't restore
    // it.
    EXPECT_FALSE(Application::HasFocus());
    EXPECT_EQ(Application::InternetReachability(), NetworkReachability::NotReachable);
}
