/*
 * Builds live GameObject trees from JSON nodes, and turns live trees back into JSON so they can be
 * copied by the same route. BuildRoot creates the objects in a held, inactive state while the
 * builder gathers errors, the trees it had to leave out, and references whose targets may not
 * exist yet. Finish must follow: it looks the references up, then either destroys the roots if
 * there is an error or releases and activates them. Validation runs the same build but throws the
 * result away. The validators for the asset folders are registered during static initialisation.
 */
#include "engine/core/Template.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Engine
{
using nlohmann::json;

constexpr int MAX_TEMPLATE_DEPTH = 16; // nested instances; deeper is taken for a cycle

// Does not fail: a root that is not an object, or has no string "name", gets the name
// "GameObject". Problems inside the tree show up only when it is built.
std::shared_ptr<Template> Template::FromJson(json root, std::string sourceName)
{
    auto t = std::make_shared<Template>();
    t->m_path = std::move(sourceName);
    t->m_json = std::move(root);
    t->m_name = t->m_json.is_object() && t->m_json.contains("name") && t->m_json["name"].is_string()
                    ? t->m_json["name"].get<std::string>()
                    : "GameObject";
    return t;
}

std::shared_ptr<Template> Template::LoadAsset(const std::string& path, std::string& error)
{
    json j;
    if (!Assets::ReadJson(path, j, error)) return nullptr;
    if (!j.is_object())
    {
        error = path + ": expected a template object";
        return nullptr;
    }
    return FromJson(std::move(j), path);
}

// Letting go clears only the construction flag and leaves every object inactive. Activate has to
// recompute the active state afterwards.
void HoldConstruction(GameObject* root, bool constructing)
{
    // Held objects count as inactive: queries and frame calls pass them by.
    root->ForEachInHierarchy(
        [&](GameObject* g)
        {
            g->m_constructing = constructing;
            if (constructing) g->m_activeInHierarchy = false;
        },
        true);
}

// Recording an error does not stop the build, so one run can report many. Code further down also
// compares the length of m_errors before and after a step to learn whether that step failed, so a
// failure that should count must be recorded here.
void TemplateBuilder::Error(const std::string& file, const std::string& where, const std::string& what)
{
    m_errors.push_back(file + ": " + where + ": " + what);
}

// Serves both new objects and overrides: a key that is absent leaves the object's present value
// alone, and a value of the wrong type is reported and skipped. With isOverride set, unknown keys
// are not reported here, because an override body also holds component names and BuildInstance
// checks its own keys.
void TemplateBuilder::ApplyObjectProperties(GameObject* go, const json& node, const std::string& where,
                                            bool isOverride)
{
    const std::string& file = m_fileStack.back();
    static const std::set<std::string> objectKeys = {"name",     "tag",      "layer",    "active",
                                                     "position", "rotation", "scale",    "components",
                                                     "children", "template", "overrides"};
    for (auto& [key, value] : node.items())
        if (!objectKeys.count(key) && !isOverride) Error(file, where + "." + key, "unknown field");
    if (auto it = node.find("name"); it != node.end())
    {
        if (it->is_string())
            go->SetName(it->get<std::string>());
        else
            Error(file, where + ".name", "expected a string");
    }
    if (auto it = node.find("tag"); it != node.end())
    {
        if (it->is_string())
            go->SetTag(it->get<std::string>());
        else
            Error(file, where + ".tag", "expected a string");
    }
    if (auto it = node.find("layer"); it != node.end())
    {
        // Stays -1 for a value that is neither a string nor an integer, so one range check refuses
        // all bad input. For example, true leaves -1 and 32 is above 31; both are reported and the
        // object keeps its layer.
        int layer = -1;
        if (it->is_string())
            layer = Layers::NameToLayer(it->get<std::string>());
        else if (it->is_number_integer())
            layer = it->get<int>();
        if (layer < 0 || layer > 31)
            Error(file, where + ".layer", "unknown layer " + it->dump());
        else
            go->SetLayer(layer);
    }
    if (auto it = node.find("active"); it != node.end())
    {
        // Sets only the object's own flag. Activate works out what it means for the hierarchy once
        // the whole tree exists.
        if (it->is_boolean())
            go->m_activeSelf = it->get<bool>();
        else
            Error(file, where + ".active", "expected true or false");
    }
    // The pose goes through the transform's own fields so the forms match everywhere.
    json pose = json::object();
    for (const char* k : {"position", "rotation", "scale"})
        if (node.contains(k)) pose[k] = node[k];
    if (!pose.empty())
    {
        // The reader gets a separate error list here, which is then added to the builder's own so
        // that a bad pose counts against the build too.
        std::vector<std::string> errors;
        std::vector<PendingRef> refs;
        JsonFieldReader reader(pose, file, where, nullptr, errors, refs);
        // Base Transform fields only: a subclass may list more that the object node does not carry.
        go->transform()->Transform::Fields(reader);
        for (auto& e : errors)
            m_errors.push_back(e);
    }
}

// The component's own Fields call drives the reading. References are only collected here, since
// the object they name may be built later; Resolve fills them in. "enabled" is handled below
// rather than by Fields, so it is exempt from the unknown-field check. "type" is exempt only in a
// component list, because an override names the type in its key.
void TemplateBuilder::ReadComponent(Component* c, const json& node, const std::string& file,
                                    const std::string& where, GameObject* scope, bool isOverride)
{
    std::vector<PendingRef> refs;
    JsonFieldReader reader(node, file, where, scope, m_errors, refs);
    reader.LeaveOutBrokenAssets();
    c->Fields(reader);
    reader.ReportUnknownFields(isOverride ? std::set<std::string>{"enabled"}
                                          : std::set<std::string>{"type", "enabled"});
    // Each pending reference holds a pointer to the slot it will fill, so the component must stay
    // alive until Resolve, or the reference must be removed first, as DropBrokenInstance does.
    for (auto& r : refs)
        m_refs.push_back(std::move(r));
    if (auto it = node.find("enabled"); it != node.end())
    {
        // The flag belongs to Behaviour, so "enabled" on another kind of component is an error
        // rather than being ignored.
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!b)
            Error(file, where + ".enabled", "this component has no enabled flag");
        else if (!it->is_boolean())
            Error(file, where + ".enabled", "expected true or false");
        else
            b->SetEnabled(it->get<bool>());
    }
}

