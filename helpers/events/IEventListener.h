// Subscriber interface of the event bus.
#pragma once

#include "helpers/events/BaseEvent.h"

namespace Helpers
{

// A listener switches on `baseEvent.id` and downcasts (EventCast) to the concrete class.
// The bus keeps a plain pointer to each subscribed listener: a listener must remove itself
// (usually in its destruction step) before it goes away.
class IEventListener
{
public:
    virtual ~IEventListener() = default;
    virtual void OnEvent(const BaseEvent& baseEvent) = 0;
};

} // namespace Helpers
