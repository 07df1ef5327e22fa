#include "engine/ui/CanvasSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
// The render system asks for the overlay once per rendered frame; the current world's canvases
// answer. Installed at start-up and whenever a world makes its canvas system.
void InstallOverlay()
{
    UiDrawList::SetOverlayBuilder(
        [](UiDrawList& list, Vec2i)
        {
            list.Clear();
            if (World* w = World::Current())
                if (CanvasSystem* sys = w->GetSystem<CanvasSystem>()) sys->BuildDrawList(list);
        });
}
const bool s_overlayInstalled = []
{
    InstallOverlay();
    return true;
}();

struct WalkState
{
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool clipped = false;
    Vec4 clip{0.0f};
    float canvasScale = 1.0f;
};

void Grow(Vec3& mn, Vec3& mx, bool& any, const Vec3& p)
{
    mn = any ? glm::min(mn, p) : p;
    mx = any ? glm::max(mx, p) : p;
    any = true;
}

// The bounds of a box after an affine matrix (the centre moved, the half-size through the
// matrix's absolute values): the same box as its eight corners would give, for less work.
void TransformBox(const Mat4& m, const Vec3& mn, const Vec3& mx, Vec3& outMin, Vec3& outMax)
{
    const Vec3 centre = Vec3(m * Vec4((mn + mx) * 0.5f, 1.0f));
    const Vec3 half = (mx - mn) * 0.5f;
    Vec3 reach(0.0f);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            reach[r] += std::fabs(m[c][r]) * half[c];
    outMin = centre - reach;
    outMax = centre + reach;
}

void Walk(Transform* t, WalkState state, std::vector<CanvasSystem::DrawItem>& out)
{
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy() || go->IsDestroyPending()) return;
    auto* rect = dynamic_cast<RectTransform*>(t);
    if (rect) rect->SyncPlacement(); // parents before children
    // One pass over the components: groups and masks on this object apply to its own graphics
    // too, so graphics are collected first and emitted after.
    bool ignoreParents = false;
    float alpha = 1.0f;
    bool interactable = true, blocks = true;
    Graphic* graphics[4];
    int graphicCount = 0;
    std::vector<Graphic*> moreGraphics;
    const RectMask* mask = nullptr;
    const auto& comps = go->Components();
    for (size_t i = 1; i < comps.size(); ++i) // [0] is the transform
    {
        Component* comp = comps[i].get();
        if (auto* g = dynamic_cast<Graphic*>(comp))
        {
            if (!g->isActiveAndEnabled()) continue;
            if (graphicCount < 4)
                graphics[graphicCount++] = g;
            else
                moreGraphics.push_back(g);
        }
        else if (auto* cg = dynamic_cast<CanvasGroup*>(comp))
        {
            if (!cg->enabled()) continue;
            alpha *= cg->alpha();
            interactable = interactable && cg->interactable();
            blocks = blocks && cg->blocksRaycasts();
            ignoreParents = ignoreParents || cg->ignoreParentGroups();
        }
        else if (auto* m = dynamic_cast<RectMask*>(comp); m && m->enabled())
            mask = m;
    }
    if (ignoreParents)
    {
        state.alpha = alpha;
        state.interactable = interactable;
        state.blocksRaycasts = blocks;
    }
    else
    {
        state.alpha *= alpha;
        state.interactable = state.interactable && interactable;
        state.blocksRaycasts = state.blocksRaycasts && blocks;
    }
    if (mask)
        if (RectTransform* rt = rect)
        {
            const Rect r = rt->ScreenRect();
            const float pad = mask->padding() * std::fabs(rt->lossyScale().x);
            Vec4 clip(r.x + pad, r.y + pad, r.x + r.width - pad, r.y + r.height - pad);
            if (state.clipped)
                clip = Vec4(std::max(clip.x, state.clip.x), std::max(clip.y, state.clip.y),
                            std::min(clip.z, state.clip.z), std::min(clip.w, state.clip.w));
            state.clipped = true;
            state.clip = clip;
        }
    auto emit = [&](Graphic* g)
    {
        out.push_back({g, rect, state.alpha, state.interactable, state.blocksRaycasts, state.clipped,
                       state.clip, state.canvasScale});
    };
    for (int i = 0; i < graphicCount; ++i)
        emit(graphics[i]);
    for (Graphic* g : moreGraphics)
        emit(g);
    if (!state.clipped)
    {
        for (Transform* child : t->Children())
            Walk(child, state, out);
        return;
    }
    // Under a mask, a child whose whole subtree lies outside the clip is skipped unwalked; the
    // half-pixel margin keeps float rounding from culling what touches the edge.
    const Mat4 world = t->localToWorldMatrix();
    constexpr float MARGIN = 0.5f; // [px]
    for (Transform* child : t->Children())
    {
        Vec3 mn, mx;
        if (CanvasSystem::SubtreeExtent(child, mn, mx))
        {
            Vec3 smn, smx;
            TransformBox(world, mn, mx, smn, smx);
            if (smn.x > state.clip.z + MARGIN || smn.y > state.clip.w + MARGIN ||
                smx.x < state.clip.x - MARGIN || smx.y < state.clip.y - MARGIN)
                continue;
        }
        Walk(child, state, out);
    }
}

} // namespace