// A bad entry is reported and skipped, and the rest of the list is still added. The list comes
// either from what an instance adds or from BuildObject, which passes one entry at a time.
void TemplateBuilder::AddComponents(GameObject* go, const json& list, const std::string& where,
                                    GameObject* scope)
{
    const std::string& file = m_fileStack.back();
    if (!list.is_array())
    {
        Error(file, where, "expected a list of components");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i)
    {
        const json& c = list[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        {
            Error(file, at, "expected a component object with a \"type\"");
            continue;
        }
        const std::string type = c["type"].get<std::string>();
        const ComponentRegistry::Entry* entry = ComponentRegistry::Find(type);
        if (!entry)
        {
            Error(file, at + ".type", "unknown component \"" + type + "\"");
            continue;
        }
        // A plain "Transform" entry sets fields on the transform the object already has.
        // BuildObject deals with transform entries itself, so they arrive here only among the
        // components an instance adds.
        Component* comp = entry->isTransform && type == "Transform" ? go->transform() : entry->add(go);
        ReadComponent(comp, c, file, at, scope, false);
    }
}

// Each key is an object path from instanceRoot, and its body mixes object fields with component
// keys. The scope is that of the file which writes the overrides, so a reference inside them is a
// path from that file's root, not from the instance's root.
void TemplateBuilder::ApplyOverrides(GameObject* instanceRoot, const json& overrides,
                                     const std::string& where, const std::string& file, GameObject* scope)
{
    if (!overrides.is_object())
    {
        Error(file, where, "expected an object of overrides by object path");
        return;
    }
    for (auto& [path, body] : overrides.items())
    {
        const std::string at = where + "[\"" + path + "\"]";
        Transform* t = instanceRoot->transform()->Find(path);
        std::string spot;
        // The nested file recorded its left-out spots under its own root object, which is
        // instanceRoot here. This is a warning and not an error, because an error would make the
        // enclosing instance count as broken and be left out as well.
        if (!t && IntoDropped(instanceRoot, path, spot))
        {
            Log::Warning(
                "{0}: {1}: \"{2}\" was in the left-out instance at \"{3}\"; its overrides are skipped", file,
                at, path, spot);
            continue;
        }
        if (!t)
        {
            Error(file, at, "no object at path \"" + path + "\" in the instance");
            continue;
        }
        if (!body.is_object())
        {
            Error(file, at, "expected an object");
            continue;
        }
        GameObject* target = t->gameObject();
        ApplyObjectProperties(target, body, at, true);
        for (auto& [key, fields] : body.items())
        {
            static const std::set<std::string> objectKeys = {"name",     "tag",      "layer", "active",
                                                             "position", "rotation", "scale"};
            if (objectKeys.count(key)) continue;
            // "Type" or "Type#n" for the n-th component of that type.
            std::string type = key;
            // The index counts from zero: "Light" and "Light#0" both mean the first Light, and
            // "Light#1" the second.
            size_t nth = 0;
            if (auto hash = key.find('#'); hash != std::string::npos)
            {
                type = key.substr(0, hash);
                try
                {
                    nth = std::stoul(key.substr(hash + 1));
                }
                catch (...)
                {
                    Error(file, at + "." + key, "expected Type#index");
                    continue;
                }
            }
            const ComponentRegistry::Entry* entry = ComponentRegistry::Find(type);
            if (!entry)
            {
                Error(file, at + "." + key, "unknown component \"" + type + "\"");
                continue;
            }
            Component* found = nullptr;
            size_t seen = 0;
            // Compares the exact run-time type, so a subclass does not count as its base. seen
            // goes up only on a match: for index 1 the first match compares 0 with 1 and moves on,
            // and the second compares 1 with 1 and is taken.
            for (auto& c : target->Components())
                if (std::type_index(typeid(*c)) == entry->type && seen++ == nth)
                {
                    found = c.get();
                    break;
                }
            if (!found)
            {
                Error(file, at + "." + key, "the object has no such component");
                continue;
            }
            if (!fields.is_object())
            {
                Error(file, at + "." + key, "expected an object of fields");
                continue;
            }
            ReadComponent(found, fields, file, at + "." + key, scope, true);
        }
    }
}

// Applies the node's settings in a fixed order: object fields, overrides, added components, added
// children. Null means there is no object at all; an object may also come back with errors
// recorded. BuildObject decides in both cases whether to leave the instance out.
GameObject* TemplateBuilder::BuildInstance(const json& node, const std::string& path, Transform* parent,
                                           const std::string& where, GameObject* scope, int depth)
{
    const std::string file = m_fileStack.back();
    // The file stack holds the chain of templates now being built, so a loop through other files
    // is found as well: with A and B on the stack, a request for A is refused. The depth limit
    // gives the same message for a chain that is merely too long.
    if (depth >= MAX_TEMPLATE_DEPTH || std::count(m_fileStack.begin(), m_fileStack.end(), path) > 0)
    {
        Error(file, where + ".template", "template \"" + path + "\" includes itself");
        return nullptr;
    }
    std::string error;
    json nested;
    if (!Assets::ReadJson(path, nested, error))
    {
        Error(file, where + ".template", error);
        return nullptr;
    }
    // While the nested file is on the stack, errors name it and count paths from its own "$". Its
    // null scope makes its root the start of its reference paths. Only this call raises the depth;
    // ordinary children pass it on unchanged, so the limit does not restrict how deep an object
    // tree may be.
    m_fileStack.push_back(path);
    GameObject* inst = BuildObject(nested, parent, "$", nullptr, depth + 1);
    m_fileStack.pop_back();
    if (!inst) return nullptr;
    json props = json::object();
    for (const char* k : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
        if (node.contains(k)) props[k] = node[k];
    // ApplyObjectProperties sees only the filtered props, so misspelt keys of the instance node
    // must be caught here.
    for (auto& [key, v] : node.items())
        if (key != "template" && key != "overrides" && key != "components" && key != "children" &&
            !props.contains(key))
            Error(file, where + "." + key, "unknown field");
    ApplyObjectProperties(inst, props, where, true);
    // An instance at the root of a file is that file's scope: its paths start there.
    if (!scope) scope = inst;
    // Runs before the additions below, so paths and Type#n indexes refer to what the template
    // itself built and do not shift when the instance adds components.
    if (node.contains("overrides"))
        ApplyOverrides(inst, node["overrides"], where + ".overrides", file, scope);
    // What the instance adds: components after the template's own, children after its children.
    if (auto it = node.find("components"); it != node.end())
        AddComponents(inst, *it, where + ".components", scope);
    if (auto it = node.find("children"); it != node.end())
    {
        if (!it->is_array())
            Error(file, where + ".children", "expected a list of objects");
        else
            for (size_t i = 0; i < it->size(); ++i)
                BuildObject((*it)[i], inst->transform(), where + ".children[" + std::to_string(i) + "]",
                            scope, depth);
    }
    return inst;
}

// Rolls the builder back to the mark taken before the instance was built, so the surrounding tree
// can still succeed. The errors are moved to m_dropped, not lost. The pending references must go
// before the tree does, as their slots lie inside its components.
void TemplateBuilder::DropBrokenInstance(GameObject* inst, const json& node, Transform* parent,
                                         GameObject* scope, const std::string& file, const std::string& where,
                                         const std::string& path, Mark before)
{
    const size_t errorsBefore = before.errors;
    // References from inside the dropped tree point at objects about to go, and so do the spots
    // left out inside it.
    m_refs.erase(m_refs.begin() + static_cast<std::ptrdiff_t>(before.refs), m_refs.end());
    m_droppedSpots.resize(before.spots);
    // Remembers where the instance would have stood, so later paths into it can be told from plain
    // mistakes. With the parent at "Axle" and the name "Wheel", the spot is "Axle/Wheel". Without
    // a scope the instance was the root of its own file, and no spot is recorded.
    if (scope)
    {
        // The node's own name wins over the one the template gave. This has to be read before the
        // instance is destroyed below.
        std::string name = node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>()
                                                                             : (inst ? inst->name() : "");
        std::string at = parent ? parent->PathFrom(scope->transform()) : "";
        if (parent && !parent->IsChildOf(scope->transform())) at.clear();
        m_droppedSpots.push_back({scope, at.empty() ? name : at + "/" + name});
        if (name.empty()) m_droppedSpots.back().path += "/";
    }
    if (inst) Object::DestroyImmediate(inst);
    // The heading has no indent and each error under it gets two spaces. Validate tells them apart
    // by that indent, so the two must change together.
    m_dropped.push_back(file + ": " + where + ": left out the instance of \"" + path +
                        "\", which can't be built:");
    for (size_t k = errorsBefore; k < m_errors.size(); ++k)
        m_dropped.push_back("  " + m_errors[k]);
    m_errors.resize(errorsBefore);
}

// Builds one node and, through its children, everything below it. Null means the node was unusable
// or its instance was left out; the loops over children ignore the result, since the reason is
// already recorded.
GameObject* TemplateBuilder::BuildObject(const json& node, Transform* parent, const std::string& where,
                                         GameObject* scope, int depth)
{
    // A copy: nested templates grow the stack, which would leave a reference dangling.
    const std::string file = m_fileStack.back();
    if (!node.is_object())
    {
        Error(file, where, "expected an object");
        return nullptr;
    }
    if (node.contains("template"))
    {
        // A nested instance: build the other template, then apply this node's settings.
        if (!node["template"].is_string())
        {
            Error(file, where + ".template", "expected a template path");
            return nullptr;
        }
        const std::string path = node["template"].get<std::string>();
        // Everything this instance adds to the errors makes it broken: it is then left out with
        // its errors, and the tree around it is built without it (see DropBrokenInstance).
        const Mark before = Here();
        // Compared by address, so the root node must be handed down by reference and never copied.
        // The root of the build is what the caller asked for, so its errors stay in m_errors and
        // fail the build instead of yielding a tree with nothing in it.
        const bool droppable = &node != m_rootNode;
        GameObject* inst = BuildInstance(node, path, parent, where, scope, depth);
        // The null check is needed besides the error count. If the nested file's root is itself a
        // broken instance, its errors have already moved to m_dropped, and only the null shows
        // that nothing was built.
        if (droppable && (m_errors.size() > before.errors || !inst))
        {
            DropBrokenInstance(inst, node, parent, scope, file, where, path, before);
            return nullptr;
        }
        return inst;
    }
    GameObject* go = GameObject::Create("GameObject", parent);
    // Set before any component is added; HoldConstruction marks the tree only after all of it has
    // been built.
    go->m_constructing = true;
    if (!scope) scope = go;
    // Transform replacements first, so the pose and other components land on the final transform.
    if (auto it = node.find("components"); it != node.end() && it->is_array())
        for (const json& c : *it)
        {
            // Entries without a known type are passed over in silence here. The second pass over
            // the list reports them, so each mistake appears once.
            const ComponentRegistry::Entry* e = c.is_object() && c.contains("type") && c["type"].is_string()
                                                    ? ComponentRegistry::Find(c["type"])
                                                    : nullptr;
            if (e && e->isTransform && c["type"] != "Transform") e->add(go);
        }
    ApplyObjectProperties(go, node, where, false);
    if (auto it = node.find("components"); it != node.end())
    {
        if (!it->is_array())
            Error(file, where + ".components", "expected a list of components");
        else
            for (size_t i = 0; i < it->size(); ++i)
            {
                const json& c = (*it)[i];
                const std::string at = where + ".components[" + std::to_string(i) + "]";
                const ComponentRegistry::Entry* e =
                    c.is_object() && c.contains("type") && c["type"].is_string()
                        ? ComponentRegistry::Find(c["type"])
                        : nullptr;
                // The first pass has already put the replacement transform in place, so only its
                // fields are read now. Adding it again would repeat the replacement.
                if (e && e->isTransform)
                {
                    ReadComponent(go->transform(), c, file, at, scope, false);
                    continue;
                }
                json one = json::array({c});
                // Reuse the list path with the right index in messages.
                const size_t before = m_errors.size();
                AddComponents(go, one, where + ".components", scope);
                // A list of one always reports index 0, so errors recorded by this call are
                // corrected: for the third entry, "$.components[0].type" becomes
                // "$.components[2].type". Earlier errors are left as they are.
                for (size_t k = before; k < m_errors.size(); ++k)
                {
                    const std::string from = where + ".components[0]";
                    if (auto pos = m_errors[k].find(from); pos != std::string::npos)
                        m_errors[k].replace(pos, from.size(), at);
                }
            }
    }
    if (auto it = node.find("children"); it != node.end())
    {
        if (!it->is_array())
            Error(file, where + ".children", "expected a list of objects");
        else
            for (size_t i = 0; i < it->size(); ++i)
                BuildObject((*it)[i], go->transform(), where + ".children[" + std::to_string(i) + "]", scope,
                            depth);
    }
    return go;
}

// Can be called several times on one builder, as Validate does for a scene; errors and pending
// references add up across the calls. The tree it returns is held and has unset references until
// Finish runs.
GameObject* TemplateBuilder::BuildRoot(const json& node, Transform* parent, const std::string& where)
{
    m_fileStack = {m_file};
    m_rootNode = where == "$" ? &node : nullptr; // in a scene's list, a broken instance is left out too
    GameObject* root = BuildObject(node, parent, where, nullptr, 0);
    // The pointer refers to the caller's JSON, so it is not kept beyond the build.
    m_rootNode = nullptr;
    if (root) HoldConstruction(root, true);
    return root;
}

// Tells whether a path leads to a left-out instance or below it. Callers ask only after the normal
// lookup has failed. The added slash keeps the match to whole names: the spot "Axle/Wheel" covers
// "Axle/Wheel/Bolt" but not "Axle/Wheels".
bool TemplateBuilder::IntoDropped(const GameObject* scope, const std::string& path, std::string& spot) const
{
    for (const DroppedSpot& d : m_droppedSpots)
    {
        if (d.scope != scope) continue;
        const bool unnamed = !d.path.empty() && d.path.back() == '/';
        const bool inside = unnamed ? path.rfind(d.path, 0) == 0 || d.path == "/"
                                    : path == d.path || path.rfind(d.path + "/", 0) == 0;
        if (inside)
        {
            spot = unnamed ? d.path.substr(0, d.path.size() - 1) : d.path;
            return true;
        }
    }
    return false;
}

// After false, the roots have been destroyed and the caller's pointers to them must not be used.
// The errors stay in the builder for the caller to report.
bool TemplateBuilder::Finish(const std::vector<GameObject*>& roots)
{
    if (!Resolve(roots)) return false;
    Activate(roots);
    return true;
}

// Left-out instances are logged but do not fail the build. Any entry in m_errors does, whether it
// came from the build or from a dangling reference, and then all the roots go together.
bool TemplateBuilder::Resolve(const std::vector<GameObject*>& roots)
{
    for (const std::string& e : m_dropped)
        Log::Error("{0}", e);
    m_dropped.clear();
    for (auto& r : m_refs)
    {
        // The path starts at the root object of the file that wrote the reference, so the same
        // template works wherever it is placed.
        Transform* t = r.scope ? r.scope->transform()->Find(r.path) : nullptr;
        Object* target = t ? r.type->resolve(t->gameObject()) : nullptr;
        std::string spot;
        if (!target && !t && IntoDropped(r.scope, r.path, spot))
        {
            Log::Warning("{0}: \"{1}\" was in the left-out instance at \"{2}\"; the reference stays unset",
                         r.where, r.path, spot);
            *r.slot = {};
            continue;
        }
        if (!target)
        {
            // Two failures share this message: no object at the path, or an object there without
            // the wanted type, which adds the type's name.
            m_errors.push_back(r.where + ": dangling reference \"" + r.path + "\"" +
                               (t ? " (no " + std::string(r.type->typeName) + " there)" : ""));
            continue;
        }
        *r.slot = target->GetHandle();
    }
    // Cleared before the roots can be destroyed, as both lists hold pointers into those trees.
    m_refs.clear();
    m_droppedSpots.clear();
    if (!m_errors.empty())
    {
        for (GameObject* root : roots)
            if (root) Object::DestroyImmediate(root);
        return false;
    }
    return true;
}

void TemplateBuilder::Activate(const std::vector<GameObject*>& roots)
{
    for (GameObject* root : roots)
    {
        if (!root) continue;
        Transform* parent = root->transform()->parent();
        // Skipping leaves the tree held. It now belongs to the outer tree, whose own Activate
        // walks down through it.
        if (parent && parent->gameObject()->IsUnderConstruction()) continue; // the outer build activates
        HoldConstruction(root, false);
        // Starts the whole tree from inactive, so the update below works out each state afresh
        // from the objects' own flags and the parent.
        root->ForEachInHierarchy([](GameObject* g) { g->m_activeInHierarchy = false; }, true);
        root->UpdateActiveInHierarchy();
    }
}

// Returns the problems found, or an empty list. It does a real build, so it finds what loading
// would find, but it does not call Finish, which would activate the objects. An "objects" key
// marks a scene-like file with many roots; otherwise the node is one object.
std::vector<std::string> TemplateBuilder::Validate(const json& node, const std::string& sourceName)
{
    // Declared before the builder and the roots so that it is destroyed after them. A world is
    // made only when there is none.
    std::unique_ptr<World> scratch;
    if (!World::Current()) scratch = std::make_unique<World>();
    TemplateBuilder b(sourceName);
    std::vector<GameObject*> roots;
    if (node.is_object() && node.contains("objects"))
    {
        if (!node["objects"].is_array())
            b.Error(sourceName, "$.objects", "expected a list of objects");
        else
            for (size_t i = 0; i < node["objects"].size(); ++i)
                roots.push_back(
                    b.BuildRoot(node["objects"][i], nullptr, "$.objects[" + std::to_string(i) + "]"));
    }
    else
        roots.push_back(b.BuildRoot(node, nullptr, "$"));
    // Resolve references, then throw the trees away without running anything.
    // One into a left-out instance is not a problem of its own: the instance's errors are.
    std::string spot;
    // The same lookup as in Resolve, but it fills no slot and logs nothing, since the trees are
    // about to be destroyed.
    for (auto& r : b.m_refs)
    {
        Transform* t = r.scope ? r.scope->transform()->Find(r.path) : nullptr;
        if (!t && b.IntoDropped(r.scope, r.path, spot)) continue;
        if (!t || !r.type->resolve(t->gameObject()))
            b.m_errors.push_back(r.where + ": dangling reference \"" + r.path + "\"");
    }
    b.m_refs.clear();
    for (GameObject* root : roots)
        if (root) Object::DestroyImmediate(root);
    // A left-out instance is a problem of the files all the same.
    std::vector<std::string> problems = std::move(b.m_errors);
    for (std::string& e : b.m_dropped)
        if (e.rfind("  ", 0) == 0) problems.push_back(e.substr(2)); // the errors, not the headings
    return problems;
}

// Keeps a built tree for looking at: Finish is not called, so the objects stay inactive and their
// references unset. If the file can't be read, the JSON is left null and no builder is made.
InspectedTemplate::InspectedTemplate(std::string path) : m_path(std::move(path))
{
    std::string error;
    if (!Assets::ReadJson(m_path, m_json, error))
    {
        m_json = json();
        return;
    }
    m_builder = std::make_unique<TemplateBuilder>(m_path);
    m_root = m_builder->BuildRoot(m_json, nullptr, "$");
}

// The root is owned through a plain pointer, so it must be cleared in the source. Otherwise both
// destructors would destroy the same tree.
InspectedTemplate::InspectedTemplate(InspectedTemplate&& other) noexcept
    : m_path(std::move(other.m_path)), m_json(std::move(other.m_json)), m_builder(std::move(other.m_builder)),
      m_root(std::exchange(other.m_root, nullptr))
{
}

InspectedTemplate::~InspectedTemplate()
{
    if (m_root) Object::DestroyImmediate(m_root);
}

// ---------------------------------------------------------------------------------------------
static GameObject* InstantiateJson(const json& node, const std::string& source, Transform* parent,
                                   const Vec3* position, const Quat* rotation, bool clone,
                                   std::string* firstError = nullptr)
{
    if (!World::Current())
    {
        Log::Error("Instantiate needs a world ({0})", source);
        return nullptr;
    }
    TemplateBuilder b(source);
    GameObject* root = b.BuildRoot(node, parent, "$");
    if (root)
    {
        // Name and pose are set between the build and Finish, so the objects already have them
        // when they become active.
        if (clone) root->SetName(root->name() + "(Clone)");
        if (position) root->transform()->SetPosition(*position);
        if (rotation) root->transform()->SetRotation(*rotation);
    }
    // Finish is called even when there is no root, because it also logs the left-out instances.
    // When it fails it has destroyed the root, so null is returned.
    if (!b.Finish({root}) || !root)
    {
        for (const auto& e : b.Errors())
            Log::Error("{0}", e);
        // The list can be empty when the root is null: if the template's own root is a broken
        // instance, its errors were moved to the left-out list. The general text covers that case.
        if (firstError) *firstError = b.Errors().empty() ? source + ": can't be built" : b.Errors().front();
        return nullptr;
    }
    return root;
}

GameObject* Instantiate(const Template& t, std::string& error)
{
    return InstantiateJson(t.Json(), t.Path(), nullptr, nullptr, nullptr, true, &error);
}

// Fills probe from the first component of that type in the root's own list, without building any
// object. A template that the root itself names is not followed, so components from there are not
// found.
bool ReadRootComponent(const Template& t, const std::string& typeName, Component& probe, std::string& error)
{
    const nlohmann::json& root = t.Json();
    const nlohmann::json* components =
        root.is_object() && root.contains("components") ? &root["components"] : nullptr;
    if (components && components->is_array())
    {
        for (std::size_t i = 0; i < components->size(); ++i)
        {
            const nlohmann::json& c = (*components)[i];
            if (!c.is_object() || c.value("type", std::string()) != typeName)
            {
                continue;
            }
            std::vector<std::string> errors;
            // Collected only because the reader needs a list. They are dropped on return, so
            // references are not resolved in the probe.
            std::vector<PendingRef> refs;
            JsonFieldReader reader(c, t.Path(), "$.components[" + std::to_string(i) + "]", nullptr, errors,
                                   refs);
            probe.Fields(reader);
            // Fields has already run by now, so on failure the probe may be partly filled.
            if (!errors.empty())
            {
                error = errors.front();
                return false;
            }
            return true;
        }
    }
    error = t.Path() + ": the root has no " + typeName;
    return false;
}

GameObject* Instantiate(const Template& t, Transform* parent)
{
    return InstantiateJson(t.Json(), t.Path(), parent, nullptr, nullptr, true);
}

GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent)
{
    return InstantiateJson(t.Json(), t.Path(), parent, &position, &rotation, true);
}

// Writes a node in the form BuildObject reads. The pose is local because children are nested under
// their parents. The scope stays the top object all the way down, which gives the writer one
// common start for references.
static json SerializeObject(GameObject* go, const GameObject* scope)
{
    json node = json::object();
    node["name"] = go->name();
    node["tag"] = go->tag();
    node["layer"] = go->layer();
    node["active"] = go->activeSelf();
    Transform* t = go->transform();
    const Vec3 p = t->localPosition();
    const Quat q = t->localRotation();
    const Vec3 s = t->localScale();
    node["position"] = {p.x, p.y, p.z};
    node["rotation"] = {{"quat", {q.x, q.y, q.z, q.w}}};
    node["scale"] = {s.x, s.y, s.z};
    json comps = json::array();
    for (auto& c : go->Components())
    {
        if (c->IsDestroyPending()) continue;
        const char* type = c->TypeName();
        // The pose fields above already cover a plain transform. A transform subclass is written
        // as a component, so the build can put the same type back.
        if (c.get() == t && std::string(type) == "Transform") continue;
        // An empty name can't be looked up in the registry when the copy is built, so the
        // component is left out with a warning and the rest is copied.
        if (!*type)
        {
            Log::Warning("Instantiate: {0} has a component type that is not registered; not copied",
                         go->name());
            continue;
        }
        json entry = json::object();
        JsonFieldWriter w(entry, scope);
        c->Fields(w);
        // Written after Fields, so the type name wins if a field uses the same key. "enabled"
        // follows only for a Behaviour, matching what ReadComponent accepts.
        entry["type"] = type;
        if (auto* b = dynamic_cast<Behaviour*>(c.get())) entry["enabled"] = b->enabled();
        comps.push_back(std::move(entry));
    }
    node["components"] = std::move(comps);
    json children = json::array();
    for (Transform* child : t->Children())
        children.push_back(SerializeObject(child->gameObject(), scope));
    node["children"] = std::move(children);
    return node;
}

json SerializeObjectTree(GameObject* root)
{
    return SerializeObject(root, root);
}

// Copies by way of JSON, so a component's copy carries only what its Fields call lists, plus the
// enabled flag. State kept outside that list starts fresh. The original's name stands in for the
// file name in messages.
GameObject* Instantiate(GameObject* original, Transform* parent)
{
    if (!original) return nullptr;
    return InstantiateJson(SerializeObjectTree(original), original->name(), parent, nullptr, nullptr, true);
}

GameObject* Instantiate(GameObject* original, const Vec3& position, const Quat& rotation, Transform* parent)
{
    if (!original) return nullptr;
    return InstantiateJson(SerializeObjectTree(original), original->name(), parent, &position, &rotation,
                           true);
}
} // namespace Engine

