/*
 * Looks up a graphic's rectangle and nearest canvas afresh on every call, and by default hit-tests
 * the rectangle, missing when there is none.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace Engine
{
RectTransform* Graphic::rectTransform() const
{
    return dynamic_cast<RectTransform*>(transform());
}

Canvas* Graphic::canvas() const
{
    return gameObject()->GetComponentInParent<Canvas>(true);
}

bool Graphic::Raycast(Vec2 screenPoint) const
{
    const RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screenPoint);
}
} // namespace Engine
