// Event bus: subscription lists, the carried-over drain and the dispatch walk.
#include "helpers/events/EventManager.h"

#include "engine/core/Application.h"
#include "engine/core/BudgetCuts.h"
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
    std::lock_guard lock(*m_lock);
    m_clock = clock ? std::move(clock) : RealTimeClock(&SteadySeconds);
}

void EventBus::AddListener(IEventListener* listener, std::uint32_t eventId)
{
    if (!listener || !IsValidId(eventId, "AddListener"))
    {
        return;
    }
    std::lock_guard lock(*m_lock);
    auto [it, created] = m_listenerMap.try_emplace(eventId);
    if (created)
    {
        it->second.GuardWith(m_lock);
    }
    std::erase_if(listener->m_busTokens, [](const IEventListener::BusToken& t) { return !t.token; });
    listener->m_busTokens.push_back(
        {this, eventId, it->second.Subscribe([listener](const BaseEvent& e) { listener->OnEvent(e); })});
}

void EventBus::RemoveListener(IEventListener* listener, std::uint32_t eventId)
{
    std::lock_guard lock(*m_lock);
    if (!listener)
    {
        return;
    }
    auto& tokens = listener->m_busTokens;
    for (auto t = tokens.rbegin(); t != tokens.rend(); ++t)
    {
        if (t->bus == this && t->eventId == eventId && t->token)
        {
            tokens.erase(std::next(t).base()); // the token unsubscribes as it goes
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
    std::lock_guard lock(*m_lock);
    if (m_listenerMap.find(event->id) == m_listenerMap.end())
    {
        return false;
    }
    m_incoming.push_back(std::move(event));
    return true;
}

bool EventBus::ProcessEventNow(const BaseEvent& event)
{
    std::lock_guard lock(*m_lock);
    auto it = m_listenerMap.find(event.id);
    if (it == m_listenerMap.end())
    {
        return false;
    }
    it->second.InvokeNewestFirst(event);
    return true;
}

void EventBus::Process(float maxTime)
{
    std::lock_guard lock(*m_lock);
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

    // Where the budget cuts the drain goes through BudgetCuts, so a recorded session replays
    // the same cut.
    Engine::BudgetCuts::Work work;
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
        it->second.InvokeNewestFirst(*event);
        if (!drain.empty() && work.Stop(m_clock() - start > static_cast<double>(maxTime)))
        {
            break;
        }
    }
}

std::size_t EventBus::PendingCount() const
{
    std::lock_guard lock(*m_lock);
    return m_incoming.size() + m_draining.size();
}

bool EventBus::HasListenerList(std::uint32_t eventId) const
{
    std::lock_guard lock(*m_lock);
    return m_listenerMap.find(eventId) != m_listenerMap.end();
}

std::size_t EventBus::ListenerCount(std::uint32_t eventId) const
{
    std::lock_guard lock(*m_lock);
    auto it = m_listenerMap.find(eventId);
    return it == m_listenerMap.end() ? 0 : it->second.Count();
}

void EventBus::Reset()
{
    std::lock_guard lock(*m_lock);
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
