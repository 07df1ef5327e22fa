#include "engine/core/World.h"

#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cassert>

namespace Engine
{
World* World::s_current = nullptr;

// Every world that exists, oldest first: destroying one makes the newest other one current,
// whatever order they go in.
static std::vector<World*>& LiveWorlds()
{
    static std::vector<World*> worlds;
    return worlds;
}

World::World() : m_routines(std::make_unique<RoutineScheduler>())
{
    m_slots.resize(1); // slot 0 is never handed out
    LiveWorlds().push_back(this);
    s_current = this;
}

World::~World()
{
    World* saved = s_current;
    s_current = this;
    Clear();
    m_routines.reset();
    m_systems.clear();
    auto& live = LiveWorlds();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    s_current = saved != this ? saved : (live.empty() ? nullptr : live.back());
}

void World::Clear()
{
    // Roots last-to-first so that callbacks see a consistent tree.
    while (!m_roots.empty())
        DestroyNow(m_roots.back()->gameObject());
    m_destroyQueue.clear();
    m_pendingStart.clear();
    m_persistent.clear();
    CompactLists();
}

// ---- slots ----
static int s_nextInstanceId = 1;
// One generation space for every world of the process: each registration draws the next
// number, so a handle matches only the object it was taken from. A handle kept from a destroyed
// world, or from a freed slot now holding an object of another type, resolves to nothing.
static uint32_t s_nextGeneration = 1;

static uint32_t NextGeneration()
{
    const uint32_t g = s_nextGeneration++;
    if (s_nextGeneration == 0) s_nextGeneration = 1; // 0 marks a free slot
    return g;
}

void World::Register(Object* o)
{
    uint32_t index;
    if (!m_freeSlots.empty())
    {
        index = m_freeSlots.back();
        m_freeSlots.pop_back();
    }
    else
    {
        index = static_cast<uint32_t>(m_slots.size());
        m_slots.push_back({});
    }
    m_slots[index].object = o;
    m_slots[index].generation = NextGeneration();
    o->m_handle = {index, m_slots[index].generation};
    o->m_instanceId = s_nextInstanceId++;
}

void World::Unregister(Object* o)
{
    const Handle h = o->m_handle;
    if (h.index == 0 || h.index >= m_slots.size() || m_slots[h.index].object != o) return;
    m_slots[h.index].object = nullptr;
    m_slots[h.index].generation = 0;
    m_freeSlots.push_back(h.index);
    o->m_handle = {};
}

Object* World::Resolve(Handle h) const
{
    if (h.index == 0 || h.index >= m_slots.size()) return nullptr;
    const Slot& s = m_slots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

Object* ResolveHandle(Handle h)
{
    World* w = World::Current();
    return w ? w->Resolve(h) : nullptr;
}

// ---- roots ----
void World::Adopt(std::unique_ptr<GameObject> go)
{
    GameObject* raw = go.get();
    m_objects.emplace(raw, std::move(go));
}

void World::AddRoot(Transform* t)
{
    m_roots.push_back(t);
}

void World::RemoveRoot(Transform* t)
{
    // From the back: teardown removes the newest roots first.
    auto it = std::find(m_roots.rbegin(), m_roots.rend(), t);
    if (it != m_roots.rend()) m_roots.erase(std::next(it).base());
}

int World::RootSiblingIndex(const Transform* t) const
{
    auto it = std::find(m_roots.begin(), m_roots.end(), t);
    return it == m_roots.end() ? 0 : static_cast<int>(it - m_roots.begin());
}

void World::SetRootSiblingIndex(Transform* t, int index)
{
    RemoveRoot(t);
    index = std::clamp(index, 0, static_cast<int>(m_roots.size()));
    m_roots.insert(m_roots.begin() + index, t);
}

void World::DontDestroyOnLoad(GameObject* go)
{
    if (!go) return;
    if (go->transform()->parent()) go->transform()->SetParent(nullptr, true);
    if (!IsPersistent(go)) m_persistent.push_back(go->GetHandle());
}

bool World::IsPersistent(const GameObject* go) const
{
    for (Handle h : m_persistent)
        if (h == go->GetHandle()) return true;
    return false;
}

// ---- queries ----
GameObject* World::Find(const std::string& name) const
{
    GameObject* found = nullptr;
    for (Transform* root : m_roots)
    {
        root->gameObject()->ForEachInHierarchy(
            [&](GameObject* go)
            {
                if (!found && go->name() == name) found = go;
            },
            false);
        if (found) break;
    }
    return found;
}

GameObject* World::FindWithTag(const std::string& tag) const
{
    auto all = FindGameObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const
{
    std::vector<GameObject*> out;
    for (Transform* root : m_roots)
        root->gameObject()->ForEachInHierarchy(
            [&](GameObject* go)
            {
                if (go->CompareTag(tag) && !go->IsDestroyPending()) out.push_back(go);
            },
            false);
    return out;
}

// ---- systems ----
void World::AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system)
{
    m_systems.emplace_back(type, std::move(system));
}

// ---- lifecycle bookkeeping ----
void World::QueueStart(Behaviour* b)
{
    if (b->m_started || b->m_startQueued) return;
    b->m_startQueued = true;
    m_pendingStart.push_back(b->GetHandle());
}

void World::QueueDestroy(Object* o, float delay)
{
    if (!o) return;
    if (delay <= 0.0f)
    {
        if (o->m_destroyPending) return;
        o->m_destroyPending = true;
        if (auto* go = dynamic_cast<GameObject*>(o))
        {
            go->ForEachInHierarchy(
                [](GameObject* g)
                {
                    g->m_destroyPending = true;
                    for (auto& c : g->Components())
                    {
                        c->m_destroyPending = true;
                        if (auto* b = dynamic_cast<Behaviour*>(c.get())) b->SetRunnable(false);
                    }
                },
                true);
        }
        else if (auto* b = dynamic_cast<Behaviour*>(o))
            b->SetRunnable(false);
    }
    m_destroyQueue.push_back({o->GetHandle(), Time::GameTime() + std::max(0.0f, delay)});
}

void World::AddEndOfFrameAction(std::function<void()> action)
{
    m_endOfFrame.push_back(std::move(action));
}

// Stands in the frame lists for a freed behaviour until the lists are compacted: never
// runnable, so a walk in progress passes over it without touching freed memory. Its overrides
// are never called; they tell the compiler that a walk's call has more than one target, so it
// makes the plain virtual call instead of first testing for the empty base version (which the
// callback masks have already left out of every list).
namespace
{
class Tombstone final : public Behaviour
{
public:
    void OnUpdate() override {}
    void OnLateUpdate() override {}
    void OnPhysicsStep() override {}
};
Tombstone s_tombstone;
} // namespace

void World::FreeComponent(GameObject* owner, Component* c)
{
    for (auto& [type, sys] : m_systems)
        sys->OnComponentDestroyed(c);
    Unregister(c);
    if (auto* b = dynamic_cast<Behaviour*>(c); b && b->m_started)
    {
        for (int k = 0; k < FRAME_LIST_COUNT; ++k)
            if (const uint32_t slot = b->m_listSlot[k]; slot != Behaviour::NOT_LISTED)
            {
                m_lists[k].items[slot] = &s_tombstone;
                m_lists[k].runnable[slot] = 0;
            }
        m_listsDirty = true;
    }
    auto& list = owner->m_components;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c)
        {
            // Freed now, so its members (the tokens of its subscriptions above all) go with
            // its destruction, whatever else is torn down after it.
            std::unique_ptr<Component> doomed = std::move(*it);
            list.erase(it);
            doomed.reset();
            break;
        }
}

void World::EndBehaviour(Behaviour* b)
{
    RoutineScheduler& routines = *m_routines;
    routines.StopAll(b);
    b->Deactivate();
    if (b->m_created)
    {
        b->m_created = false;
        b->OnDestroy();
    }
}

void World::DestroyObjectTree(GameObject* root)
{
    // Children first (deepest last in the list), so a parent's OnDestroy still finds its tree
    // gone only after it has been told.
    std::vector<GameObject*> order;
    root->ForEachInHierarchy([&](GameObject* g) { order.push_back(g); }, true);
    for (GameObject* g : order)
    {
        g->m_destroyPending = true;
        for (size_t i = 0; i < g->m_components.size(); ++i)
        {
            Component* c = g->m_components[i].get();
            c->m_destroyPending = true;
            if (auto* b = dynamic_cast<Behaviour*>(c)) EndBehaviour(b);
        }
    }
    // Detach and free, leaves first.
    Transform* t = root->transform();
    if (t->parent())
    {
        auto& siblings = t->parent()->m_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), t));
        t->m_parent = nullptr;
    }
    else
        RemoveRoot(t);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        GameObject* g = *it;
        while (!g->m_components.empty())
            FreeComponent(g, g->m_components.back().get());
        g->m_transform = nullptr;
        for (auto p = m_persistent.begin(); p != m_persistent.end(); ++p)
            if (*p == g->GetHandle())
            {
                m_persistent.erase(p);
                break;
            }
        Unregister(g);
        m_objects.erase(g);
    }
}

