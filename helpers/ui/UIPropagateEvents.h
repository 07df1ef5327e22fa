// Forwards begin-drag, drag and end-drag to a given object or to its parent, so that dragging on
// a button inside a scroll view still scrolls.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace Helpers
{

class UIPropagateEvents : public Engine::Behaviour,
                          public Engine::IBeginDragHandler,
                          public Engine::IDragHandler,
                          public Engine::IEndDragHandler
{
public:
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    void SetPropagateObjectOverride(Engine::GameObject* go) { m_propagateObjectOverride = go; }
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_propagateObjectOverride", m_propagateObjectOverride);
    }

private:
    // The override when set, else the parent of its own object (nullptr at a root).
    Engine::GameObject* Target() const;

    Engine::Ref<Engine::GameObject> m_propagateObjectOverride; // optional
};

} // namespace Helpers
