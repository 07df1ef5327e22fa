// What the event system tells UI components about a pointer, and the handler interfaces they
// implement to hear it. A component gets an event when it is the nearest handler of that kind
// on the hit object or above it (bubbling), and only while it is active and enabled.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace Engine
{
struct PointerEventData
{
    int pointerId = 0;
    Vec2 position{0.0f};      // [px] screen, origin bottom-left
    Vec2 delta{0.0f};         // [px] since the previous event of this pointer
    Vec2 pressPosition{0.0f}; // [px] where it went down
    double pressTime = 0.0;   // [s, unscaled] when it went down
    // The topmost raycast target under the pointer now (nullptr over nothing).
    Ref<GameObject> pointerCurrentRaycast;
    // The raycast target it went down on, and the handlers that took the press and the drag.
    Ref<GameObject> rawPointerPress;
    Ref<GameObject> pointerPress;
    Ref<GameObject> pointerDrag;
    bool dragging = false;
    // Cleared when a drag takes over: a press that became a drag is no click.
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    // A handler may mark the event used (informational; delivery does not stop).
    bool used = false;
    void Use() { used = true; }
};

class IPointerDownHandler
{
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler
{
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler
{
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

// Sent at press time to the object that would be dragged (a scroll rect stops gliding here).
class IInitializePotentialDragHandler
{
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler
{
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler
{
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler
{
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

namespace ExecuteEvents
{
// Whether a component may take events: behaviours only while active and enabled.
bool CanReceive(Component* c);

// The handlers of type H on the object itself (active and enabled ones).
template <class H> std::vector<H*> HandlersOn(GameObject* go)
{
    std::vector<H*> out;
    if (!go || !go->activeInHierarchy() || go->IsDestroyPending()) return out;
    for (const auto& c : go->Components())
        if (auto* h = dynamic_cast<H*>(c.get()); h && CanReceive(c.get())) out.push_back(h);
    return out;
}

// The nearest object from `go` upwards that has a handler of type H.
template <class H> GameObject* GetEventHandler(GameObject* go)
{
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
        if (!HandlersOn<H>(t->gameObject()).empty()) return t->gameObject();
    return nullptr;
}

// Calls every handler of type H on `go`; false when it has none.
template <class H> bool Execute(GameObject* go, PointerEventData& data, void (H::*method)(PointerEventData&))
{
    const std::vector<H*> handlers = HandlersOn<H>(go);
    if (handlers.empty()) return false;
    // Handlers may destroy or deactivate things: each is re-checked before its call.
    std::vector<Ref<Component>> refs;
    for (H* h : handlers)
        refs.emplace_back(dynamic_cast<Component*>(h));
    for (auto& r : refs)
        if (Component* c = r.Get(); c && CanReceive(c))
            if (H* h = dynamic_cast<H*>(c)) (h->*method)(data);
    return true;
}

// Bubbles: the event goes to the nearest object from `go` upwards that handles it; returns that
// object, or nullptr when none handled it or the handler destroyed it.
template <class H>
GameObject* ExecuteHierarchy(GameObject* go, PointerEventData& data, void (H::*method)(PointerEventData&))
{
    GameObject* target = GetEventHandler<H>(go);
    if (!target) return nullptr;
    const Ref<GameObject> ref(target);
    Execute<H>(target, data, method);
    return ref.Get();
}
} // namespace ExecuteEvents
} // namespace Engine
