// ObjectHandle: what an ObjectPool lends out. Plain value; copies may be held anywhere, and the
// pool tells a current handle from a stale one by the lending number it carries.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

#include <cstdint>

namespace Helpers
{

class ObjectPool;

struct ObjectHandle
{
    Engine::Ref<Engine::GameObject> obj; // the lent object; empty when nothing was lent
    Engine::Ref<ObjectPool> pool;        // the lending pool
    int indexInPool = -1;                // slot; -1 while nothing was lent, 0 after Free
    // Which lending of the slot this handle stands for (0 = none). Every AcquireObject gives the
    // slot a new number, so a handle kept past a level change cannot free the slot's next lending.
    std::uint32_t lending = 0;

    // The object is set and still exists. It stays true for a handle whose object the pool took
    // back at a level change (the object is then inactive).
    bool IsValid() const { return static_cast<bool>(obj); }

    // Gives the object back to its pool (if the pool still exists) and clears the handle.
    // Call on a valid handle only; afterwards it is invalid.
    void Free();
};

} // namespace Helpers
