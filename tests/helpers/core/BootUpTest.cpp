// BootUp on a scratch assets folder whose main scene takes many frames to build: the delay,
// the switch to the main scene, and a bar that cannot fill before its smoothing time.
#include "helpers/core/BootUp.h"

#include "engine/core/Assets.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace
{
// Runs the boot scene from files written to a scratch folder until it gives way to the main scene.
// SetUp writes the scene index and a main scene with many roots, then points the asset root there.
// WriteBoot adds the boot scene with the timings a test wants, loads it, and looks up the
// component and its bar. The tests step the world until the boot object is gone, which is how they
// know that the switch has happened.
class BootUpTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The process id keeps test processes running at the same time from writing to each
        // other's folder.
        scratch = std::filesystem::temp_directory_path() / ("tollbrook-bootup-" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratch / "scenes");
        // The order gives the build indices: boot is 0, which WriteBoot loads, and main is 1. The
        // unnamed stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(scratch / "scenes" / "index.json")
            << R"({"scenes": ["scenes/boot.json", "scenes/main.json"]})";
        nlohmann::json main = {{"name", "Main"}, {"objects", nlohmann::json::array()}};
        for (int i = 0; i < MAIN_SCENE_ROOTS; ++i)
        {
            main["objects"].push_back({{"name", "Prop " + std::to_string(i)}});
        }
        std::ofstream(scratch / "scenes" / "main.json") << main.dump();
        Engine::Assets::SetRoot(scratch.string());
    }
    void TearDown() override
    {
        // The world goes first, so the scenes are down before their files are deleted.
        WorldTest::TearDown();
        std::filesystem::remove_all(scratch);
    }
    void WriteBoot(float delay, float smoothTime, bool async = true)
    {
        nlohmann::json boot = nlohmann::json::parse(R"({"name": "Boot", "objects": [{
            "name": "BootUp",
            "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "BootUp", "m_loadingBar": "Bar"}],
            "children": [{"name": "Bar", "components": [{"type": "RectTransform"},
                                                       {"type": "Image", "m_type": "Filled", "m_fillAmount": 0.3}]}]
        }]})");
        // Index 2 is the BootUp component, after RectTransform and Canvas; adding a component
        // before it in the text above would shift it.
        nlohmann::json& fields = boot["objects"][0]["components"][2];
        fields["m_delayLoadScene"] = delay;
        fields["m_loadAsync"] = async;
        fields["m_maxSmoothLoadingTime"] = smoothTime;
        std::ofstream(scratch / "scenes" / "boot.json") << boot.dump();
        ASSERT_TRUE(Engine::SceneManager::LoadSceneNow(0));
        bootUp = world->FindObjectOfType<Helpers::BootUp>();
        ASSERT_NE(bootUp, nullptr);
        // The raw pointer dangles once the boot scene is unloaded. The reference turns false at
        // that point, so the loops test it before using the pointer.
        bootUpRef = bootUp;
        bar = world->Find("Bar")->GetComponent<Engine::Image>();
        ASSERT_NE(bar, nullptr);
    }

    static constexpr int MAIN_SCENE_ROOTS = 240; // one root is built per frame: 4 s
    std::filesystem::path scratch;
    Helpers::BootUp* bootUp = nullptr;
    Engine::Ref<Helpers::BootUp> bootUpRef;
    Engine::Image* bar = nullptr;
};

TEST_F(BootUpTest, ShouldWaitTheDelayThenLoadTheMainSceneWithASmoothedBar)
{
    WriteBoot(0.5f, 2.0f);
    double loadStartedAt = -1.0;
    float lastFill = 0.0f;
    while (bootUpRef)
    {
        Step();
        // The step may have destroyed the boot object, and everything below reads through raw
        // pointers into that scene.
        if (!bootUpRef)
        {
            break;
        }
        // -1 marks that loading hasn't been seen yet, so only the first loading frame sets the
        // start time.
        if (bootUp->IsLoading() && loadStartedAt < 0.0)
        {
            loadStartedAt = realtime;
            EXPECT_GE(realtime, FRAME + 0.5) << "not before the delay";
        }
        const float fill = bootUp->LoadingBarFill();
        EXPECT_FLOAT_EQ(bar->fillAmount(), fill) << "the bar's image shows the fill";
        EXPECT_GE(fill, lastFill) << "the bar never goes back, at " << realtime;
        EXPECT_LE(fill, 1.0f);
        // The main scene takes about 4 s to build, longer than the 2 s smoothing time, so this
        // window lies wholly within the loading.
        if (loadStartedAt >= 0.0 && realtime - loadStartedAt < 2.0)
        {
            EXPECT_LT(fill, 1.0f) << "full before the smoothing time, at " << realtime;
        }
        lastFill = fill;
        // Ends the loop if the switch never happens.
        ASSERT_LT(realtime, 30.0);
    }
    EXPECT_GT(lastFill, 0.5f) << "the bar showed the progress";
    EXPECT_EQ(Engine::SceneManager::ActiveSceneIndex(), 1);
    EXPECT_NE(world->Find("Prop 0"), nullptr);
}

TEST_F(BootUpTest, ShouldLoadAtOnceWhenNotAsynchronous)
{
    WriteBoot(0.25f, 2.0f, false);
    int frames = 0;
    while (bootUpRef && frames < 100)
    {
        Step();
        ++frames;
    }
    EXPECT_FALSE(bootUpRef);
    // 240 roots in 4 s means frames of 1/60 s, so the limit is 0.25 + 0.05 = 0.30 s. Building one
    // root per frame would take far longer.
    EXPECT_LE(frames * FRAME, 0.25 + 3 * FRAME);
    // The last of the 240 roots, numbered from 0, so finding it means that the build reached the
    // end of the list.
    EXPECT_NE(world->Find("Prop 239"), nullptr) << "the whole scene in one go";
}

} // namespace
