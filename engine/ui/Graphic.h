// Base of everything a canvas draws (Image, RawImage, Text): a colour, whether it catches the
// pointer, and a mesh in the element's local space that the canvas moves to the screen.
#pragma once

#include "engine/core/Component.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace Engine
{
class Canvas;
class Texture;

class Graphic : public Behaviour
{
public:
    const Color& color() const { return m_color; }
    void SetColor(const Color& c) { m_color = c; }
    // Pointer hits stop at the topmost raycast target (and bubble from there).
    bool raycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool v) { m_raycastTarget = v; }

    // A multiplier on top of the colour, owned by selectables (press / disabled tint) and
    // toggles (checkmark shown); not saved, so it never overwrites what the game sets.
    const Color& tint() const { return m_tint; }
    void SetTint(const Color& c) { m_tint = c; }

    RectTransform* rectTransform() const;
    // The nearest canvas up the hierarchy (nullptr outside any canvas).
    Canvas* canvas() const;

    // Triangles in the element's local space [canvas units]; `pixelScale` is screen pixels per
    // canvas unit (the canvas scale factor), for graphics that rasterise at screen resolution.
    virtual void PopulateMesh(std::vector<UiVertex>& out, const Texture*& texture, float pixelScale) = 0;
    // Whether a screen point hits this graphic (the rectangle by default).
    virtual bool Raycast(Vec2 screenPoint) const;
    // Preferred size for layout groups and size fitters [canvas units]; < 0 = none.
    virtual Vec2 PreferredSize() const { return {-1.0f, -1.0f}; }

    void Fields(FieldVisitor& f) override
    {
        f("m_color", m_color);
        f("m_raycastTarget", m_raycastTarget);
    }

protected:
    Color m_color = Color::White();
    bool m_raycastTarget = true;
    Color m_tint = Color::White();
};
} // namespace Engine
