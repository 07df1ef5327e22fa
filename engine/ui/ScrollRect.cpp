/*
 * Moves a content rectangle through its anchored position in answer to drags, inertia and code.
 * Edges are measured in the viewport's local space, where CalculateOffset compares the two bounds
 * and tells how far the content is from a permitted place. OnBeginDrag stores a start, OnDrag
 * places the content relative to it, and OnLateUpdate samples the speed during the drag and plays
 * the glide or spring-back after it. These moves end in SetContentPosition, which raises
 * onValueChanged.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(ScrollRect, "ScrollRect");

namespace
{
// How far past an edge a drag of `overStretch` shows, for a view of `viewSize`: resistance grows.
float RubberDelta(float overStretch, float viewSize)
{
    if (viewSize <= 0) return 0.0f;
    // Approaches viewSize without reaching it: for a view of 100, a stretch of 100 shows about 35
    // and one of 1000 about 85. The sign follows overStretch.
    return (1.0f - 1.0f / (std::fabs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize *
           (overStretch < 0 ? -1.0f : 1.0f);
}
} // namespace

RectTransform* ScrollRect::viewport() const
{
    if (RectTransform* v = m_viewport.Get()) return v;
    return dynamic_cast<RectTransform*>(transform());
}

ScrollRect::Bounds ScrollRect::ViewBounds() const
{
    const RectTransform* v = viewport();
    if (!v) return {};
    const Rect r = v->rect();
    return {r.min(), r.max()};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const
{
    const RectTransform* v = viewport();
    const RectTransform* c = m_content.Get();
    if (!v || !c) return {};
    // Inverted extremes, so the first corner replaces both.
    Bounds b{Vec2(1e30f), Vec2(-1e30f)};
    for (const Vec3& w : c->GetWorldCorners())
    {
        Vec2 local;
        if (!v->ScreenPointToLocalPoint(Vec2(w), local)) return {};
        b.min = glm::min(b.min, local);
        b.max = glm::max(b.max, local);
    }
    // Content smaller than the view stays put at its pivot's side instead of drifting.
    const Bounds view = ViewBounds();
    // With a view 300 high, content 100 high and pivot y = 1, the excess of 200 all goes below:
    // the top edge stays the content's own and the content rests against the top of the view.
    const Vec2 excess = (view.max - view.min) - (b.max - b.min);
    const Vec2 pivot = c->pivot();
    for (int a = 0; a < 2; ++a)
        if (excess[a] > 0)
        {
            b.min[a] -= excess[a] * pivot[a];
            b.max[a] += excess[a] * (1.0f - pivot[a]);
        }
    return b;
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) const
{
    Vec2 offset(0.0f);
    if (movementType == ScrollMovementType::Unrestricted) return offset;
    const Bounds view = ViewBounds(), content = ContentBounds();
    // Tests the bounds as they would be after the move, without moving anything.
    const Vec2 mn = content.min + delta, mx = content.max + delta;
    if (horizontal)
    {
        // A gap at the left pulls the content left: if its left edge would be at 5 and the view
        // starts at 0, the offset is -5. ContentBounds is at least as large as the view, so gaps
        // on both sides do not occur together.
        if (mn.x > view.min.x)
            offset.x = view.min.x - mn.x;
        else if (mx.x < view.max.x)
            offset.x = view.max.x - mx.x;
    }
    if (vertical)
    {
        if (mx.y < view.max.y)
            offset.y = view.max.y - mx.y;
        else if (mn.y > view.min.y)
            offset.y = view.min.y - mn.y;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vec2 p)
{
    RectTransform* c = m_content.Get();
    if (!c) return;
    const Vec2 old = c->anchoredPosition();
    // A locked axis keeps its old value, and a move that changes nothing raises no event.
    if (!horizontal) p.x = old.x;
    if (!vertical) p.y = old.y;
    if (p == old) return;
    c->SetAnchoredPosition(p);
    onValueChanged.Invoke(normalizedPosition());
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&)
{
    m_velocity = Vec2(0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventData& e)
{
    RectTransform* v = viewport();
    if (!m_content || !v || !isActiveAndEnabled()) return;
    // From the press point, so the content stays under the finger through the drag threshold.
    if (!v->ScreenPointToLocalPoint(e.pressPosition, m_pointerStartLocal)) return;
    m_contentStartPosition = m_content->anchoredPosition();
    m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e)
{
    RectTransform* v = viewport();
    RectTransform* c = m_content.Get();
    if (!m_dragging || !c || !v) return;
    Vec2 local;
    if (!v->ScreenPointToLocalPoint(e.position, local)) return;
    // Counted from the start of the drag, not from the last event, so pulling past an edge and
    // back retraces the same path.
    Vec2 position = m_contentStartPosition + (local - m_pointerStartLocal) * scrollSensitivity;
    const Vec2 offset = CalculateOffset(position - c->anchoredPosition());
    // Now exactly on the edge. Elastic movement then gives back part of the stretch: 100 too far
    // in a view of 100 has offset -100, and subtracting about -35 leaves the content 35 past the
    // edge.
    position += offset;
    if (movementType == ScrollMovementType::Elastic)
    {
        const Bounds view = ViewBounds();
        for (int a = 0; a < 2; ++a)
            if (offset[a] != 0.0f) position[a] -= RubberDelta(offset[a], view.max[a] - view.min[a]);
    }
    SetContentPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&)
{
    // The velocity is kept, and OnLateUpdate glides on with it.
    m_dragging = false;
}

void ScrollRect::OnDisable()
{
    m_dragging = false;
    m_velocity = Vec2(0.0f);
    // Without this, a move made while disabled would count as speed in the first frame of a later
    // drag.
    m_hasPrev = false;
}

void ScrollRect::OnLateUpdate()
{
    RectTransform* c = m_content.Get();
    if (!c) return;
    const float dt = Time::UnscaledDeltaTime();
    const Vec2 offset = CalculateOffset(Vec2(0.0f));
    if (!m_dragging && dt > 0.0f && (offset != Vec2(0.0f) || m_velocity != Vec2(0.0f)))
    {
        Vec2 position = c->anchoredPosition();
        for (int a = 0; a < 2; ++a)
        {
            // Decided per axis: one axis can spring back while the other still glides. The spring
            // also works with inertia off.
            if (movementType == ScrollMovementType::Elastic && offset[a] != 0.0f)
            {
                float speed = m_velocity[a];
                position[a] = Math::SmoothDamp(position[a], position[a] + offset[a], speed, elasticity, dt);
                // Speeds below 1 unit per second are cut to zero so that the motion comes to rest.
                if (std::fabs(speed) < 1.0f) speed = 0.0f;
                m_velocity[a] = speed;
            }
            else if (inertia)
            {
                // The power makes the decay independent of the frame rate: at 0.135 a speed of
                // 1000 falls to about 367 after half a second, however many frames that took.
                m_velocity[a] *= std::pow(decelerationRate, dt);
                if (std::fabs(m_velocity[a]) < 1.0f) m_velocity[a] = 0.0f;
                position[a] += m_velocity[a] * dt;
            }
            else
                m_velocity[a] = 0.0f;
        }
        if (movementType == ScrollMovementType::Clamped)
        {
            // Checked against the new position, so the glide stops on the edge in this same frame,
            // and only the axis that hit it loses its speed.
            const Vec2 fix = CalculateOffset(position - c->anchoredPosition());
            position += fix;
            for (int a = 0; a < 2; ++a)
                if (fix[a] != 0.0f) m_velocity[a] = 0.0f;
        }
        SetContentPosition(position);
    }
    if (m_dragging && inertia && dt > 0.0f && m_hasPrev)
    {
        const Vec2 v = (c->anchoredPosition() - m_prevPosition) / dt;
        // Smooths the speed over several frames: at dt = 0.02 the new sample weighs 0.2, and from
        // 0.1 s on it replaces the old value.
        m_velocity = glm::mix(m_velocity, v, std::min(dt * 10.0f, 1.0f));
    }
    // Stored outside drags too, so the first frame of a drag has a position to compare with.
    m_prevPosition = c->anchoredPosition();
    m_hasPrev = true;
}

float ScrollRect::horizontalNormalizedPosition() const
{
    const Bounds view = ViewBounds(), content = ContentBounds();
    const float range = (content.max.x - content.min.x) - (view.max.x - view.min.x);
    // Nothing to scroll, and dividing by the range would blow up.
    if (range <= 1e-4f) return view.min.x > content.min.x ? 1.0f : 0.0f;
    // For a view from 0 to 100 and content from -50 to 250 this is 50 / 200 = 0.25. Content pulled
    // past an edge gives values outside 0 to 1.
    return (view.min.x - content.min.x) / range;
}

float ScrollRect::verticalNormalizedPosition() const
{
    const Bounds view = ViewBounds(), content = ContentBounds();
    const float range = (content.max.y - content.min.y) - (view.max.y - view.min.y);
    if (range <= 1e-4f) return view.min.y > content.min.y ? 1.0f : 0.0f;
    return (view.min.y - content.min.y) / range;
}

void ScrollRect::SetNormalizedPosition(Vec2 p)
{
    // The axes are set one after the other, so a change on both raises onValueChanged twice.
    SetNormalizedPositionAxis(p.x, 0);
    SetNormalizedPositionAxis(p.y, 1);
}

void ScrollRect::SetNormalizedPositionAxis(float value, int axis)
{
    RectTransform* c = m_content.Get();
    if (!c) return;
    const Bounds view = ViewBounds(), content = ContentBounds();
    const float range = (content.max[axis] - content.min[axis]) - (view.max[axis] - view.min[axis]);
    // The reverse of the getters: value 0.25 with a range of 200 and a view starting at 0 puts the
    // content's lower edge at -50. The value is not clamped.
    const float wantedMin = view.min[axis] - value * range;
    const float delta = wantedMin - content.min[axis];
    if (std::fabs(delta) < 1e-4f) return;
    Vec2 p = c->anchoredPosition();
    p[axis] += delta;
    const bool savedH = horizontal, savedV = vertical;
    horizontal = vertical = true; // code may set a position on an axis the player can't drag
    SetContentPosition(p);
    horizontal = savedH;
    vertical = savedV;
    // Stops an earlier glide from carrying the content away from the new position.
    m_velocity[axis] = 0.0f;
}
} // namespace Engine
