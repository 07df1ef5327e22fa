// The world's canvases: keeps them in sorting order, walks their graphics in draw order (back to
// front) with the effects of canvas groups and rect masks, runs layout once a frame, and builds
// the renderer's UI draw list. Works headless; only BuildDrawList needs a renderer to be useful.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/render/UiDrawList.h"

#include <vector>

namespace Engine
{
class Canvas;
class Graphic;
class RectTransform;
class Transform;

class CanvasSystem : public WorldSystem
{
public:
    // The current world's system (made on first use; nullptr without a world).
    static CanvasSystem* Get();
    // Installs the canvas as the renderer's overlay (again, if something replaced it).
    CanvasSystem();

    void Register(Canvas* canvas);
    void Unregister(Canvas* canvas);
    // Enabled root canvases, by sorting order (then by when they were enabled).
    std::vector<Canvas*> RootCanvases() const;

    struct DrawItem
    {
        Graphic* graphic = nullptr;
        RectTransform* rect = nullptr; // the graphic's (nullptr: not under a rect transform)
        float alpha = 1.0f;            // canvas-group alpha
        bool interactable = true;      // canvas-group interactable
        bool blocksRaycasts = true;    // canvas-group blocks raycasts
        bool clipped = false;
        Vec4 clip{0.0f};          // [px] x0, y0, x1, y1 of the rect masks above
        float canvasScale = 1.0f; // [px per canvas unit] of the root canvas
    };
    // Active, enabled graphics of every root canvas, back to front. A subtree wholly outside the
    // rect masks above it is left out without being walked: nothing in it can be seen or hit.
    void CollectGraphics(std::vector<DrawItem>& out) const;

    // Bounds [the parent's space] of every rectangle in the transform's subtree, active or not;
    // false when there is none. Kept in each rect transform and measured again only below
    // where something changed (Transform::subtreeChanged).
    static bool SubtreeExtent(Transform* t, Vec3& min, Vec3& max);

    // Fits root canvases to the screen and rebuilds layout groups (once per frame unless forced).
    void UpdateLayout(bool force = false);
    // Fills the list (cleared first) with this frame's UI, back to front.
    void BuildDrawList(UiDrawList& list);

    void OnRender() override { UpdateLayout(); }

private:
    std::vector<Ref<Canvas>> m_canvases; // in the order they were enabled
    int64_t m_layoutFrame = -1;
    std::vector<UiVertex> m_scratch;
    std::vector<DrawItem> m_items;
};
} // namespace Engine
