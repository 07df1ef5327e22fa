// Event bus: subscription lists, the carried-over drain and the dispatch walk.
#include "helpers/events/EventManager.h"

#include "engine/core/Application.h"
#include "engine/platform/Platform.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <iterator>

namespace Helpers
{

namespace
{

double SteadySeconds()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Id 0 belongs to no event class: a listener or event carrying it is a programming error.
bool IsValidId(std::uint32_t eventId, const char* operation)
{
    assert(eventId != 0 && "event id 0 is invalid");
    if (eventId == 0)
    {
        Engine::Log::Error("EventManager.{0}: event id 0 is invalid; ignored", operation);
        return false;
    }
    return true;
}

} // namespace

EventBus::EventBus() : m_clock(&SteadySeconds) {}

void EventBus::SetRealTimeClock(RealTimeClock clock)
{
    std::lock_guard lock(m_lockObj);
    m_clock = clock ? std::move(clock) : RealTimeClock(&SteadySeconds);
}

void EventBus::AddListener(IEventListener* listener, std::uint32_t eventId)
{
    if (!listener || !IsValidId(eventId, "AddListener"))
    {
        return;
    }
    std::lock_guard lock(m_lockObj);
    m_listenerMap[eventId].entries.push_back(Entry{listener, m_nextSerial++});
}

void EventBus::RemoveListener(IEventListener* listener, std::uint32_t eventId)
{
    std::lock_guard lock(m_lockObj);
    auto it = m_listenerMap.find(eventId);
    if (it == m_listenerMap.end())
    {
        return;
    }
    auto& entries = it->second.entries;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
    {
        if (e->listener == listener)
        {
            entries.erase(std::next(e).base());
            ++it->second.removals;
            return;
        }
    }
}

bool EventBus::QueueEvent(std::unique_ptr<BaseEvent> event)
{
    if (!event || !IsValidId(event->id, "QueueEvent"))
    {
        return false;
    }
    std::lock_guard lock(m_lockObj);
    if (m_listenerMap.find(event->id) == m_listenerMap.end())
    {
        return false;
    }
    m_incoming.push_back(std::move(event));
    return true;
}

bool EventBus::ProcessEventNow(const BaseEvent& event)
{
    std::lock_guard lock(m_lockObj);
    auto it = m_listenerMap.find(event.id);
    if (it == m_listenerMap.end())
    {
        return false;
    }
    Dispatch(it->second, event);
    return true;
}

void EventBus::Process(float maxTime)
{
    std::lock_guard lock(m_lockObj);
    const double start = m_clock();

    auto& incoming = m_incoming;
    auto& drain = m_draining;
    // What was queued until now joins the drain behind what the last drain left over, so
    // the order of queueing holds across a drain that ran out of budget. From here on every
    // QueueEvent (also from listeners below) lands in `incoming` and waits for a later call.
    if (drain.empty())
    {
        drain.swap(incoming);
    }
    else
    {
        std::move(incoming.begin(), incoming.end(), std::back_inserter(drain));
        incoming.clear();
    }

    while (!drain.empty())
    {
        std::unique_ptr<BaseEvent> event = std::move(drain.front());
        drain.pop_front();
        auto it = m_listenerMap.find(event->id);
        if (it == m_listenerMap.end())
        {
            continue;
        }
        // An exception from a listener leaves here with the lock released; this event is
        // lost for the remaining listeners and the rest of the drain waits for the next call.
        Dispatch(it->second, *event);
        if (m_clock() - start > static_cast<double>(maxTime))
        {
            break;
        }
    }
}

void EventBus::Dispatch(ListenerList& list, const BaseEvent& event)
{
    // Walk a snapshot, newest subscription first. An entry removed while the walk runs is
    // skipped; an entry added is not in the snapshot. So every entry that stays subscribed
    // is called exactly once, however listeners change the list from inside OnEvent.
    constexpr std::size_t INLINE_ENTRIES = 16;
    std::array<Entry, INLINE_ENTRIES> inlineEntries;
    std::vector<Entry> heapEntries;
    const std::size_t count = list.entries.size();
    const Entry* snapshot = nullptr;
    if (count <= INLINE_ENTRIES)
    {
        std::copy(list.entries.begin(), list.entries.end(), inlineEntries.begin());
        snapshot = inlineEntries.data();
    }
    else
    {
        heapEntries = list.entries;
        snapshot = heapEntries.data();
    }

    const std::uint64_t removalsAtStart = list.removals;
    for (std::size_t i = count; i-- > 0;)
    {
        const Entry& entry = snapshot[i];
        if (list.removals != removalsAtStart)
        {
            const bool stillSubscribed =
                std::any_of(list.entries.begin(), list.entries.end(),
                            [&](const Entry& e) { return e.serial == entry.serial; });
            if (!stillSubscribed)
            {
                continue;
            }
        }
        entry.listener->OnEvent(event);
    }
}

std::size_t EventBus::PendingCount() const
{
    std::lock_guard lock(m_lockObj);
    return m_incoming.size() + m_draining.size();
}

bool EventBus::HasListenerList(std::uint32_t eventId) const
{
    std::lock_guard lock(m_lockObj);
    return m_listenerMap.find(eventId) != m_listenerMap.end();
}

std::size_t EventBus::ListenerCount(std::uint32_t eventId) const
{
    std::lock_guard lock(m_lockObj);
    auto it = m_listenerMap.find(eventId);
    return it == m_listenerMap.end() ? 0 : it->second.entries.size();
}

void EventBus::Reset()
{
    std::lock_guard lock(m_lockObj);
    m_listenerMap.clear();
    m_incoming.clear();
    m_draining.clear();
}

EventBus& EventManager::Bus()
{
    // Deliberately never destroyed: listeners of static lifetime may still remove themselves
    // during process exit.
    static EventBus* bus = []
    {
        auto* b = new EventBus();
        // The platform's clock: real in a window, virtual (and so deterministic) headless.
        b->SetRealTimeClock(
            []
            {
                Engine::Platform* platform = Engine::Application::GetPlatform();
                return platform ? platform->Now() : SteadySeconds();
            });
        return b;
    }();
    return *bus;
}

} // namespace Helpers
