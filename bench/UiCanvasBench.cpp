// Cost of the UI canvas per frame: building the draw list, laying out a scroll list, hit-testing
// a press, and stepping tweens — for a HUD-sized canvas and a long scroll list behind a mask.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Selectable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Engine;

namespace
{
// A canvas with a masked vertical list of `rows` rows, each a panel with an icon and a button.
struct ListCanvas
{
    std::unique_ptr<World> world;
    RectTransform* content = nullptr;

    explicit ListCanvas(int rows)
    {
        // The size is fixed before the canvas exists, so the layout at the end of the constructor
        // already works with 1080 x 1920. The destructor puts the override back to {0, 0} for
        // whichever benchmark runs next.
        Screen::SetSizeOverride({1080, 1920});
        world = std::make_unique<World>();
        GameObject* root = GameObject::Create("Canvas");
        root->AddComponent<Canvas>();
        GameObject* view = GameObject::Create("View", root->transform());
        auto* viewRt = view->AddComponent<RectTransform>();
        viewRt->SetSizeDelta({900, 1400});
        view->AddComponent<Image>();
        view->AddComponent<RectMask>();
        GameObject* c = GameObject::Create("Content", viewRt);
        content = c->AddComponent<RectTransform>();
        // The anchors span the full width at y = 1 and the pivot is also at y = 1, so the content
        // hangs from that edge of the view and a change of height moves only the opposite edge.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 0});
        auto* group = c->AddComponent<VerticalLayoutGroup>();
        group->spacing = 10;
        group->childControlWidth = true;
        group->childForceExpandHeight = false;
        // The height follows from the rows: 20 rows of 160 with 19 gaps of 10 make 3390, so even
        // the short list is longer than the 1400 view and part of it falls outside the mask.
        c->AddComponent<ContentSizeFitter>()->verticalFit = FitMode::PreferredSize;
        for (int i = 0; i < rows; ++i)
        {
            GameObject* row = GameObject::Create("Row" + std::to_string(i), content);
            row->AddComponent<RectTransform>()->SetSizeDelta({900, 160});
            row->AddComponent<Image>();
            GameObject* icon = GameObject::Create("Icon", row->transform());
            icon->AddComponent<RectTransform>()->SetSizeDelta({120, 120});
            icon->AddComponent<Image>();
            GameObject* button = GameObject::Create("Buy", row->transform());
            auto* brt = button->AddComponent<RectTransform>();
            brt->SetSizeDelta({200, 100});
            brt->SetAnchoredPosition({300, 0});
            button->AddComponent<Image>();
            button->AddComponent<Button>();
        }
        // Lays everything out once here, so that the draw-list and raycast loops start from a
        // finished layout.
        CanvasSystem::Get()->UpdateLayout(true);
    }
    ~ListCanvas() { Screen::SetSizeOverride({0, 0}); }
};

void BM_BuildDrawList(benchmark::State& state)
{
    ListCanvas ui(static_cast<int>(state.range(0)));
    // Kept across iterations, so its buffers can be reused as in a running game; the counters
    // below describe the last build.
    UiDrawList list;
    for (auto _ : state)
    {
        CanvasSystem::Get()->BuildDrawList(list);
        benchmark::DoNotOptimize(list.Vertices().data());
    }
    state.counters["vertices"] = static_cast<double>(list.Vertices().size());
    state.counters["batches"] = static_cast<double>(list.Batches().size());
}
BENCHMARK(BM_BuildDrawList)->Arg(20)->Arg(200);

void BM_RebuildLayout(benchmark::State& state)
{
    ListCanvas ui(static_cast<int>(state.range(0)));
    for (auto _ : state)
        CanvasSystem::Get()->UpdateLayout(true);
}
BENCHMARK(BM_RebuildLayout)->Arg(20)->Arg(200);

void BM_RaycastPress(benchmark::State& state)
{
    ListCanvas ui(static_cast<int>(state.range(0)));
    EventSystem* es = EventSystem::Get();
    // The x of 840 is the middle of the screen, 540, plus the 300 by which each button is offset
    // in its row. The result goes to DoNotOptimize so that the call cannot be dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(es->RaycastTop({840, 1500}));
}
BENCHMARK(BM_RaycastPress)->Arg(20)->Arg(200);

void BM_StepTweens(benchmark::State& state)
{
    Time::Reset();
    World world;
    const int n = static_cast<int>(state.range(0));
    std::vector<GameObject*> objects;
    for (int i = 0; i < n; ++i)
    {
        GameObject* go = GameObject::Create("Icon");
        objects.push_back(go);
        // One loop grows the icon to 1.2 and shrinks it back to 1.0 in 0.2 + 0.2 = 0.4 s, about 24
        // steps of 1/60 s. A million loops last 400,000 s, so no sequence is meant to finish while
        // the benchmark runs.
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::ScaleTo(go->transform(), 1.2f, 0.2f))
            .Append(Tweens::ScaleTo(go->transform(), 1.0f, 0.2f));
        s.SetLoops(1000000).SetUpdate(true);
    }
    double now = 0.0;
    for (auto _ : state)
    {
        // Step takes both the frame's length and the running total, so the two must advance
        // together. The measured time is that of the whole world step, tweens included.
        now += 1.0 / 60.0;
        world.Step(1.0 / 60.0, now);
    }
    // Counts one item per sequence and frame, which makes the rates for 100 and 1000 objects
    // comparable.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepTweens)->Arg(100)->Arg(1000);
} // namespace
