// Services: the slots of the world's long-lived services.
#include "engine/core/Services.h"

#include <algorithm>

namespace Engine
{

Services::~Services()
{
    ClearAll();
}

Services* Services::Current()
{
    World* world = World::Current();
    return world ? world->GetOrCreateSystem<Services>() : nullptr;
}

// Unlike Current, this does not create the table, so a mere lookup leaves the world as it was.
Services* Services::CurrentIfAny()
{
    World* world = World::Current();
    return world ? world->GetSystem<Services>() : nullptr;
}

// Binding a key again overwrites its slot, and a null service leaves the slot empty with no owner.
void Services::Put(KeyType key, void* service, const Object* owner)
{
    for (Slot& slot : m_slots)
        if (slot.key == key)
        {
            slot.service = service;
            slot.owner = service ? owner : nullptr;
            return;
        }
    m_slots.push_back({key, service, service ? owner : nullptr});
}

void Services::ClearAll()
{
    // Slots go first, so an owned service's destructor that searches this table finds nothing.
    m_slots.clear();
    while (!m_owned.empty())
        m_owned.pop_back();
}

void Services::OnComponentDestroyed(Component* c)
{
    const Object* gone = c;
    for (Slot& slot : m_slots)
        if (slot.owner == gone) slot = {slot.key};
}

} // namespace Engine