void World::DestroyNow(Object* o)
{
    if (!o || !o->GetHandle() || Resolve(o->GetHandle()) != o) return;
    if (auto* go = dynamic_cast<GameObject*>(o))
    {
        DestroyObjectTree(go);
        return;
    }
    auto* c = static_cast<Component*>(o);
    GameObject* owner = c->gameObject();
    if (owner && c == owner->transform())
    {
        Log::Error("Can't remove a Transform; destroy its game object instead ({0})", owner->name());
        c->m_destroyPending = false;
        return;
    }
    c->m_destroyPending = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) EndBehaviour(b);
    if (owner) FreeComponent(owner, c);
}

void World::CompactLists()
{
    if (m_walkDepth > 0) return; // a walk holds the lists' range; the end of the frame compacts
    for (int k = 0; k < FRAME_LIST_COUNT; ++k)
    {
        FrameList& list = m_lists[k];
        size_t kept = 0;
        for (size_t i = 0; i < list.items.size(); ++i)
        {
            Behaviour* b = list.items[i];
            if (b == &s_tombstone) continue;
            list.items[kept] = b;
            list.runnable[kept] = list.runnable[i];
            b->m_listSlot[k] = static_cast<uint32_t>(kept);
            ++kept;
        }
        list.items.resize(kept);
        list.runnable.resize(kept);
    }
    m_listsDirty = false;
}

