// The look on the off-screen renderer (Mesa llvmpipe here, so times are a software rasteriser's):
// whole frames of the lit test scene (at full size and at a tenth, where the CPU side of the draws
// shows), and the opaque draw calls of a level holding 200 rocks and trees of the model kit, with
// the sun's shadows off and on. (Level 0 with and without shadows: GameBench's level 0 frame.)
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/platform/Offscreen.h"
#include "engine/platform/VideoDevice.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace Engine;

// Renders and reads back (which waits for the GPU) once per iteration.
void TimeFrames(benchmark::State& state, World& world, VideoDevice* video)
{
    RenderSystem* rs = world.GetOrCreateSystem<RenderSystem>();
    rs->SetVideoDevice(video);
    std::vector<uint8_t> pixels;
    Vec2i size;
    std::string error;
    for (auto _ : state)
    {
        rs->Render();
        rs->ReadPixels(pixels, size, error);
    }
    const RenderStats& s = rs->LastFrameStats();
    state.counters["draw_calls"] = double(s.drawCalls);
    state.counters["batches3d"] = double(s.batches3d);
    state.counters["shadow_casters"] = double(s.shadowCasters);
}

std::unique_ptr<VideoDevice> Video(benchmark::State& state, Vec2i size)
{
    Screen::SetSizeOverride(size);
    std::string error;
    std::unique_ptr<VideoDevice> video = CreateOffscreenVideo(size, error);
    if (!video) state.SkipWithError(("no off-screen GL: " + error).c_str());
    return video;
}

GameObject* Place(const char* templatePath, Vec3 position, float yaw = 0, float scale = 1)
{
    std::string error;
    auto t = Template::LoadAsset(templatePath, error);
    if (!t) return nullptr;
    GameObject* go = Instantiate(*t, position, Quat(glm::radians(Vec3(0, yaw, 0))));
    if (go) go->transform()->SetLocalScale(Vec3(scale));
    return go;
}

void BM_LitTestSceneFrame(benchmark::State& state)
{
    const Vec2i size(int(state.range(0)), int(state.range(0)) * 16 / 9);
    auto video = Video(state, size);
    if (!video) return;
    {
        World world;
        SceneManager::LoadSceneNow(3);
        TimeFrames(state, world, video.get());
        SceneManager::Reset();
    }
    Screen::SetSizeOverride({0, 0});
}
BENCHMARK(BM_LitTestSceneFrame)
    ->Arg(540)
    ->Arg(54)
    ->ArgName("width")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// 200 rocks and trees of the kit on the kit's ground, in view of a camera of the game's angle,
// at the Low and High quality levels.
void BM_KitLevel200RocksAndTrees(benchmark::State& state)
{
    auto video = Video(state, {540, 960});
    if (!video) return;
    {
        World world;
        RenderSettings::Reset();
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 22, -22});
        cam->transform()->SetEulerAngles({45, 0, 0});
        cam->AddComponent<Camera>()->m_fieldOfView = 50;
        Light* sun = GameObject::Create("Sun")->AddComponent<Light>();
        sun->transform()->SetEulerAngles({50, -30, 0});
        sun->m_shadows = state.range(0) ? LightShadows::Soft : LightShadows::None;
        const int savedQuality = QualitySettings::GetQualityLevel();
        QualitySettings::SetQualityLevel(int(state.range(1)));
        Place("templates/kit/Ground.json", {0, 0, 0});
        const char* kinds[4] = {"templates/kit/Tree.json", "templates/kit/Pine.json",
                                "templates/kit/Rock.json", "templates/kit/RockSmall.json"};
        for (int i = 0; i < 200; ++i)
            Place(kinds[i % 4], {float(i % 20) * 1.6f - 15.0f, 0, float(i / 20) * 1.8f - 8.0f},
                  float(i * 37 % 360), 0.8f + 0.1f * float(i % 3));
        TimeFrames(state, world, video.get());
        QualitySettings::SetQualityLevel(savedQuality);
    }
    Screen::SetSizeOverride({0, 0});
}
BENCHMARK(BM_KitLevel200RocksAndTrees)
    ->ArgNames({"shadows", "quality"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
} // namespace
