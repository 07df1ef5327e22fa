// Base of every event on the bus: a fixed 32-bit id per event class, nothing else.
#pragma once

#include <cstdint>

namespace Helpers
{

// Events are small heap objects. A queued event is owned by the bus until it has been
// dispatched; an immediate event is owned by its sender and lives only for the call.
class BaseEvent
{
public:
    virtual ~BaseEvent() = default;

    // The class's constant ID; set once by the concrete event's constructor.
    const std::uint32_t id;

protected:
    explicit BaseEvent(std::uint32_t eventId) : id(eventId) {}
    BaseEvent(const BaseEvent&) = default;
    BaseEvent& operator=(const BaseEvent&) = delete;
};

// Downcast after a switch on `id`: null when the event is not of class T.
template <class T> const T* EventCast(const BaseEvent& baseEvent)
{
    return baseEvent.id == T::ID ? static_cast<const T*>(&baseEvent) : nullptr;
}

} // namespace Helpers