// ---- the frame ----
void World::OnBehaviourRunnableChanged(const Behaviour* b)
{
    // A started behaviour sits in the lists of exactly one world, at the slots it keeps.
    for (World* w : LiveWorlds())
        for (int k = 0; k < FRAME_LIST_COUNT; ++k)
        {
            const uint32_t slot = b->m_listSlot[k];
            FrameList& list = w->m_lists[k];
            if (slot < list.items.size() && list.items[slot] == b)
                list.runnable[slot] = b->m_runnable ? 1 : 0;
        }
}

template <class F> void World::ForEachBehaviour(FrameListId which, F&& f)
{
    FrameList& list = m_lists[which];
    // The lists only grow in the start phase and only shrink at the end of the frame (a freed
    // behaviour's place holds the never-runnable tombstone), so the walk can hold the range.
    // The flags are read from their own dense array: a behaviour that is off costs no visit to
    // its object, and one that is on is reached only by its call.
    Behaviour* const* const items = list.items.data();
    const uint8_t* const runnable = list.runnable.data();
    const size_t count = list.items.size();
    ++m_walkDepth;
    for (size_t i = 0; i < count; ++i)
        if (runnable[i]) f(items[i]);
    --m_walkDepth;
}

void World::RunStarts()
{
    std::vector<Handle> pending;
    pending.swap(m_pendingStart);
    for (Handle h : pending)
    {
        auto* b = static_cast<Behaviour*>(Resolve(h));
        if (!b) continue;
        b->m_startQueued = false;
        if (b->m_started || !b->m_runnable) continue;
        b->m_started = true;
        const uint32_t masks[FRAME_LIST_COUNT] = {CB_UPDATE, CB_LATE_UPDATE, CB_PHYSICS_STEP};
        for (int k = 0; k < FRAME_LIST_COUNT; ++k)
            if (b->m_callbacks & masks[k])
            {
                b->m_listSlot[k] = static_cast<uint32_t>(m_lists[k].items.size());
                m_lists[k].items.push_back(b);
                m_lists[k].runnable.push_back(1);
            }
        b->OnStart();
    }
}

