// The world owns every object and runs the frame:
//   1) platform events and input (fed by the runner before Step)
//   2) OnStart of behaviours that have not started (made during a frame: next frame)
//   3) zero or more physics steps from the accumulator (scaled frame time, at most 0.333 s a
//      frame; each step spends Time::FixedDeltaTime): OnPhysicsStep on all, then the systems'
//      physics step (step the physics world, copy poses, deliver trigger/collision callbacks),
//      then routines waiting for a physics step
//   4) OnUpdate   5) routines   6) animation (systems)   7) OnLateUpdate
//   8) render (systems; nothing headless)   9) end-of-frame destruction and scene loads.
#pragma once

#include "engine/core/GameObject.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Engine
{
class RoutineScheduler;

// Engine services that hook into the frame (physics, animation, audio, rendering).
class WorldSystem
{
public:
    virtual ~WorldSystem() = default;
    virtual void OnFrameStart() {}
    virtual void OnPhysicsStep(float /*fixedDelta*/) {}
    virtual void OnAnimate(float /*deltaTime*/) {}
    virtual void OnRender() {}
    virtual void OnFrameEnd() {}
    // Before a component or object is freed (after OnDestroy).
    virtual void OnComponentDestroyed(Component*) {}
};

class World
{
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of this thread (the last one made that still exists).
    static World* Current() { return s_current; }

    // Runs phases 2 to 9 of one frame with the given unscaled frame time [s] and the
    // platform's real time now [s].
    void Step(double unscaledDelta, double realtimeNow);
    // Physics steps run this frame so far (for tests and the summary).
    int PhysicsStepsLastFrame() const { return m_physicsStepsLastFrame; }
    int64_t PhysicsStepCount() const { return m_physicsStepCount; }
    double Accumulator() const { return m_accumulator; }

    // ---- objects ----
    Object* Resolve(Handle h) const;
    const std::vector<Transform*>& Roots() const { return m_roots; }
    GameObject* Find(const std::string& name) const; // active objects only, hierarchy order
    GameObject* FindWithTag(const std::string& tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    size_t ObjectCount() const { return m_objects.size(); }

    // Keeps a root object (and its tree) alive across scene loads.
    void DontDestroyOnLoad(GameObject* go);
    bool IsPersistent(const GameObject* go) const;

    // ---- systems ----
    template <class T> T* GetSystem() const;
    template <class T, class... Args> T* GetOrCreateSystem(Args&&... args);
    void AddSystem(std::type_index type, std::unique_ptr<WorldSystem> system);

    RoutineScheduler& Routines() { return *m_routines; }

    // ---- application notifications (delivered to every active behaviour) ----
    void BroadcastApplicationFocus(bool hasFocus);
    void BroadcastApplicationPause(bool paused);
    void BroadcastApplicationQuit();

    // Destroys every object now (tests, shutdown).
    void Clear();

    // ---- called by the object model ----
    void Register(Object* o);
    void Unregister(Object* o);
    void Adopt(std::unique_ptr<GameObject> go);
    void AddRoot(Transform* t);
    void RemoveRoot(Transform* t);
    int RootSiblingIndex(const Transform* t) const;
    void SetRootSiblingIndex(Transform* t, int index);
    void QueueDestroy(Object* o, float delay);
    void DestroyNow(Object* o);
    // Copies a behaviour's "active and enabled" into the frame lists it is in (of whichever
    // world holds it).
    static void OnBehaviourRunnableChanged(const Behaviour* b);
    void QueueStart(Behaviour* b);
    // Runs scene loads and other work that must happen between frames.
    void AddEndOfFrameAction(std::function<void()> action);

private:
    void RunStarts();
    void RunPhysicsSteps();
    void RunEndOfFrame();
    enum FrameListId
    {
        LIST_UPDATE,
        LIST_LATE_UPDATE,
        LIST_PHYSICS_STEP,
        FRAME_LIST_COUNT
    };
    template <class F> void ForEachBehaviour(FrameListId which, F&& f);
    void DestroyObjectTree(GameObject* go);
    void EndBehaviour(Behaviour* b);
    void FreeComponent(GameObject* owner, Component* c);
    void CompactLists();

    static World* s_current;

    struct Slot
    {
        Object* object = nullptr;
        uint32_t generation = 0; // of the object in the slot; 0 while free
    };
    std::vector<Slot> m_slots; // slot 0 unused
    std::vector<uint32_t> m_freeSlots;
    std::unordered_map<GameObject*, std::unique_ptr<GameObject>> m_objects;
    std::vector<Transform*> m_roots; // in root sibling order
    std::vector<Handle> m_persistent;

    // Started behaviours per callback, with each one's "active and enabled" beside it; a freed
    // one leaves a never-runnable stand-in in its place until the lists are compacted.
    struct FrameList
    {
        std::vector<Behaviour*> items;
        std::vector<uint8_t> runnable; // items[i]->isActiveAndEnabled(), kept by MirrorRunnable
    };
    FrameList m_lists[FRAME_LIST_COUNT];
    std::vector<Handle> m_pendingStart;
    bool m_listsDirty = false;
    int m_walkDepth = 0; // > 0 while a callback list is being walked

    struct PendingDestroy
    {
        Handle handle;
        double time; // [s, game time] when due
    };
    std::vector<PendingDestroy> m_destroyQueue;
    std::vector<std::function<void()>> m_endOfFrame;

    std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> m_systems;
    std::unique_ptr<RoutineScheduler> m_routines;

    double m_accumulator = 0.0;
    int m_physicsStepsLastFrame = 0;
    int64_t m_physicsStepCount = 0;
};

template <class T> T* World::FindObjectOfType(bool includeInactive) const
{
    for (Transform* root : m_roots)
        if (T* t = root->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> World::FindObjectsOfType(bool includeInactive) const
{
    std::vector<T*> out;
    for (Transform* root : m_roots)
        for (T* t : root->gameObject()->GetComponentsInChildren<T>(includeInactive))
            out.push_back(t);
    return out;
}

template <class T> T* World::GetSystem() const
{
    for (const auto& [type, sys] : m_systems)
        if (type == std::type_index(typeid(T))) return static_cast<T*>(sys.get());
    return nullptr;
}

template <class T, class... Args> T* World::GetOrCreateSystem(Args&&... args)
{
    if (T* s = GetSystem<T>()) return s;
    auto sys = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = sys.get();
    AddSystem(std::type_index(typeid(T)), std::move(sys));
    return raw;
}
} // namespace Engine
