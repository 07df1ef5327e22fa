/*
 * Works out how many screen pixels a canvas unit covers, fits root canvases to the screen with
 * that factor, and turns screen or world points into anchored positions. UpdateRect reads the
 * screen size, asks ScaleFactorFor for the factor and writes both into the RectTransform; a nested
 * canvas is left alone and takes its factor from the topmost enabled one. Canvases enter the
 * CanvasSystem's list when enabled and leave it when destroyed, and they pass frame updates and
 * focus loss on to the EventSystem. The safe area is state shared by the whole file, where a value
 * from Set wins over the launch option.
 */
#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(Canvas, "Canvas");

float Canvas::ScaleFactorFor(Vec2i screen) const
{
    // A zero or negative constant falls back to 1, because UpdateRect divides the screen size by
    // this result.
    if (m_scaleMode == CanvasScaleMode::ConstantPixelSize)
        return m_constantScaleFactor > 0 ? m_constantScaleFactor : 1.0f;
    if (screen.x <= 0 || screen.y <= 0 || m_referenceResolution.x <= 0 || m_referenceResolution.y <= 0)
        return 1.0f;
    // Blend in log space so that halving one side and doubling the other cancel out.
    const float logW = std::log2(static_cast<float>(screen.x) / m_referenceResolution.x);
    const float logH = std::log2(static_cast<float>(screen.y) / m_referenceResolution.y);
    const float match = std::clamp(m_matchWidthOrHeight, 0.0f, 1.0f);
    // With the 1080 x 1920 reference and match 0.5, a 2160 x 960 screen gives logs of 1 and -1, so
    // the factor is 1; 540 x 1920 gives -1 and 0, so about 0.71.
    return std::exp2(logW + (logH - logW) * match);
}

float Canvas::scaleFactor() const
{
    // The root has no enabled canvas above it, so the call below goes one level deep. The
    // const_cast is needed only because rootCanvas() is not const.
    if (!isRootCanvas())
        if (const Canvas* root = const_cast<Canvas*>(this)->rootCanvas(); root && root != this)
            return root->scaleFactor();
    return ScaleFactorFor(Screen::Size());
}

bool Canvas::isRootCanvas() const
{
    // Disabled canvases above do not count, so a nested canvas becomes a root when those above it
    // are switched off.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
            if (c->enabled()) return false;
    return true;
}

Canvas* Canvas::rootCanvas()
{
    Canvas* root = this;
    // The walk does not stop at the first match: the last enabled canvas found is the highest one.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
            if (c->enabled()) root = c;
    return root;
}

RectTransform* Canvas::rectTransform() const
{
    return dynamic_cast<RectTransform*>(transform());
}

