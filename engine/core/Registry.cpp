/*
 * Keeps one process-wide list of component types, filled by static registrations, which turns a
 * written name into a factory entry and a live component back into its name.
 */
#include "engine/core/Registry.h"

#include "engine/core/Log.h"

namespace Engine
{
static std::vector<ComponentRegistry::Entry>& Entries()
{
    // Built on the first call, so a registration from another .cpp's static initialiser finds it
    // ready in whatever order they run.
    static std::vector<ComponentRegistry::Entry> entries;
    return entries;
}

void ComponentRegistry::Add(Entry e)
{
    for (auto& existing : Entries())
        if (existing.name == e.name)
        {
            // The last registration wins (tests may re-register), but never a stand-in over a real one.
            if (!e.standIn || existing.standIn) existing = std::move(e);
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
    const Entry* standIn = nullptr;
    for (auto& e : Entries())
        if (e.type == t)
        {
            if (!e.standIn) return e.name.c_str();
            if (!standIn) standIn = &e;
        }
    return standIn ? standIn->name.c_str() : "";
}

const std::vector<ComponentRegistry::Entry>& ComponentRegistry::All()
{
    return Entries();
}

TOLLBROOK_REGISTER_COMPONENT(Transform, "Transform");
} // namespace Engine
