// Component types by name, as templates and scenes write them.
//     TOLLBROOK_REGISTER_COMPONENT(Game::LootItem, "LootItem");   // in the type's .cpp
#pragma once

#include "engine/core/Component.h"

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

namespace Engine
{
class ComponentRegistry
{
public:
    struct Entry
    {
        std::string name;
        std::type_index type;
        std::function<Component*(GameObject*)> add;
        bool isTransform;
        // Serves the name only until a real component registers it (see TOLLBROOK_REGISTER_STAND_IN).
        bool standIn = false;
    };

    template <class T> static bool Register(const char* name, bool standIn = false);
    static const Entry* Find(const std::string& name);
    static const char* NameOf(const Component& c);
    static const std::vector<Entry>& All();

private:
    static void Add(Entry e);
};
} // namespace Engine

#include "engine/core/GameObject.h"

namespace Engine
{
template <class T> bool ComponentRegistry::Register(const char* name, bool standIn)
{
    Add(Entry{name, std::type_index(typeid(T)),
              [](GameObject* go) -> Component* { return go->AddComponent<T>(); },
              std::is_base_of_v<Transform, T>, standIn});
    return true;
}
} // namespace Engine

#define TOLLBROOK_CONCAT_INNER(a, b) a##b
#define TOLLBROOK_CONCAT(a, b) TOLLBROOK_CONCAT_INNER(a, b)
#define TOLLBROOK_REGISTER_COMPONENT(Type, Name)                                                             \
    static const bool TOLLBROOK_CONCAT(s_registered_component_, __COUNTER__) =                               \
        ::Engine::ComponentRegistry::Register<Type>(Name)
// A stand-in answering to the name its real class will have, so scenes name the role and never
// change when the real class lands: a real registration of the name always wins over this one,
// whichever registers first. Register the stand-in under its own name as well; that one is the
// name NameOf gives.
#define TOLLBROOK_REGISTER_STAND_IN(Type, Name)                                                              \
    static const bool TOLLBROOK_CONCAT(s_registered_component_, __COUNTER__) =                               \
        ::Engine::ComponentRegistry::Register<Type>(Name, true)
