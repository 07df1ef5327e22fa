// Ref<T>: a weak handle to a world object or component. Tests false once the target has been
// destroyed (at the end of the frame in which Destroy was called). Keep these, never raw pointers,
// past the current call. A handle names one object for good (worlds share one generation space),
// so it resolves only in the world that made it and never to whatever took its slot later.
#pragma once

#include "engine/core/Object.h"

#include <type_traits>

namespace Engine
{
template <class T> class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Set(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> Ref(const Ref<U>& other)
    {
        Set(static_cast<T*>(other.Get()));
    }

    T* Get() const
    {
        Object* o = ResolveHandle(m_handle);
        if (!o) return nullptr;
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(o);
        else
            return dynamic_cast<T*>(o);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return m_handle == other.m_handle; }
    bool operator==(const T* p) const { return Get() == p; }
    Handle GetHandle() const { return m_handle; }
    // For the field loader, which resolves references after a whole tree is built.
    Handle& MutableHandle() { return m_handle; }
    void Reset() { m_handle = {}; }

private:
    void Set(T* target)
    {
        if (!target)
        {
            m_handle = {};
            return;
        }
        if constexpr (std::is_base_of_v<Object, T>)
            m_handle = target->GetHandle();
        else
        {
            const Object* o = dynamic_cast<const Object*>(target);
            m_handle = o ? o->GetHandle() : Handle{};
        }
    }
    Handle m_handle;
};
} // namespace Engine
