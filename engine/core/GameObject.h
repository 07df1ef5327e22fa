// A game object: name, tag, layer, active flag, a Transform (always the first component) and
// the components it owns. Made in code with GameObject::Create or from templates (Template.h).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace Engine
{
class GameObject final : public Object
{
public:
    // A new, active object at the root of the current world (or under `parent`).
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return m_tag == tag; }
    int layer() const { return m_layer; }
    void SetLayer(int layer);
    // Own flag and the effective one (false when any ancestor is inactive).
    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);

    Transform* transform() const { return m_transform; }

    // ---- components ----
    template <class T, class... Args> T* AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> bool TryGetComponent(T*& out) const { return (out = GetComponent<T>()) != nullptr; }
    // This object first, then its descendants depth-first in sibling order.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object, then its ancestors upwards.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }

    // Adds by registered type name; nullptr when unknown.
    Component* AddComponentByName(const std::string& typeName);
    // Removal is deferred like Destroy (Object::Destroy(component) does the same).
    void RemoveComponent(Component* component) { Object::Destroy(component); }

    // Walks this object and its descendants in hierarchy order.
    template <class F> void ForEachInHierarchy(F&& f, bool includeInactive = true);

    // Objects built from templates are held inactive until the whole tree exists.
    bool IsUnderConstruction() const { return m_constructing; }

    // Called by Transform when the parent changes.
    void UpdateActiveInHierarchy();

private:
    friend class World;
    friend class TemplateBuilder;
    friend void HoldConstruction(GameObject* root, bool constructing);
    GameObject() = default;
    Component* AttachComponent(std::unique_ptr<Component> component, bool isBehaviour);
    void ReplaceTransform(std::unique_ptr<Transform> replacement);
    void SetActiveInHierarchy(bool active);
    void RemoveComponentNow(Component* component);

    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_constructing = false;
    Transform* m_transform = nullptr; // m_components[0]
    std::vector<std::unique_ptr<Component>> m_components;
};

// ---------------------------------------------------------------------------------------------
void RegisterNewBehaviour(Behaviour* b);

template <class T, class... Args> T* GameObject::AddComponent(Args&&... args)
{
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    if constexpr (std::is_base_of_v<Transform, T>)
    {
        auto t = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = t.get();
        ReplaceTransform(std::move(t));
        return raw;
    }
    else
    {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        if constexpr (std::is_base_of_v<Behaviour, T>) SetCallbackMask<T>(raw);
        AttachComponent(std::move(c), std::is_base_of_v<Behaviour, T>);
        return raw;
    }
}

template <class T> T* GameObject::GetComponent() const
{
    for (const auto& c : m_components)
        if (!c->IsDestroyPending())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponents() const
{
    std::vector<T*> out;
    for (const auto& c : m_components)
        if (!c->IsDestroyPending())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class F> void GameObject::ForEachInHierarchy(F&& f, bool includeInactive)
{
    if (!includeInactive && !m_activeInHierarchy) return;
    f(this);
    const auto children = m_transform->Children(); // snapshot: f may re-parent
    for (Transform* c : children)
        c->gameObject()->ForEachInHierarchy(f, includeInactive);
}

template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const
{
    if (includeInactive || m_activeInHierarchy)
        if (T* t = GetComponent<T>()) return t;
    for (Transform* c : m_transform->Children())
    {
        if (!includeInactive && !c->gameObject()->m_activeInHierarchy) continue;
        if (T* t = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const
{
    std::vector<T*> out;
    const_cast<GameObject*>(this)->ForEachInHierarchy(
        [&](GameObject* go)
        {
            for (T* t : go->GetComponents<T>())
                out.push_back(t);
        },
        includeInactive);
    return out;
}

template <class T> T* GameObject::GetComponentInParent(bool includeInactive) const
{
    for (Transform* t = m_transform; t; t = t->parent())
    {
        GameObject* go = t->gameObject();
        if (!includeInactive && !go->m_activeInHierarchy) continue;
        if (T* c = go->GetComponent<T>()) return c;
    }
    return nullptr;
}

template <class T> std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const
{
    std::vector<T*> out;
    for (Transform* t = m_transform; t; t = t->parent())
    {
        GameObject* go = t->gameObject();
        if (!includeInactive && !go->m_activeInHierarchy) continue;
        for (T* c : go->GetComponents<T>())
            out.push_back(c);
    }
    return out;
}

template <class T> Object* ResolveRefTarget(GameObject* go)
{
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>)
        return go;
    else if constexpr (std::is_same_v<T, Transform>)
        return go->transform();
    else
        return dynamic_cast<Object*>(go->GetComponent<T>());
}

void HoldConstruction(GameObject* root, bool constructing);

// The game object an object is or belongs to (nullptr for other objects).
GameObject* OwnerObject(Object* o);
} // namespace Engine
