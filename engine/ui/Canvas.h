// A screen-space overlay canvas: its rectangle covers the screen, scaled so that the reference
// resolution (1080 x 1920 portrait) fits the screen with a logarithmic blend between matching
// the width (0) and the height (1); 0.5 by default. Children are drawn in hierarchy order,
// back to front; canvases by sorting order. Drives the frame's pointer events (EventSystem.h).
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace Engine
{
enum class CanvasScaleMode
{
    ConstantPixelSize,
    ScaleWithScreenSize
};
TOLLBROOK_ENUM(CanvasScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1})

class Canvas : public Behaviour
{
public:
    static constexpr float REFERENCE_WIDTH = 1080.0f;
    static constexpr float REFERENCE_HEIGHT = 1920.0f;

    // Screen pixels per canvas unit for the current screen.
    float scaleFactor() const;
    // The scale factor for a given screen [px] (the canvas scaler's rule).
    float ScaleFactorFor(Vec2i screenSize) const;

    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    CanvasScaleMode scaleMode() const { return m_scaleMode; }
    void SetScaleMode(CanvasScaleMode m) { m_scaleMode = m; }
    Vec2 referenceResolution() const { return m_referenceResolution; }
    void SetReferenceResolution(Vec2 r) { m_referenceResolution = r; }
    float matchWidthOrHeight() const { return m_matchWidthOrHeight; }
    void SetMatchWidthOrHeight(float m) { m_matchWidthOrHeight = m; }
    // Used by ConstantPixelSize.
    void SetConstantScaleFactor(float s) { m_constantScaleFactor = s; }

    // True when no canvas sits above this one (only root canvases fit the screen).
    bool isRootCanvas() const;
    Canvas* rootCanvas();
    RectTransform* rectTransform() const;

    // Fits the rectangle to the screen now (also done every frame before events and drawing).
    void UpdateRect();

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool hasFocus) override;

    void Fields(FieldVisitor& f) override
    {
        f("m_sortingOrder", m_sortingOrder);
        f("m_scaleMode", m_scaleMode);
        f("m_referenceResolution", m_referenceResolution);
        f("m_matchWidthOrHeight", m_matchWidthOrHeight);
        f("m_constantScaleFactor", m_constantScaleFactor);
    }

private:
    int m_sortingOrder = 0;
    CanvasScaleMode m_scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 m_referenceResolution{REFERENCE_WIDTH, REFERENCE_HEIGHT};
    float m_matchWidthOrHeight = 0.5f;
    float m_constantScaleFactor = 1.0f;
};

// The screen's safe area [px, origin bottom-left]: the whole screen unless set. Tests set it,
// and headless runs take the launch option "safe-area" ("x,y,width,height" in pixels) to stand
// in for a phone's notch and rounded corners. It is clipped to the screen.
class SafeArea
{
public:
    static Rect Get();
    static void Set(const Rect& r);
    static void Clear();
    // "x,y,width,height" [px]; false for anything else (negative sizes included).
    static bool Parse(const std::string& text, Rect& out);
};

// Placement of UI elements at screen points (world-to-canvas: pass the camera's screen point).
class Camera;

namespace CanvasUtility
{
// The anchored position that puts the element's pivot over a world point as the camera sees it
// (health bars, markers over buildings); false when the point is behind the camera.
bool WorldToAnchoredPosition(const Camera* camera, Vec3 worldPoint, const RectTransform* element,
                             Vec2& anchoredPosition);
// The anchored position that puts the element's pivot on the screen point [px]; false when the
// parent rectangle has collapsed.
bool ScreenPointToAnchoredPosition(const RectTransform* element, Vec2 screenPoint, Vec2& anchoredPosition);
// A screen point in a rectangle's local space (for drag handlers).
bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vec2 screenPoint, Vec2& localPoint);
} // namespace CanvasUtility
} // namespace Engine
