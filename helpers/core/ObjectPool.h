// ObjectPool: a fixed number of copies of one template, made once at Init, kept inactive as the
// pool's children and lent out through ObjectHandles. The pool never grows: a full pool returns
// an invalid handle. It takes every object back when the level is about to change.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/core/Template.h"
#include "helpers/core/ObjectHandle.h"
#include "helpers/events/IEventListener.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Helpers
{

class ObjectPool final : public Engine::Behaviour, public IEventListener
{
public:
    static constexpr int DEFAULT_CAPACITY = 100;

    // Creates the copies and subscribes to level changes. Does nothing when already initialised.
    void Init();
    bool Initialized() const { return m_initialized; }
    int Capacity() const { return m_capacity; }

    // Lends the lowest free slot, placed at `position` (world), with `rotation` (world) and
    // `scale` (local) or else the template's own. A full pool logs a warning and returns a handle
    // without object.
    ObjectHandle AcquireObject(const Engine::Vec3& position,
                               std::optional<Engine::Quat> rotation = std::nullopt,
                               std::optional<Engine::Vec3> scale = std::nullopt);
    // Takes the handle's slot back (the handle itself is unchanged; ObjectHandle::Free clears it).
    // A handle of another pool, of a full pool or of an earlier lending of the slot is refused
    // with a warning; a handle whose object is already back changes nothing.
    void FreeObject(const ObjectHandle& handle);
    // Takes every slot back. Handles held elsewhere are not changed.
    void FreeAllObjects();

    // Slots lent out now.
    int InUseCount() const { return m_inUseCount; }
    bool IsSlotInUse(int index) const;
    // The copy in that slot (nullptr outside the pool or before Init).
    Engine::GameObject* ObjectAt(int index) const;

    // Tests and tools: set the template and capacity without an editor.
    void Configure(std::shared_ptr<Engine::Template> templ, int capacity);

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_template", m_template);
        f("m_capacity", m_capacity, {0, 100000});
    }
    void OnDestroy() override;
    void OnEvent(const BaseEvent& baseEvent) override;

private:
    Engine::GameObject* CreateCopy();
    // Deactivates the slot's object, brings it back under the pool and stops its destroy timer.
    void TakeBack(int index);

    // ---- editor-set ----
    Engine::AssetRef<Engine::Template> m_template; // must be set
    int m_capacity = DEFAULT_CAPACITY;

    // ---- run state ----
    bool m_initialized = false;
    std::vector<Engine::Ref<Engine::GameObject>> m_objects; // index = slot
    std::vector<std::uint8_t> m_objectsInUse;               // 1 = lent out
    std::vector<std::uint32_t> m_lendings;                  // number of the slot's latest lending
    std::uint32_t m_nextLending = 1;                        // 0 is "no lending"
    int m_inUseCount = 0;
    std::size_t m_firstFreeHint = 0;                                // every slot below it is in use
    Engine::Quat m_templateDefaultRotation{1.0f, 0.0f, 0.0f, 0.0f}; // the template root's rotation
    Engine::Vec3 m_templateDefaultScale{1.0f};                      // the template root's local scale
    Engine::Subscription m_sceneChanged;                            // goes with this pool
    bool m_subscribed = false;
};

} // namespace Helpers