namespace Engine
{
namespace
{
std::vector<std::string> ValidateTemplateFile(const std::string& path)
{
    // Files of other kinds in these folders have nothing to check. The length test must come
    // first: for a four-letter path, size() - 5 would wrap round to a huge position and substr
    // would throw.
    if (path.size() < 5 || path.substr(path.size() - 5) != ".json") return {};
    nlohmann::json j;
    std::string error;
    if (!Assets::ReadJson(path, j, error)) return {error};
    // The index is a list of scene paths and not an object tree, so it gets its own check. A
    // faulty list returns at once; otherwise every entry that is not a string or names no existing
    // asset is reported with its index.
    if (path == "scenes/index.json")
    {
        std::vector<std::string> problems;
        if (!j.contains("scenes") || !j["scenes"].is_array())
            return {path + ": $.scenes: expected a list of scene paths"};
        if (j["scenes"].empty()) return {path + ": $.scenes: names no scene (the game starts with scene 0)"};
        for (size_t i = 0; i < j["scenes"].size(); ++i)
            if (!j["scenes"][i].is_string() || !Assets::Exists(j["scenes"][i].get<std::string>()))
                problems.push_back(path + ": $.scenes[" + std::to_string(i) + "]: no such scene " +
                                   j["scenes"][i].dump());
        return problems;
    }
    return TemplateBuilder::Validate(j, path);
}

// Templates, scenes and levels are all object trees.
const bool s_validators = []
{
    // Runs while s_validators is being initialised; the value itself only gives the lambda
    // something to initialise.
    for (const char* prefix : {"templates/", "scenes/", "levels/"})
        Assets::RegisterValidator(prefix, ValidateTemplateFile);
    Assets::RequireAsset("scenes/index.json", "the scene index");
    return true;
}();
} // namespace
} // namespace Engine
