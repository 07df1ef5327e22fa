// Pointer input for the frame: one queue of pointer events (fed by the window or by a script),
// the primary pointer (the first one down, until it lifts) and the back key.
#pragma once

#include "engine/core/Math.h"
#include "engine/platform/Platform.h"

#include <vector>

namespace Engine
{
class Input
{
public:
    // This frame's events, in arrival order.
    static const std::vector<PointerEvent>& Events() { return s_events; }

    // The primary pointer: pressed this frame / held / released this frame; position [px].
    static bool GetPointerDown() { return s_primaryDown; }
    static bool GetPointer() { return s_primaryHeld; }
    static bool GetPointerUp() { return s_primaryUp; }
    static Vec2 PointerPosition() { return s_primaryPosition; }
    static int PrimaryPointerId() { return s_primaryId; }
    // Pointers currently down.
    static int PointerCount() { return static_cast<int>(s_down.size()); }
    static bool BackPressed() { return s_back; }

    // Phase 1: replace the frame's events and update the primary pointer.
    static void BeginFrame(const std::vector<PointerEvent>& events, bool backKey);
    static void Reset();

private:
    struct Down
    {
        int id;
        Vec2 position;
    };
    static std::vector<PointerEvent> s_events;
    static std::vector<Down> s_down;
    static bool s_primaryDown, s_primaryHeld, s_primaryUp, s_back;
    static int s_primaryId;
    static Vec2 s_primaryPosition;
};
} // namespace Engine
