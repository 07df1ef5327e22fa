/*
 * Creates game objects and keeps their component lists, hierarchy links and active state in step
 * with the current World. A component gets its owner and its registration before it can be
 * activated. SetActive and a change of parent both go through UpdateActiveInHierarchy, which works
 * out the effective flag from the parent and passes it to SetActiveInHierarchy to apply to this
 * object's behaviours and then its children. While m_constructing is set, the flags still change
 * but no behaviour is activated or deactivated here.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Routine.h"
#include "engine/core/World.h"

#include <cassert>

namespace Engine
{
GameObject* GameObject::Create(const std::string& name, Transform* parent)
{
    World* world = World::Current();
    assert(world && "GameObject::Create needs a world");
    if (!world) return nullptr;
    std::unique_ptr<GameObject> go(new GameObject());
    GameObject* raw = go.get();
    raw->m_name = name;
    world->Register(raw);
    world->Adopt(std::move(go));
    auto t = std::make_unique<Transform>();
    t->m_gameObject = raw;
    world->Register(t.get());
    raw->m_transform = t.get();
    raw->m_components.push_back(std::move(t));
    world->AddRoot(raw->m_transform);
    if (parent)
    {
        raw->m_transform->SetParentInternal(parent, -1);
        // Copied straight into the flag: the object holds nothing but its Transform yet, so there
        // is no behaviour to activate or deactivate.
        raw->m_activeInHierarchy = parent->gameObject()->activeInHierarchy();
        raw->m_constructing = parent->gameObject()->m_constructing;
    }
    return raw;
}

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer)
{
    if (layer < 0 || layer > 31)
    {
        Log::Error("SetLayer: layer {0} is outside 0-31 ({1})", layer, m_name);
        return;
    }
    m_layer = layer;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component, bool isBehaviour)
{
    World* world = World::Current();
    Component* raw = component.get();
    raw->m_gameObject = this;
    world->Register(raw);
    m_components.push_back(std::move(component));
    // On an inactive object the behaviour waits until SetActiveInHierarchy turns the object on.
    // The cast relies on the caller passing isBehaviour truthfully, as AddComponent does with
    // is_base_of.
    if (isBehaviour && m_activeInHierarchy && !m_constructing) static_cast<Behaviour*>(raw)->Activate();
    return raw;
}

void GameObject::ReplaceTransform(std::unique_ptr<Transform> replacement)
{
    World* world = World::Current();
    Transform* old = m_transform;
    Transform* t = replacement.get();
    t->m_gameObject = this;
    world->Register(t);
    t->m_localPosition = old->m_localPosition;
    t->m_localRotation = old->m_localRotation;
    t->m_localScale = old->m_localScale;
    t->m_children = old->m_children;
    for (Transform* c : t->m_children)
        c->m_parent = t;
    t->m_parent = old->m_parent;
    if (old->m_parent)
    {
        for (auto& s : old->m_parent->m_children)
            if (s == old) s = t;
    }
    else
    {
        // Read before RemoveRoot, while the old transform still has a place among the roots, so
        // that the new one can take the same place.
        const int index = world->RootSiblingIndex(old);
        world->RemoveRoot(old);
        world->AddRoot(t);
        world->SetRootSiblingIndex(t, index);
    }
    old->m_children.clear();
    old->m_parent = nullptr;
    m_transform = t;
    world->Unregister(old);
    // Slot 0 owns the old transform, so this assignment destroys it; all links must have moved to
    // the new one by now.
    m_components[0] = std::move(replacement);
    t->MarkSubtreeChanged();
    t->OnParentChanged();
}

Component* GameObject::AddComponentByName(const std::string& typeName)
{
    const ComponentRegistry::Entry* e = ComponentRegistry::Find(typeName);
    if (!e) return nullptr;
    return e->add(this);
}

void GameObject::SetActive(bool active)
{
    if (m_activeSelf == active) return;
    m_activeSelf = active;
    UpdateActiveInHierarchy();
}

void GameObject::UpdateActiveInHierarchy()
{
    Transform* p = m_transform->parent();
    const bool parentActive = p ? p->gameObject()->m_activeInHierarchy : true;
    if (p) m_constructing = p->gameObject()->m_constructing;
    SetActiveInHierarchy(parentActive && m_activeSelf);
}

void GameObject::SetActiveInHierarchy(bool active)
{
    World* world = World::Current();
    if (m_activeInHierarchy != active)
    {
        // Set before the callbacks, so they see the new state and a nested SetActive compares
        // against it.
        m_activeInHierarchy = active;
        if (!m_constructing)
        {
            // Index walk: callbacks may add components to this object.
            for (size_t i = 0; i < m_components.size(); ++i)
            {
                auto* b = dynamic_cast<Behaviour*>(m_components[i].get());
                if (!b || b->IsDestroyPending()) continue;
                if (active)
                    b->Activate();
                else
                {
                    world->Routines().StopAll(b);
                    b->Deactivate();
                }
            }
        }
    }
    const auto children = m_transform->Children();
    for (Transform* c : children)
    {
        GameObject* g = c->gameObject();
        g->m_constructing = m_constructing;
        // Reads the member rather than `active`, because a callback above may have switched this
        // object again. The walk happens even when the flag was unchanged, to pass m_constructing
        // down.
        g->SetActiveInHierarchy(m_activeInHierarchy && g->m_activeSelf);
    }
}

GameObject* OwnerObject(Object* o)
{
    if (!o) return nullptr;
    if (auto* go = dynamic_cast<GameObject*>(o)) return go;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return nullptr;
}
} // namespace Engine
