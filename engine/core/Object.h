// Base of everything the world owns (objects and components): an instance id and a
// generation-checked handle so that weak references can tell when their target is gone.
#pragma once

#include <cstdint>
#include <string>

namespace Engine
{
class World;

struct Handle
{
    uint32_t index = 0;      // slot in the world's table; 0 is never used
    uint32_t generation = 0; // drawn from one process-wide count: unique to one object
    bool operator==(const Handle&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object
{
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Unique for the life of the process; never reused.
    int GetInstanceID() const { return m_instanceId; }
    Handle GetHandle() const { return m_handle; }
    // True from Destroy() on; the object still exists until the end of the frame.
    bool IsDestroyPending() const { return m_destroyPending; }

    // Deferred to the end of the frame (or after `delay` seconds of game time).
    static void Destroy(Object* object, float delay = 0.0f);
    // Right now, with OnDisable / OnDestroy; for scene unloads and tests.
    static void DestroyImmediate(Object* object);

private:
    friend class World;
    int m_instanceId = 0;
    Handle m_handle;
    bool m_destroyPending = false;
};

// Resolves a handle against the current world (nullptr when gone).
Object* ResolveHandle(Handle handle);
} // namespace Engine
