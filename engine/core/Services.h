// Services: the world's one table of long-lived services (the game manager, the UI manager, the
// level's managers, the time scale...), one typed slot per service type, so nothing of the kind is a
// process-wide static and everything goes with the world that held it.
//
//     void LevelManager::OnCreate() { Engine::Services::Set(this); }        // becomes the one
//     void LevelManager::OnDestroy() { Engine::Services::Clear(this); }     // only if still this one
//     static LevelManager* Instance() { return Engine::Services::Get<LevelManager>(); }
//
// A slot whose service is (or lives inside) a component is emptied when that component is freed, so
// a forgotten Clear never leaves a dangling pointer. Slots are keyed by the static type named, not
// the dynamic one: a derived manager that serves as its base sets `Set<Base>(this)`.
// Plain objects the world should own (a pause count, say) are made with `Emplace<T>()`.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/World.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine
{

class Services final : public WorldSystem
{
public:
    Services() = default;
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;
    ~Services() override;

    // The services of the current world: made on first use; nullptr when there is no world.
    static Services* Current();

    // ---- the current world's slots (nothing without a world) ----
    template <class T> static T* Get()
    {
        const Services* s = CurrentIfAny();
        return s ? s->Find<T>() : nullptr;
    }
    // `owner`: the component the service lives in (the slot empties when it is freed). A service
    // that is itself an object is its own owner.
    template <class T> static void Set(T* service, const Object* owner = nullptr)
    {
        if (Services* s = Current()) s->Bind<T>(service, owner);
    }
    // Empties the slot only if it still holds `service` (a successor may have taken it).
    template <class T> static void Clear(const T* service)
    {
        if (Services* s = CurrentIfAny()) s->Unbind<T>(service);
    }

    // ---- this table ----
    template <class T> T* Find() const
    {
        for (const Slot& slot : m_slots)
            if (slot.key == Key<T>()) return static_cast<T*>(slot.service);
        return nullptr;
    }
    template <class T> void Bind(T* service, const Object* owner = nullptr)
    {
        if (!owner) owner = OwnerOf(service);
        Put(Key<T>(), const_cast<std::remove_const_t<T>*>(service), owner);
    }
    template <class T> void Unbind(const T* service)
    {
        for (Slot& slot : m_slots)
            if (slot.key == Key<T>() && slot.service == static_cast<const void*>(service)) slot = {slot.key};
    }
    // A service owned by this table: made once, freed with the world.
    template <class T, class... Args> T& Emplace(Args&&... args)
    {
        if (T* existing = Find<T>()) return *existing;
        auto owned = std::make_unique<Owned<T>>(std::forward<Args>(args)...);
        T* raw = &owned->value;
        m_owned.push_back(std::move(owned));
        Put(Key<T>(), raw, nullptr);
        return *raw;
    }
    // Empties every slot and frees the owned services (tests; the world does it when it goes).
    void ClearAll();

    void OnComponentDestroyed(Component* c) override;

private:
    using KeyType = const void*;
    template <class T> struct KeyOf
    {
        static constexpr char id = 0;
    };
    template <class T> static KeyType Key() { return &KeyOf<std::remove_cv_t<T>>::id; }

    template <class T> static const Object* OwnerOf(T* service)
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return service;
        else if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<const Object*>(service);
        else
            return nullptr;
    }

    struct OwnedBase
    {
        virtual ~OwnedBase() = default;
    };
    template <class T> struct Owned final : OwnedBase
    {
        template <class... Args> explicit Owned(Args&&... args) : value(std::forward<Args>(args)...) {}
        T value;
    };

    struct Slot
    {
        KeyType key = nullptr;
        void* service = nullptr;
        const Object* owner = nullptr;
    };

    static Services* CurrentIfAny();
    void Put(KeyType key, void* service, const Object* owner);

    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<OwnedBase>> m_owned; // last made, first freed
};

} // namespace Engine
