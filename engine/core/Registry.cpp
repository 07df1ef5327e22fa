#include "engine/core/Registry.h"

#include "engine/core/Log.h"

namespace Engine
{
static std::vector<ComponentRegistry::Entry>& Entries()
{
    static std::vector<ComponentRegistry::Entry> entries;
    return entries;
}

void ComponentRegistry::Add(Entry e)
{
    for (auto& existing : Entries())
        if (existing.name == e.name)
        {
            existing = std::move(e); // the last registration wins (tests may re-register)
            return;
        }
    Entries().push_back(std::move(e));
}

const ComponentRegistry::Entry* ComponentRegistry::Find(const std::string& name)
{
    for (auto& e : Entries())
        if (e.name == name) return &e;
    return nullptr;
}

const char* ComponentRegistry::NameOf(const Component& c)
{
    const std::type_index t(typeid(c));
    for (auto& e : Entries())
        if (e.type == t) return e.name.c_str();
    return "";
}

const std::vector<ComponentRegistry::Entry>& ComponentRegistry::All()
{
    return Entries();
}

TOLLBROOK_REGISTER_COMPONENT(Transform, "Transform");
} // namespace Engine