void World::RunPhysicsSteps()
{
    m_physicsStepsLastFrame = 0;
    m_accumulator += Time::DeltaTime();
    const double step = Time::FixedDeltaTime();
    while (m_accumulator + 1e-7 >= step)
    {
        m_accumulator -= step;
        if (m_accumulator < 0.0) m_accumulator = 0.0;
        Time::SetInPhysicsStep(true);
        ForEachBehaviour(LIST_PHYSICS_STEP, [](Behaviour* b) { b->OnPhysicsStep(); });
        for (size_t i = 0; i < m_systems.size(); ++i)
            m_systems[i].second->OnPhysicsStep(static_cast<float>(step));
        ++m_physicsStepCount;
        ++m_physicsStepsLastFrame;
        m_routines->RunPhysicsStep(m_physicsStepCount);
        Time::SetInPhysicsStep(false);
    }
}

void World::RunEndOfFrame()
{
    const double now = Time::GameTime();
    for (size_t i = 0; i < m_destroyQueue.size();)
    {
        if (m_destroyQueue[i].time > now + 1e-9)
        {
            ++i;
            continue;
        }
        const Handle h = m_destroyQueue[i].handle;
        m_destroyQueue.erase(m_destroyQueue.begin() + static_cast<long>(i));
        if (Object* o = Resolve(h)) DestroyNow(o);
    }
    auto actions = std::move(m_endOfFrame);
    m_endOfFrame.clear();
    for (auto& a : actions)
        a();
    if (m_listsDirty) CompactLists();
    for (size_t i = 0; i < m_systems.size(); ++i) // a system may make another (a scene that fails)
        m_systems[i].second->OnFrameEnd();
}

void World::Step(double unscaledDelta, double realtimeNow)
{
    World* saved = s_current;
    s_current = this;
    Time::BeginFrame(unscaledDelta, realtimeNow);
    for (size_t i = 0; i < m_systems.size(); ++i)
        m_systems[i].second->OnFrameStart();
    RunStarts();                                                        // 2
    RunPhysicsSteps();                                                  // 3
    ForEachBehaviour(LIST_UPDATE, [](Behaviour* b) { b->OnUpdate(); }); // 4
    m_routines->RunFrame();                                             // 5
    for (size_t i = 0; i < m_systems.size(); ++i)                       // 6
        m_systems[i].second->OnAnimate(Time::DeltaTime());
    ForEachBehaviour(LIST_LATE_UPDATE, [](Behaviour* b) { b->OnLateUpdate(); }); // 7
    for (size_t i = 0; i < m_systems.size(); ++i)
        m_systems[i].second->OnRender(); // 8
    RunEndOfFrame();                     // 9
    Time::EndFrame();
    s_current = saved;
}

// ---- application notifications ----
template <class F> static void ForEachActiveBehaviour(const std::vector<Transform*>& roots, F&& f)
{
    std::vector<Ref<Behaviour>> targets;
    for (Transform* root : roots)
        for (Behaviour* b : root->gameObject()->GetComponentsInChildren<Behaviour>(false))
            targets.emplace_back(b);
    for (auto& r : targets)
        if (Behaviour* b = r.Get())
            if (b->isActiveAndEnabled()) f(b);
}

void World::BroadcastApplicationFocus(bool hasFocus)
{
    ForEachActiveBehaviour(m_roots, [&](Behaviour* b) { b->OnApplicationFocus(hasFocus); });
}

void World::BroadcastApplicationPause(bool paused)
{
    ForEachActiveBehaviour(m_roots, [&](Behaviour* b) { b->OnApplicationPause(paused); });
}

void World::BroadcastApplicationQuit()
{
    ForEachActiveBehaviour(m_roots, [&](Behaviour* b) { b->OnApplicationQuit(); });
}
} // namespace Engine