void Canvas::UpdateRect()
{
    if (!isRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    const Vec2i screen = Screen::Size();
    const float s = ScaleFactorFor(screen);
    // In canvas units: a 540 x 960 screen at factor 0.5 gives 1080 x 1920, which the local scale
    // below brings back to 540 x 960 pixels.
    const Vec2 size = Vec2(screen) / s;
    // Anchors and pivot first: the size delta is the whole size only with collapsed anchors.
    if (rt->anchorMin() != Vec2(0.5f) || rt->anchorMax() != Vec2(0.5f))
        rt->SetAnchors(Vec2(0.5f), Vec2(0.5f));
    if (rt->pivot() != Vec2(0.5f)) rt->SetPivot(Vec2(0.5f));
    const Vec3 scale(s, s, 1.0f);
    if (rt->localScale() != scale) rt->SetLocalScale(scale);
    if (rt->localRotation() != Quat(1, 0, 0, 0)) rt->SetLocalRotation(Quat(1, 0, 0, 0));
    // The pivot is in the middle by now, so placing it at the screen's centre puts the rectangle's
    // corners on the screen's corners.
    const Vec3 centre(Vec2(screen) * 0.5f, 0.0f);
    if (rt->position() != centre) rt->SetPosition(centre);
    if (rt->sizeDelta() != size) rt->SetSizeDelta(size);
}

void Canvas::OnCreate()
{
    // With a plain transform rectTransform() is null and UpdateRect would leave the canvas
    // unfitted.
    if (!dynamic_cast<RectTransform*>(transform())) gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable()
{
    // Nothing undoes this on disable: RootCanvases passes over disabled canvases, and Register
    // ignores one that is already listed.
    if (CanvasSystem* sys = CanvasSystem::Get()) sys->Register(this);
    UpdateRect();
}

void Canvas::OnDestroy()
{
    // GetSystem rather than CanvasSystem::Get, which would create a system just to remove a canvas
    // from it.
    if (World* w = World::Current())
        if (CanvasSystem* sys = w->GetSystem<CanvasSystem>()) sys->Unregister(this);
}

void Canvas::OnApplicationFocus(bool hasFocus)
{
    if (hasFocus) return;
    if (World* w = World::Current())
        if (EventSystem* es = w->GetSystem<EventSystem>()) es->CancelAll();
}

void Canvas::OnUpdate()
{
    // The first canvas to update in a frame runs the frame's pointer events for all of them.
    if (EventSystem* es = EventSystem::Get()) es->Process();
}

// ---- safe area ----
namespace
{
std::optional<Rect> s_safeArea;
std::string s_reportedSafeArea; // a bad option is logged once, not every frame
} // namespace

bool SafeArea::Parse(const std::string& text, Rect& out)
{
    float v[4];
    char tail = 0;
    // The %c catches trailing text: "0,0,100,200x" converts five items and is refused. On failure
    // `out` keeps its old value.
    if (std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return false;
    // %f also accepts "inf" and "nan", which would pass the sign test below.
    for (float x : v)
        if (!std::isfinite(x)) return false;
    if (v[2] < 0 || v[3] < 0) return false;
    out = Rect(v[0], v[1], v[2], v[3]);
    return true;
}

Rect SafeArea::Get()
{
    const Vec2i s = Screen::Size();
    const Rect screen(0.0f, 0.0f, static_cast<float>(s.x), static_cast<float>(s.y));
    Rect r = screen;
    if (s_safeArea)
        r = *s_safeArea;
    else if (LaunchOptions::Has("safe-area"))
    {
        const std::string text = LaunchOptions::Get("safe-area");
        if (!Parse(text, r))
        {
            if (s_reportedSafeArea != text)
            {
                s_reportedSafeArea = text;
                Log::Error("safe-area \"{0}\": expected x,y,width,height in pixels; using the whole screen",
                           text);
            }
            r = screen;
        }
    }
    // Never outside the screen: an element fitted to it must stay visible.
    const Vec2 mn = glm::clamp(r.min(), screen.min(), screen.max());
    // Clamping from mn upwards keeps the size from going negative: on a 1080-wide screen, x 1200
    // with width 100 gives 1080 for both edges, so width 0.
    const Vec2 mx = glm::clamp(r.max(), mn, screen.max());
    return Rect::MinMax(mn, mx);
}

void SafeArea::Set(const Rect& r)
{
    // Stored unclipped; Get clips it to the screen size current at each call.
    s_safeArea = r;
}
void SafeArea::Clear()
{
    s_safeArea.reset();
    s_reportedSafeArea.clear();
}

// ---- placement ----
namespace CanvasUtility
{
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, Vec2& localPoint)
{
    return rect && rect->ScreenPointToLocalPoint(screenPoint, localPoint);
}

bool WorldToAnchoredPosition(const Camera* camera, Vec3 worldPoint, const RectTransform* element,
                             Vec2& anchoredPosition)
{
    if (!camera || !element) return false;
    const Vec3 screen = camera->WorldToScreenPoint(worldPoint);
    if (screen.z <= 0.0f) return false; // behind the camera: the projection would mirror it
    return ScreenPointToAnchoredPosition(element, Vec2(screen), anchoredPosition);
}

bool ScreenPointToAnchoredPosition(const RectTransform* element, Vec2 screenPoint, Vec2& anchoredPosition)
{
    if (!element) return false;
    Vec2 inParent = screenPoint;
    if (const auto* parent = dynamic_cast<const RectTransform*>(element->parent()))
    {
        if (!parent->ScreenPointToLocalPoint(screenPoint, inParent)) return false;
    }
    else if (const Transform* p = element->parent())
        inParent = Vec2(p->InverseTransformPoint(Vec3(screenPoint, 0.0f)));
    // The pivot sits at the local position; shift the anchored position by the same amount.
    const Vec2 local(element->localPosition());
    // The element is not moved, only measured. With the local position at (100, 50), the target at
    // (130, 40) and an anchored position of (0, -20), the result is (30, -30).
    anchoredPosition = element->anchoredPosition() + (inParent - local);
    return true;
}
} // namespace CanvasUtility
} // namespace Engine
