// Clips the drawing and the pointer hits of its descendants to its own rectangle (scroll views).
// Nested masks intersect. The rectangle is taken axis-aligned on the screen.
#pragma once

#include "engine/core/Component.h"

namespace Engine
{
class RectMask : public Behaviour
{
public:
    // Extra margin [canvas units] taken off each side of the clip rectangle.
    float padding() const { return m_padding; }
    void SetPadding(float p) { m_padding = p; }
    void Fields(FieldVisitor& f) override { f("m_padding", m_padding); }

private:
    float m_padding = 0.0f;
};
} // namespace Engine
