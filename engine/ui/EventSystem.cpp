/*
 * Turns the frame's input events into handler calls on UI objects. Process does this once per
 * frame: it fits the root canvases first, so that hits are tested against current rectangles, then
 * replays downs, moves and ups in order. A down creates the pointer's entry in m_pointers and
 * picks its press and drag targets, moves update that entry, and an up or CancelAll takes it out.
 * Targets are looked up again between handler calls, since a handler may destroy them.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/Graphic.h"
#include <algorithm>

namespace Engine
{
namespace ExecuteEvents
{
bool CanReceive(Component* c)
{
    if (!c || c->IsDestroyPending()) return false;
    // Only behaviours have an enabled state to test; other components can receive as long as they
    // are not being destroyed.
    if (auto* b = dynamic_cast<Behaviour*>(c)) return b->isActiveAndEnabled();
    return true;
}
} // namespace ExecuteEvents

EventSystem* EventSystem::Get()
{
    World* w = World::Current();
    return w ? w->GetOrCreateSystem<EventSystem>() : nullptr;
}

namespace
{
// Calls `hit` for every raycast target under the point, topmost first, until it returns false.
template <class F> void ForEachHit(Vec2 p, F&& hit)
{
    CanvasSystem* canvases = CanvasSystem::Get();
    if (!canvases) return;
    // Kept between calls to reuse its memory. The callback must not raycast itself, as that would
    // refill the list during the loop.
    thread_local std::vector<CanvasSystem::DrawItem> items;
    canvases->CollectGraphics(items);
    // CollectGraphics lists back to front, so the reverse order meets the topmost graphic first.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
    {
        const CanvasSystem::DrawItem& item = *it;
        if (!item.blocksRaycasts || !item.graphic->raycastTarget()) continue;
        // The clip's edges count as inside.
        if (item.clipped &&
            (p.x < item.clip.x || p.y < item.clip.y || p.x > item.clip.z || p.y > item.clip.w))
            continue;
        if (item.graphic->Raycast(p) && !hit(item.graphic->gameObject())) return;
    }
}
} // namespace

std::vector<GameObject*> EventSystem::RaycastAll(Vec2 p) const
{
    std::vector<GameObject*> out;
    ForEachHit(p,
               [&](GameObject* go)
               {
                   out.push_back(go);
                   return true;
               });
    return out;
}

GameObject* EventSystem::RaycastTop(Vec2 p) const
{
    GameObject* top = nullptr;
    ForEachHit(p,
               [&](GameObject* go)
               {
                   top = go;
                   return false;
               });
    return top;
}

bool EventSystem::IsPointerOverUI(int pointerId)
{
    EventSystem* es = Get();
    if (!es) return false;
    Vec2 p = Input::PointerPosition();
    // A negative id, or one with no press in progress, uses the general pointer position.
    if (pointerId >= 0)
        if (const PointerEventData* d = es->PointerData(pointerId)) p = d->position;
    return es->RaycastTop(p) != nullptr;
}

float EventSystem::dragThreshold() const
{
    // A negative setting means "derive from the screen": a short side of 1080 gives 20 px, while
    // 360 would give 6.7 and is raised to 10.
    if (m_dragThreshold >= 0.0f) return m_dragThreshold;
    const Vec2i s = Screen::Size();
    return std::max(10.0f, 10.0f * static_cast<float>(std::min(s.x, s.y)) / 540.0f);
}

const PointerEventData* EventSystem::PointerData(int pointerId) const
{
    auto it = m_pointers.find(pointerId);
    return it == m_pointers.end() ? nullptr : &it->second;
}

void EventSystem::Process()
{
    const int64_t frame = Time::FrameCount();
    if (frame == m_processedFrame) return;
    // Marked before any handler runs, so calls from the other canvases, or from a handler, return
    // at once in this frame.
    m_processedFrame = frame;
    if (CanvasSystem* canvases = CanvasSystem::Get())
        for (Canvas* c : canvases->RootCanvases())
            c->UpdateRect();
    // A copy: handlers may run code that feeds input (tests, tools).
    const std::vector<PointerEvent> events = Input::Events();
    for (const PointerEvent& e : events)
    {
        switch (e.type)
        {
        case PointerEvent::Type::Down:
            OnDown(e.id, e.position);
            break;
        case PointerEvent::Type::Move:
            OnMove(e.id, e.position);
            break;
        case PointerEvent::Type::Up:
            OnUp(e.id, e.position);
            break;
        }
    }
}

void EventSystem::OnDown(int id, Vec2 position)
{
    PointerEventData& d = m_pointers[id];
    // Nothing from an earlier press with the same id carries over.
    d = PointerEventData{};
    d.pointerId = id;
    d.position = d.pressPosition = position;
    d.pressTime = Time::UnscaledTime();
    d.eligibleForClick = true;
    GameObject* hit = RaycastTop(position);
    d.pointerCurrentRaycast = hit;
    d.rawPointerPress = hit;
    // The entry stays even without a hit, so PointerData still reports the position of a press on
    // empty space.
    if (!hit) return;
    // Handlers may destroy objects at once: hold only weak references across their calls.
    const Ref<GameObject> hitRef(hit);
    Ref<GameObject> press =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(hit, d, &IPointerDownHandler::OnPointerDown);
    // When nobody takes the down event, the click handler becomes the press target, so an element
    // that handles only clicks can still be clicked.
    if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(hitRef.Get());
    d.pointerPress = press;
    // Chosen separately from the press target, so the two may be different objects; OnMove settles
    // which one keeps the pointer.
    if (GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(hitRef.Get()))
    {
        d.pointerDrag = drag;
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(
            drag, d, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
}

void EventSystem::OnMove(int id, Vec2 position)
{
    auto it = m_pointers.find(id);
    if (it == m_pointers.end()) return; // hovering: touch screens have nothing to tell
    PointerEventData& d = it->second;
    // Must come before the position is overwritten, as it is the step since the last event.
    d.delta = position - d.position;
    d.position = position;
    d.pointerCurrentRaycast = RaycastTop(position);
    GameObject* drag = d.pointerDrag.Get();
    if (!drag) return;
    // Measured from the press point, not the last move, so slow movement adds up: with a threshold
    // of 20 px, moves to 12 and then 25 px away start the drag on the second.
    if (!d.dragging && (!d.useDragThreshold || glm::length(position - d.pressPosition) >= dragThreshold()))
    {
        ExecuteEvents::Execute<IBeginDragHandler>(drag, d, &IBeginDragHandler::OnBeginDrag);
        // Set after the begin handler, which therefore still sees it false. The same move then
        // goes on to deliver the first OnDrag.
        d.dragging = true;
        // The drag takes the pointer: a button pressed on the way gets its release, never a click.
        if (GameObject* press = d.pointerPress.Get(); press && press != drag)
        {
            ExecuteEvents::Execute<IPointerUpHandler>(press, d, &IPointerUpHandler::OnPointerUp);
            d.pointerPress = nullptr;
            d.rawPointerPress = nullptr;
        }
        // Also covers a press target that is the drag target itself: it keeps its press and gets
        // its release in OnUp, but no click.
        d.eligibleForClick = false;
    }
    if (d.dragging)
        if (GameObject* target = d.pointerDrag.Get())
            ExecuteEvents::Execute<IDragHandler>(target, d, &IDragHandler::OnDrag);
}

void EventSystem::CancelAll()
{
    std::map<int, PointerEventData> pointers;
    // Emptied before any handler runs, so a press started by one goes into the fresh map and not
    // the one being looped over.
    pointers.swap(m_pointers);
    for (auto& [id, d] : pointers)
    {
        d.eligibleForClick = false;
        if (GameObject* press = d.pointerPress.Get())
            ExecuteEvents::Execute<IPointerUpHandler>(press, d, &IPointerUpHandler::OnPointerUp);
        // A drag target that never passed the threshold got no begin event, so it gets no end.
        if (d.dragging)
            if (GameObject* drag = d.pointerDrag.Get())
                ExecuteEvents::Execute<IEndDragHandler>(drag, d, &IEndDragHandler::OnEndDrag);
    }
}

void EventSystem::OnUp(int id, Vec2 position)
{
    auto it = m_pointers.find(id);
    if (it == m_pointers.end()) return;
    PointerEventData d = it->second; // handlers may start new presses
    // Removed before the handlers run, so a new press they start under the same id is not erased
    // afterwards.
    m_pointers.erase(it);
    d.delta = position - d.position;
    d.position = position;
    d.pointerCurrentRaycast = RaycastTop(position);
    if (GameObject* press = d.pointerPress.Get())
        ExecuteEvents::Execute<IPointerUpHandler>(press, d, &IPointerUpHandler::OnPointerUp);
    // A click needs the release over the same handler that took the press (both looked up again:
    // the release handler may have destroyed either).
    GameObject* press = d.pointerPress.Get();
    // Pressing a button, sliding off and letting go elsewhere gives a release but no click.
    if (press && d.eligibleForClick &&
        ExecuteEvents::GetEventHandler<IPointerClickHandler>(d.pointerCurrentRaycast.Get()) == press)
    {
        d.clickCount = 1;
        ExecuteEvents::Execute<IPointerClickHandler>(press, d, &IPointerClickHandler::OnPointerClick);
    }
    // The drag's end comes after the release, the same order as in CancelAll.
    if (d.dragging)
        if (GameObject* drag = d.pointerDrag.Get())
            ExecuteEvents::Execute<IEndDragHandler>(drag, d, &IEndDragHandler::OnEndDrag);
}
} // namespace Engine
