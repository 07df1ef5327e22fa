// Rendering 2,000 cubes of 3 materials: building the render list (CPU: emission, culling,
// sorting, batching) with its draw-call count, and a whole frame through off-screen GL
// (Mesa llvmpipe here, so the GL figure is a software-rasteriser one).
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Offscreen.h"
#include "engine/platform/VideoDevice.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace Engine;

constexpr int CUBES = 2000;
constexpr Vec2i SCREEN{540, 960};

struct CubeField
{
    World world;
    Camera* camera = nullptr;
    // distinctTextures: the three materials differ by texture too (three batches), else only
    // by colour, which travels per instance (one batch).
    explicit CubeField(bool distinctTextures)
    {
        Screen::SetSizeOverride(SCREEN);
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 130, -60});
        cam->transform()->SetEulerAngles({65, 0, 0});
        camera = cam->AddComponent<Camera>();
        camera->m_fieldOfView = 60;
        GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
        // Three shared materials; every renderer still owns its instance (one tinted per cube).
        std::shared_ptr<Material> materials[3];
        const Color colors[3] = {{0.8f, 0.3f, 0.2f, 1}, {0.3f, 0.7f, 0.3f, 1}, {0.3f, 0.4f, 0.9f, 1}};
        for (int m = 0; m < 3; ++m)
        {
            materials[m] = Material::Create("Lit", colors[m]);
            if (distinctTextures)
            {
                auto t = std::make_shared<Texture>();
                const uint8_t px[4 * 4] = {255, 255, 255, 255, uint8_t(200 + m * 20), 200,
                                           200, 255, 200, 200, uint8_t(200 + m * 20), 255,
                                           255, 255, 255, 255};
                t->SetPixels(2, 2, px);
                materials[m]->SetMainTexture(t);
            }
        }
        for (int i = 0; i < CUBES; ++i)
        {
            GameObject* go = GameObject::Create("Cube");
            go->transform()->SetPosition({float(i % 50) * 1.5f - 37.0f, 0.5f, float(i / 50) * 1.5f - 20.0f});
            go->transform()->SetEulerAngles({0, float(i * 7 % 360), 0});
            go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
            MeshRenderer* r = go->AddComponent<MeshRenderer>();
            r->SetSharedMaterial(materials[i % 3]);
            if (i % 5 == 0) r->material()->SetColor({1, 1, 1, 1}); // an instance with its own colour
        }
    }
    ~CubeField() { Screen::SetSizeOverride({0, 0}); }
};

void BM_RenderListBuild2000Cubes3Materials(benchmark::State& state)
{
    CubeField field(state.range(0) != 0);
    RenderList list;
    const std::vector<Renderer*>& renderers = RenderSystem::Get()->Renderers();
    for (auto _ : state)
    {
        list.Build(RenderView::FromCamera(*field.camera), renderers);
        benchmark::DoNotOptimize(list.batches.data());
    }
    state.counters["draw_calls"] = double(list.batches.size());
    state.counters["instances"] = double(list.instances.size());
    state.counters["culled"] = double(list.culled);
}
BENCHMARK(BM_RenderListBuild2000Cubes3Materials)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("textures")
    ->Unit(benchmark::kMicrosecond);

void BM_RenderFrame2000CubesOffscreenGl(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<VideoDevice> video = CreateOffscreenVideo(SCREEN, error);
    if (!video)
    {
        state.SkipWithError(("no off-screen GL: " + error).c_str());
        return;
    }
    {
        CubeField field(state.range(0) != 0);
        RenderSystem* rs = field.world.GetOrCreateSystem<RenderSystem>();
        rs->SetVideoDevice(video.get());
        std::vector<uint8_t> pixels;
        Vec2i size;
        // Untimed first frames: shader compilation and the first uploads happen here.
        for (int i = 0; i < 3; ++i)
        {
            rs->Render();
            rs->ReadPixels(pixels, size, error);
        }
        for (auto _ : state)
        {
            rs->Render();
            // Reading back waits for the GPU, so the time covers the whole frame.
            rs->ReadPixels(pixels, size, error);
        }
        state.counters["draw_calls"] = double(rs->LastFrameStats().drawCalls);
        state.counters["instances"] = double(rs->LastFrameStats().instances);
    }
}
BENCHMARK(BM_RenderFrame2000CubesOffscreenGl)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("textures")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
} // namespace
