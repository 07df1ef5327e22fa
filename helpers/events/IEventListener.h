// Subscriber interface of the event bus.
#pragma once

#include "engine/core/Signal.h"
#include "helpers/events/BaseEvent.h"

#include <cstdint>
#include <vector>

namespace Helpers
{

class EventBus;

// A listener switches on `baseEvent.id` and downcasts (EventCast) to the concrete class.
// The listener holds the tokens of its subscriptions, so it is unhooked from every list when it
// is destroyed; RemoveListener unhooks one earlier. Not copied or moved: the bus calls it where
// it subscribed.
class IEventListener
{
public:
    IEventListener() = default;
    IEventListener(const IEventListener&) = delete;
    IEventListener& operator=(const IEventListener&) = delete;
    virtual ~IEventListener() = default;
    virtual void OnEvent(const BaseEvent& baseEvent) = 0;

private:
    friend class EventBus;
    struct BusToken
    {
        const EventBus* bus;
        std::uint32_t eventId;
        Engine::Subscription token;
    };
    std::vector<BusToken> m_busTokens; // in order of subscription
};

} // namespace Helpers