bool CanvasSystem::SubtreeExtent(Transform* t, Vec3& outMin, Vec3& outMax)
{
    auto* rt = dynamic_cast<RectTransform*>(t);
    if (rt && !t->subtreeChanged())
    {
        outMin = rt->m_extentMin;
        outMax = rt->m_extentMax;
        return true;
    }
    // In this transform's own space first: its rectangle and its children's extents.
    Vec3 mn(0.0f), mx(0.0f);
    bool any = false;
    if (rt)
    {
        rt->SyncPlacement();
        const Rect r = rt->rect();
        Grow(mn, mx, any, Vec3(r.x, r.y, 0.0f));
        Grow(mn, mx, any, Vec3(r.x + r.width, r.y + r.height, 0.0f));
    }
    for (Transform* child : t->Children())
    {
        Vec3 cmn, cmx;
        if (!SubtreeExtent(child, cmn, cmx)) continue;
        Grow(mn, mx, any, cmn);
        Grow(mn, mx, any, cmx);
    }
    // Cleared only now that everything below is measured (plain transforms keep no measure, but
    // clearing their flag lets a later change below reach the rect transforms above them).
    t->ClearSubtreeChanged();
    if (!any) return false;
    TransformBox(t->LocalMatrix(), mn, mx, outMin, outMax);
    if (rt)
    {
        rt->m_extentMin = outMin;
        rt->m_extentMax = outMax;
    }
    return true;
}

CanvasSystem::CanvasSystem()
{
    InstallOverlay();
}

CanvasSystem* CanvasSystem::Get()
{
    World* w = World::Current();
    return w ? w->GetOrCreateSystem<CanvasSystem>() : nullptr;
}

void CanvasSystem::Register(Canvas* canvas)
{
    for (const Ref<Canvas>& r : m_canvases)
        if (r.Get() == canvas) return;
    m_canvases.emplace_back(canvas);
}

void CanvasSystem::Unregister(Canvas* canvas)
{
    m_canvases.erase(std::remove_if(m_canvases.begin(), m_canvases.end(),
                                    [&](const Ref<Canvas>& r) { return !r || r.Get() == canvas; }),
                     m_canvases.end());
}

std::vector<Canvas*> CanvasSystem::RootCanvases() const
{
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& r : m_canvases)
        if (Canvas* c = r.Get(); c && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder() < b->sortingOrder(); });
    return out;
}

void CanvasSystem::CollectGraphics(std::vector<DrawItem>& out) const
{
    out.clear();
    for (Canvas* c : RootCanvases())
    {
        WalkState state;
        state.canvasScale = c->scaleFactor();
        Walk(c->transform(), state, out);
    }
}

void CanvasSystem::UpdateLayout(bool force)
{
    const int64_t frame = Time::FrameCount();
    if (!force && frame == m_layoutFrame) return;
    m_layoutFrame = frame;
    for (Canvas* c : RootCanvases())
    {
        c->UpdateRect();
        LayoutRebuilder::RebuildTree(c->rectTransform());
    }
}

void CanvasSystem::BuildDrawList(UiDrawList& list)
{
    list.Clear();
    UpdateLayout();
    CollectGraphics(m_items);
    const Vec2i screen = Screen::Size();
    const Vec4 screenClip(0.0f, 0.0f, static_cast<float>(screen.x), static_cast<float>(screen.y));
    for (const DrawItem& item : m_items)
    {
        Graphic* g = item.graphic;
        RectTransform* rt = item.rect;
        if (!rt) continue;
        Color tint = g->color();
        const Color& t2 = g->tint();
        tint = Color(tint.r * t2.r, tint.g * t2.g, tint.b * t2.b, tint.a * t2.a * item.alpha);
        if (tint.a <= 0.0f) continue;
        // Skip what the masks (or the screen) hide entirely: long scroll lists stay cheap.
        const Mat4 m = rt->localToWorldMatrix();
        Vec2 mn(1e30f), mx(-1e30f);
        for (const Vec3& c : rt->GetLocalCorners())
        {
            const Vec2 p(m * Vec4(c, 1.0f));
            mn = glm::min(mn, p);
            mx = glm::max(mx, p);
        }
        const Vec4 clip = item.clipped ? item.clip : screenClip;
        if (mn.x > clip.z || mn.y > clip.w || mx.x < clip.x || mx.y < clip.y) continue;

        m_scratch.clear();
        const Texture* texture = nullptr;
        // Text rasterises at the canvas scale, not at the animated one: a window that pops in
        // by scale must not make a glyph atlas for every size it passes through.
        g->PopulateMesh(m_scratch, texture, item.canvasScale);
        if (m_scratch.empty()) continue;
        for (UiVertex& v : m_scratch)
        {
            const Vec4 p = m * Vec4(v.position, 0.0f, 1.0f);
            v.position = Vec2(p.x, p.y);
            v.color = Color(v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a);
        }
        list.AddTriangles(texture, m_scratch.data(), m_scratch.size(), item.clipped ? &item.clip : nullptr);
    }
}
} // namespace Engine
