// ObjectPool: creation of the copies, lending, taking back, and the level-change hooks.
#include "helpers/core/ObjectPool.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "helpers/core/DestroyTimer.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"

#include <algorithm>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::ObjectPool, "ObjectPool");

void ObjectHandle::Free()
{
    if (ObjectPool* p = pool.Get())
    {
        p->FreeObject(*this);
    }
    obj.Reset();
    pool.Reset();
    indexInPool = 0;
    lending = 0;
}

void ObjectPool::Configure(std::shared_ptr<Engine::Template> templ, int capacity)
{
    m_template = Engine::AssetRef<Engine::Template>(std::move(templ));
    m_capacity = capacity;
}

void ObjectPool::Init()
{
    if (m_initialized)
    {
        return;
    }
    if (!m_template)
    {
        Engine::Log::Error("ObjectPool {0}: no template set; the pool lends nothing", gameObject()->name());
    }
    if (m_capacity < 0)
    {
        Engine::Log::Error("ObjectPool {0}: capacity {1} is negative; using 0", gameObject()->name(),
                           m_capacity);
        m_capacity = 0;
    }

    const auto count = static_cast<std::size_t>(m_capacity);
    m_objects.assign(count, {});
    m_objectsInUse.assign(count, 0);
    m_lendings.assign(count, 0);
    m_inUseCount = 0;
    m_firstFreeHint = 0;
    if (m_template)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            Engine::GameObject* copy = CreateCopy();
            if (!copy)
            {
                break; // the template is broken; its errors are logged once
            }
            if (i == 0)
            {
                // A copy keeps the template root's pose as its local pose.
                m_templateDefaultRotation = copy->transform()->localRotation();
                m_templateDefaultScale = copy->transform()->localScale();
            }
            m_objects[i] = copy;
        }
    }

    // Both routes by which a level goes: another engine scene, or another level template.
    m_sceneChanged =
        Engine::Application::ActiveSceneChanged().Subscribe([this](int, int) { FreeAllObjects(); });
    EventManager::AddListener(this, LoadingSceneTemplateEvent::ID);
    m_subscribed = true;
    m_initialized = true;
}

Engine::GameObject* ObjectPool::CreateCopy()
{
    Engine::GameObject* copy = Engine::Instantiate(*m_template.Get(), transform());
    if (copy)
    {
        copy->SetActive(false);
    }
    return copy;
}

ObjectHandle ObjectPool::AcquireObject(const Engine::Vec3& position, std::optional<Engine::Quat> rotation,
                                       std::optional<Engine::Vec3> scale)
{
    ObjectHandle handle;
    handle.pool = this;
    handle.indexInPool = -1;
    if (!m_initialized)
    {
        Engine::Log::Error("ObjectPool {0}: AcquireObject before Init", gameObject()->name());
        return handle;
    }

    // Slots below m_firstFreeHint are all in use, so the scan for the lowest free slot starts there.
    bool inUseBelow = true; // every slot scanned so far was in use
    for (std::size_t i = m_firstFreeHint; i < m_objects.size(); ++i)
    {
        if (m_objectsInUse[i])
        {
            continue;
        }
        Engine::GameObject* go = m_objects[i].Get();
        if (!go && m_template)
        {
            // Pooled objects are never destroyed by their users; make the slot whole again.
            Engine::Log::Error("ObjectPool {0}: the object of slot {1} was destroyed; making a new copy",
                               gameObject()->name(), i);
            go = CreateCopy();
            m_objects[i] = go;
        }
        if (!go)
        {
            inUseBelow = false; // free, but has no object to lend
            continue;
        }
        m_objectsInUse[i] = 1;
        if (inUseBelow)
        {
            m_firstFreeHint = i + 1;
        }
        m_lendings[i] = m_nextLending++;
        if (m_nextLending == 0)
        {
            m_nextLending = 1;
        }
        ++m_inUseCount;

        Engine::Transform* t = go->transform();
        t->SetPositionAndRotation(position, rotation.value_or(m_templateDefaultRotation));
        t->SetLocalScale(scale.value_or(m_templateDefaultScale));
        go->SetActive(true);

        handle.obj = go;
        handle.indexInPool = static_cast<int>(i);
        handle.lending = m_lendings[i];
        return handle;
    }

    // The pool never grows: a full pool returns a handle without object.
    Engine::Log::Warning("ObjectPool {0} capacity {1} reached!", gameObject()->name(), m_capacity);
    return handle;
}

void ObjectPool::FreeObject(const ObjectHandle& handle)
{
    const int index = handle.indexInPool;
    if (handle.pool.Get() != this || index < 0 || index >= static_cast<int>(m_objects.size()) || !handle.obj)
    {
        Engine::Log::Warning("ObjectPool {0}: FreeObject ignored a handle that holds no object of this pool "
                             "(slot {1})",
                             gameObject()->name(), index);
        return;
    }
    const auto slot = static_cast<std::size_t>(index);
    if (handle.lending != m_lendings[slot] || !(m_objects[slot] == handle.obj.Get()))
    {
        // Kept past a level change: the slot was lent to someone else since.
        Engine::Log::Warning("ObjectPool {0}: FreeObject ignored a stale handle of slot {1}",
                             gameObject()->name(), index);
        return;
    }
    if (!m_objectsInUse[slot])
    {
        return; // already back (freed twice, or taken back at a level change)
    }
    TakeBack(index);
}

void ObjectPool::FreeAllObjects()
{
    for (std::size_t i = 0; i < m_objects.size(); ++i)
    {
        if (m_objectsInUse[i])
        {
            TakeBack(static_cast<int>(i));
        }
        else if (Engine::GameObject* go = m_objects[i].Get(); go && go->activeSelf())
        {
            go->SetActive(false);
        }
    }
}

void ObjectPool::TakeBack(int index)
{
    const auto slot = static_cast<std::size_t>(index);
    if (m_objectsInUse[slot])
    {
        m_objectsInUse[slot] = 0;
        --m_inUseCount;
        m_firstFreeHint = std::min(m_firstFreeHint, slot);
    }
    Engine::GameObject* go = m_objects[slot].Get();
    if (!go)
    {
        return;
    }
    if (auto* timer = go->GetComponent<DestroyTimer>())
    {
        timer->StopTimer();
    }
    go->SetActive(false);
    // A user may have parented it into the level; it must not go down with that level.
    if (go->transform()->parent() != transform())
    {
        go->transform()->SetParent(transform(), false);
    }
}

bool ObjectPool::IsSlotInUse(int index) const
{
    return index >= 0 && index < static_cast<int>(m_objectsInUse.size()) &&
           m_objectsInUse[static_cast<std::size_t>(index)] != 0;
}

Engine::GameObject* ObjectPool::ObjectAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_objects.size()))
    {
        return nullptr;
    }
    return m_objects[static_cast<std::size_t>(index)].Get();
}

void ObjectPool::OnEvent(const BaseEvent& baseEvent)
{
    if (const auto* e = EventCast<LoadingSceneTemplateEvent>(baseEvent))
    {
        // The first of the pair: the old level is about to be destroyed.
        if (!e->newSceneLoaded)
        {
            FreeAllObjects();
        }
    }
}

void ObjectPool::OnDestroy()
{
    if (m_subscribed)
    {
        EventManager::RemoveListener(this, LoadingSceneTemplateEvent::ID);
        m_sceneChanged.Reset();
        m_subscribed = false;
    }
}

} // namespace Helpers
