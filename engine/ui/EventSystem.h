// Turns the frame's pointer events (Input::Events) into UI events: press, release, click,
// begin-drag, drag and end-drag, delivered to the nearest handler above the topmost raycast
// target under the pointer. Runs once a frame in the update phase, from the first canvas that
// updates; every pointer (finger) is tracked on its own.
#pragma once

#include "engine/core/World.h"
#include "engine/ui/PointerEvents.h"

#include <map>
#include <vector>

namespace Engine
{
class EventSystem : public WorldSystem
{
public:
    // The current world's event system (made on first use; nullptr without a world).
    static EventSystem* Get();

    // Delivers this frame's pointer events; does nothing when it already ran this frame.
    void Process();

    // Topmost raycast target under a screen point [px], or nullptr.
    GameObject* RaycastTop(Vec2 screenPoint) const;
    // Every raycast target under the point, topmost first.
    std::vector<GameObject*> RaycastAll(Vec2 screenPoint) const;

    // Whether the pointer is over a raycast target of some canvas. -1 = the primary pointer.
    static bool IsPointerOverUI(int pointerId = -1);

    // How far [px] a pressed pointer must move before a drag begins: 10 px on the 540-wide
    // default window, growing with the screen so a finger on a dense phone screen can still tap.
    float dragThreshold() const;
    // A fixed threshold [px]; negative goes back to the screen-relative default.
    void SetDragThreshold(float px) { m_dragThreshold = px; }

    // Lets go of every pointer without a click: pressed controls get their release, drags their
    // end. Canvases call it when the application loses focus, since a finger lifted while the
    // game was in the background is never reported.
    void CancelAll();

    // The pointers currently down (tests and debugging).
    const PointerEventData* PointerData(int pointerId) const;

private:
    void OnDown(int id, Vec2 position);
    void OnMove(int id, Vec2 position);
    void OnUp(int id, Vec2 position);

    std::map<int, PointerEventData> m_pointers; // by pointer id, while down
    int64_t m_processedFrame = -1;
    float m_dragThreshold = -1.0f; // [px]; < 0 = relative to the screen
};
} // namespace Engine
