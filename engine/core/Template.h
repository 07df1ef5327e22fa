// Templates (prefabs): JSON trees of objects under assets/, instantiated into the world.
//
//   { "name": "Tree", "tag": "Untagged", "layer": "Default", "active": true,
//     "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//     "components": [ { "type": "Resource", "enabled": true, "m_hp": 3, "m_target": "Trunk/Top" } ],
//     "children": [ { "name": "Trunk", ... },
//                   { "template": "templates/Rock.json", "name": "Rock A", "position": [2,0,0],
//                     "overrides": { "": { "Resource": { "m_hp": 5 } }, "Chunk": { "active": false } } } ] }
//
// A node with "template" builds that file, then applies its own "name", pose, "active", ...,
// its "overrides" (by object path inside the instance; component fields by type, "Type#n" for
// the n-th of a type), and adds its own "components" and "children" to the instance's root. So a
// window is a frame template plus what differs, and a button a button template plus its label.
//
// Object references are paths from the root of the file they are written in ("" = that root).
// A component of a Transform subclass (e.g. "RectTransform") replaces the object's transform.
// Errors name the file and the JSON path; a tree with errors is never left in the world.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/JsonFields.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class Template
{
public:
    static std::shared_ptr<Template> LoadAsset(const std::string& path, std::string& error);
    static std::shared_ptr<Template> FromJson(nlohmann::json root, std::string sourceName);

    const std::string& Path() const { return m_path; }
    const std::string& Name() const { return m_name; }
    const nlohmann::json& Json() const { return m_json; }

private:
    std::string m_path;
    std::string m_name;
    nlohmann::json m_json;
};

// Builds a copy named "<name>(Clone)" under `parent` (nullptr = a root); creation runs for
// active objects. Returns nullptr (and logs every error) when the template is broken.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
// The same, and on failure the first error in `error` (what a player is told).
GameObject* Instantiate(const Template& t, std::string& error);
// A copy of a live object tree (fields copied; references inside the tree point into the copy).
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
template <class T> T* Instantiate(T* component, Transform* parent = nullptr)
{
    GameObject* copy = Instantiate(component->gameObject(), parent);
    return copy ? copy->GetComponent<T>() : nullptr;
}

// Reads the fields of the root's first component of type `typeName` into `probe` through the
// component's own field list, without building anything (references inside the tree stay unset).
// False with the reason when the root has no such component or a field is bad.
bool ReadRootComponent(const Template& t, const std::string& typeName, Component& probe, std::string& error);

// Template form of a live tree (what Instantiate(GameObject*) copies).
nlohmann::json SerializeObjectTree(GameObject* root);

struct BuildResult
{
    std::vector<GameObject*> roots;
    std::vector<std::string> errors;
};

// Builds objects from template JSON. `objects` is one object node or a list of them (scenes).
// When `activate` is false the built trees stay held (no creation callbacks) until
// FinishBuild; `validateOnly` destroys them again and only reports errors.
class TemplateBuilder
{
public:
    explicit TemplateBuilder(std::string sourceName) : m_file(std::move(sourceName)) {}
    GameObject* BuildRoot(const nlohmann::json& node, Transform* parent, const std::string& where);
    // Resolve, then Activate: true when the trees were built and creation ran.
    bool Finish(const std::vector<GameObject*>& roots);
    // Logs what was left out; resolves references (one into a left-out instance is left unset
    // with a warning); with errors destroys all the trees and returns false. The trees stay held.
    bool Resolve(const std::vector<GameObject*>& roots);
    // Lets creation run on resolved trees (a scene swaps the old one out in between).
    void Activate(const std::vector<GameObject*>& roots);
    const std::vector<std::string>& Errors() const { return m_errors; }

    static std::vector<std::string> Validate(const nlohmann::json& node, const std::string& sourceName);

private:
    GameObject* BuildObject(const nlohmann::json& node, Transform* parent, const std::string& where,
                            GameObject* scope, int depth);
    GameObject* BuildInstance(const nlohmann::json& node, const std::string& path, Transform* parent,
                              const std::string& where, GameObject* scope, int depth);
    // A broken nested instance (not the root being built) is destroyed and its errors move to
    // the left-out list: logged by Finish, reported by Validate, never failing the tree.
    struct Mark
    {
        size_t errors, refs, spots;
    };
    Mark Here() const { return {m_errors.size(), m_refs.size(), m_droppedSpots.size()}; }
    void DropBrokenInstance(GameObject* inst, const nlohmann::json& node, Transform* parent,
                            GameObject* scope, const std::string& file, const std::string& where,
                            const std::string& path, Mark before);
    void ApplyObjectProperties(GameObject* go, const nlohmann::json& node, const std::string& where,
                               bool isOverride);
    void AddComponents(GameObject* go, const nlohmann::json& list, const std::string& where,
                       GameObject* scope);
    void ApplyOverrides(GameObject* instanceRoot, const nlohmann::json& overrides, const std::string& where,
                        const std::string& file, GameObject* scope);
    void ReadComponent(Component* c, const nlohmann::json& node, const std::string& file,
                       const std::string& where, GameObject* scope, bool isOverride);
    void Error(const std::string& file, const std::string& where, const std::string& what);

    std::string m_file;
    std::vector<std::string> m_fileStack; // nested template files being built
    std::vector<std::string> m_errors;
    std::vector<std::string> m_dropped; // left-out instances and their errors
    std::vector<PendingRef> m_refs;
    // Where left-out instances were: references into them resolve to nothing, with a warning.
    struct DroppedSpot
    {
        const GameObject* scope;
        std::string path; // from the scope; may end in "/" when the instance's name is unknown
    };
    bool IntoDropped(const GameObject* scope, const std::string& path, std::string& spot) const;
    std::vector<DroppedSpot> m_droppedSpots;
    const nlohmann::json* m_rootNode = nullptr; // the node BuildRoot is building
};

// A template file's tree built for a check to look at: nested templates and overrides applied,
// nothing created or run, references left unresolved; destroyed with this object. Build it in a
// current world (a check makes a scratch one). `Json()` is null when the file can't be read and
// `Root()` null when it can't be read or built: the file's own check reports that.
class InspectedTemplate
{
public:
    explicit InspectedTemplate(std::string path);
    ~InspectedTemplate();
    InspectedTemplate(InspectedTemplate&& other) noexcept;
    InspectedTemplate(const InspectedTemplate&) = delete;
    InspectedTemplate& operator=(const InspectedTemplate&) = delete;
    InspectedTemplate& operator=(InspectedTemplate&&) = delete;

    const std::string& Path() const { return m_path; }
    const nlohmann::json& Json() const { return m_json; }
    GameObject* Root() const { return m_root; }

private:
    std::string m_path;
    nlohmann::json m_json;
    std::unique_ptr<TemplateBuilder> m_builder;
    GameObject* m_root = nullptr;
};

// Marks an object (and its subtree) as under construction / done; used by builders and scenes.
void HoldConstruction(GameObject* root, bool constructing);
} // namespace Engine
