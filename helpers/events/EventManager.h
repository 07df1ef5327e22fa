// The process-wide publish/subscribe bus: listeners per event id, a double-buffered queue
// drained once a frame within a real-time budget, and immediate dispatch.
#pragma once

#include "engine/core/Signal.h"
#include "helpers/events/BaseEvent.h"
#include "helpers/events/IEventListener.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Helpers
{

// One bus instance. The game uses the single instance behind EventManager; tests make their
// own so that they can drive the clock and start from an empty bus.
//
// Every operation holds a re-entrant lock for its whole body, dispatch included, so a listener
// may add, remove, queue or dispatch from inside OnEvent, and callbacks delivered on another
// thread are serialised with the per-frame drain.
class EventBus
{
public:
    // Real time since start-up [seconds]; only differences are used. Not affected by pause.
    using RealTimeClock = std::function<double()>;

    EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // The clock that measures the drain budget. Default: the steady system clock.
    void SetRealTimeClock(RealTimeClock clock);

    // Appends the listener to the id's list (created if missing; never removed afterwards).
    // No duplicate check: a listener added twice is called twice. A null listener or id 0 is
    // refused (an assert in debug builds, an error line otherwise). The listener holds the
    // subscription, so it is unhooked when it is destroyed.
    void AddListener(IEventListener* listener, std::uint32_t eventId);

    // Removes the most recently added entry of this listener for the id; at most one entry.
    void RemoveListener(IEventListener* listener, std::uint32_t eventId);

    // Queues the event for a later Process when a list exists for its id (even an empty one)
    // and returns true; otherwise the event is dropped and the result is false.
    bool QueueEvent(std::unique_ptr<BaseEvent> event);

    template <class T, class... Args> bool Queue(Args&&... args)
    {
        return QueueEvent(std::make_unique<T>(std::forward<Args>(args)...));
    }

    // Dispatches the event before returning when a list exists for its id; false otherwise.
    bool ProcessEventNow(const BaseEvent& event);

    // Delivers queued events, oldest first, until the queue is empty or more than maxTime
    // [seconds, real time] has passed; the check follows each dispatched event.
    // Events that did not fit are delivered at the next call, ahead of any event queued later.
    // Events queued while this call runs wait for a later call.
    void Process(float maxTime);

    // Events queued and not yet delivered (waiting and carried over).
    std::size_t PendingCount() const;
    // Whether the id has ever had a listener (its list exists).
    bool HasListenerList(std::uint32_t eventId) const;
    // Current entries for the id (duplicates counted).
    std::size_t ListenerCount(std::uint32_t eventId) const;

    // Forgets every listener and every pending event. For tests and tools that need a fresh bus.
    void Reset();

private:
    // One list per id; dispatch walks it newest subscription first. An entry removed while the
    // walk runs is skipped; an entry added waits for the next dispatch.
    using ListenerList = Engine::Signal<const BaseEvent&>;

    // Node-based map: a list stays at its address while listeners add lists for other ids.
    std::unordered_map<std::uint32_t, ListenerList> m_listenerMap;
    // Double buffer of pending events: m_incoming receives every QueueEvent; a drain takes
    // all of it into m_draining, and what does not fit into the budget stays there, in order,
    // ahead of whatever arrives in m_incoming meanwhile.
    std::deque<std::unique_ptr<BaseEvent>> m_incoming;
    std::deque<std::unique_ptr<BaseEvent>> m_draining;
    RealTimeClock m_clock;
    // Shared with the lists, so a listener's token that unsubscribes (from its destructor too)
    // takes the same lock as the bus.
    std::shared_ptr<std::recursive_mutex> m_lock = std::make_shared<std::recursive_mutex>();
};

// Static access to the one bus of the process (created on first use, never torn down).
class EventManager
{
public:
    // The frame step's budget for the drain [seconds, real time]: 1/180 s.
    static constexpr float PROCESS_MAX_TIME = 1.0f / 180.0f;

    static EventBus& Bus();

    static void AddListener(IEventListener* listener, std::uint32_t eventId)
    {
        Bus().AddListener(listener, eventId);
    }
    static void RemoveListener(IEventListener* listener, std::uint32_t eventId)
    {
        Bus().RemoveListener(listener, eventId);
    }
    static bool QueueEvent(std::unique_ptr<BaseEvent> event) { return Bus().QueueEvent(std::move(event)); }
    static bool ProcessEventNow(const BaseEvent& event) { return Bus().ProcessEventNow(event); }
    static void Process(float maxTime) { Bus().Process(maxTime); }

    template <class T, class... Args> static bool Queue(Args&&... args)
    {
        return Bus().Queue<T>(std::forward<Args>(args)...);
    }
};

} // namespace Helpers
