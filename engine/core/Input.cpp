/*
 * Turns each frame's pointer events into state that can be polled. BeginFrame takes the events in
 * order, keeps the list of pointers that are down across frames and follows one primary pointer,
 * where an id of -1 means none. The pressed and released flags last for one frame.
 */
#include "engine/core/Input.h"

#include <algorithm>

namespace Engine
{
std::vector<PointerEvent> Input::s_events;
std::vector<Input::Down> Input::s_down;
bool Input::s_primaryDown = false, Input::s_primaryHeld = false, Input::s_primaryUp = false,
     Input::s_back = false;
int Input::s_primaryId = -1;
Vec2 Input::s_primaryPosition{0.0f};

void Input::BeginFrame(const std::vector<PointerEvent>& events, bool backKey)
{
    s_events = events;
    s_back = backKey;
    s_primaryDown = s_primaryUp = false;
    for (const PointerEvent& e : events)
    {
        auto it = std::find_if(s_down.begin(), s_down.end(), [&](const Down& d) { return d.id == e.id; });
        switch (e.type)
        {
        case PointerEvent::Type::Down:
            if (it == s_down.end()) s_down.push_back({e.id, e.position});
            // A second finger never takes over: if it is still down when the primary lifts, the
            // next Down event becomes primary.
            if (s_primaryId < 0)
            {
                s_primaryId = e.id;
                s_primaryDown = true;
                s_primaryPosition = e.position;
            }
            break;
        case PointerEvent::Type::Move:
            if (it != s_down.end()) it->position = e.position;
            if (e.id == s_primaryId || s_primaryId < 0) s_primaryPosition = e.position;
            break;
        case PointerEvent::Type::Up:
            if (it != s_down.end()) s_down.erase(it);
            if (e.id == s_primaryId)
            {
                s_primaryUp = true;
                s_primaryPosition = e.position;
                s_primaryId = -1;
            }
            break;
        }
    }
    // Set after all events, so a press and release within one frame gives down and up but not
    // held.
    s_primaryHeld = s_primaryId >= 0;
}

void Input::Reset()
{
    s_events.clear();
    s_down.clear();
    s_primaryDown = s_primaryHeld = s_primaryUp = s_back = false;
    s_primaryId = -1;
    s_primaryPosition = Vec2(0.0f);
}
} // namespace Engine
