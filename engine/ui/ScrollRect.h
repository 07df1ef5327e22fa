// A draggable view of a content rectangle inside a viewport: drag to move, inertia after a
// flick, elastic or clamped edges, normalised position. Runs on unscaled time (menus scroll
// while the game is paused). Buttons inside it still click; a drag that starts on one scrolls.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEvent.h"

namespace Engine
{
enum class ScrollMovementType
{
    Unrestricted,
    Elastic,
    Clamped
};
TOLLBROOK_ENUM(ScrollMovementType, {"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2})

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler
{
public:
    RectTransform* content() const { return m_content.Get(); }
    void SetContent(RectTransform* c) { m_content = c; }
    // The viewport (this object's rectangle when unset).
    RectTransform* viewport() const;
    void SetViewport(RectTransform* v) { m_viewport = v; }

    bool horizontal = true;
    bool vertical = true;
    ScrollMovementType movementType = ScrollMovementType::Elastic;
    float elasticity = 0.1f; // [s] smoothing time back inside the edges
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity kept after one second
    float scrollSensitivity = 1.0f;

    // [canvas units per s]
    Vec2 velocity() const { return m_velocity; }
    void SetVelocity(Vec2 v) { m_velocity = v; }
    void StopMovement() { m_velocity = Vec2(0.0f); }
    bool IsDragging() const { return m_dragging; }

    // 0 = left / bottom edge of the content in view, 1 = right / top.
    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const;
    float verticalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionAxis(v, 1); }

    // The content's position changed (drag, glide or normalised position).
    UiEvent<Vec2> onValueChanged;

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnLateUpdate() override;
    void OnDisable() override;

    void Fields(FieldVisitor& f) override
    {
        f("m_content", m_content);
        f("m_viewport", m_viewport);
        f("m_horizontal", horizontal);
        f("m_vertical", vertical);
        f("m_movementType", movementType);
        f("m_elasticity", elasticity);
        f("m_inertia", inertia);
        f("m_decelerationRate", decelerationRate);
        f("m_scrollSensitivity", scrollSensitivity);
    }

private:
    struct Bounds
    {
        Vec2 min{0.0f}, max{0.0f};
    };
    Bounds ViewBounds() const;
    // The content's rectangle in the viewport's space, grown to the view's size when smaller.
    Bounds ContentBounds() const;
    // How far the content must move to be back within the edges after moving by delta.
    Vec2 CalculateOffset(Vec2 delta) const;
    void SetContentPosition(Vec2 anchoredPosition);
    void SetNormalizedPositionAxis(float value, int axis);

    Ref<RectTransform> m_content;
    Ref<RectTransform> m_viewport;
    Vec2 m_velocity{0.0f};
    bool m_dragging = false;
    Vec2 m_pointerStartLocal{0.0f};
    Vec2 m_contentStartPosition{0.0f};
    Vec2 m_prevPosition{0.0f};
    bool m_hasPrev = false;
};
} // namespace Engine
