// UIPropagateEvents: drag events bubble on from the target upwards to the nearest handler.
#include "helpers/ui/UIPropagateEvents.h"

#include "engine/core/Registry.h"

namespace Helpers
{

// Passes the three drag events this object receives on to another object's hierarchy. Each handler
// asks Target() anew, so changing the override or the parent during a drag sends the remaining
// events elsewhere.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIPropagateEvents, "UIPropagateEvents");

Engine::GameObject* UIPropagateEvents::Target() const
{
    if (Engine::GameObject* go = m_propagateObjectOverride.Get())
    {
        return go;
    }
    // Starting at the parent matters: this component is itself a drag handler, so starting at its
    // own object would bring the event straight back here without end. An override must not lead
    // back here either.
    Engine::Transform* parent = transform()->parent();
    return parent ? parent->gameObject() : nullptr;
}

void UIPropagateEvents::OnBeginDrag(Engine::PointerEventData& eventData)
{
    Engine::ExecuteEvents::ExecuteHierarchy<Engine::IBeginDragHandler>(
        Target(), eventData, &Engine::IBeginDragHandler::OnBeginDrag);
}

void UIPropagateEvents::OnDrag(Engine::PointerEventData& eventData)
{
    Engine::ExecuteEvents::ExecuteHierarchy<Engine::IDragHandler>(Target(), eventData,
                                                                  &Engine::IDragHandler::OnDrag);
}

void UIPropagateEvents::OnEndDrag(Engine::PointerEventData& eventData)
{
    Engine::ExecuteEvents::ExecuteHierarchy<Engine::IEndDragHandler>(Target(), eventData,
                                                                     &Engine::IEndDragHandler::OnEndDrag);
}

} // namespace Helpers
