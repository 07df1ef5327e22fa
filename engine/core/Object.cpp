/*
 * Hands destruction to the current world. Destroy queues an object only if its handle still
 * resolves to that same object and otherwise warns; DestroyImmediate skips that check and does
 * nothing without a world.
 */
#include "engine/core/Object.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine
{
Object::Object() = default;
Object::~Object() = default;

void Object::Destroy(Object* object, float delay)
{
    if (!object) return;
    World* w = World::Current();
    if (!w || w->Resolve(object->GetHandle()) != object)
    {
        Log::Warning("Destroy called on an object that no longer exists");
        return;
    }
    w->QueueDestroy(object, delay);
}

void Object::DestroyImmediate(Object* object)
{
    if (!object) return;
    if (World* w = World::Current()) w->DestroyNow(object);
}
} // namespace Engine
