// The field visitor over JSON: a reader (templates, scenes, copies) that collects errors with
// their JSON path, and a writer (copies of live objects, tools).
#pragma once

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Engine
{
class GameObject;

struct PendingRef
{
    Handle* slot;
    std::string path; // object path from the scope root ("" = the root)
    const ObjectRefType* type;
    GameObject* scope;
    std::string where; // JSON path, for messages
};

class JsonFieldReader final : public FieldVisitor
{
public:
    // `where` is the JSON path of `node` ("components[2]"); errors read "<file>: <path>: <what>".
    JsonFieldReader(const nlohmann::json& node, std::string file, std::string where, GameObject* scope,
                    std::vector<std::string>& errors, std::vector<PendingRef>& refs);

    // Keys of the top-level object that no field took (besides `ignored`), as errors.
    void ReportUnknownFields(const std::set<std::string>& ignored);

    // The node being read and its JSON path; readers of their own forms check it and report
    // what is wrong with it through Fail ("<file>: <path>: <what>").
    const nlohmann::json& Current() const { return *m_stack.back().node; }
    const std::string& Path() const { return m_stack.back().path; }
    void Fail(const std::string& what);
    // A problem with field `field` of the current node (a check after reading it).
    void FailAt(const std::string& field, const std::string& what);
    size_t ErrorCount() const { return m_errors.size(); }
    const std::string& File() const { return m_file; }

    // Field `name` read as f(name, value) does; true only when it was there and read without a
    // problem, so that checks of the value that follow see what the data said.
    template <class T> bool Read(const char* name, T& value)
    {
        const size_t before = ErrorCount();
        return (*this)(name, value) && ErrorCount() == before;
    }
    // A field the data must give: reported missing when absent; true when read without a problem.
    template <class T> bool Require(const char* name, T& value)
    {
        const size_t before = ErrorCount();
        if ((*this)(name, value)) return ErrorCount() == before;
        Fail(std::string("missing \"") + name + "\"");
        return false;
    }
    // Element `index` of the current array (one part of a tuple such as [time, value]); true when
    // it read without a problem. The array must hold the element.
    template <class T> bool Element(size_t index, T& value)
    {
        const size_t before = ErrorCount();
        BeginElement(index);
        VisitValue(*this, value);
        EndElement();
        return ErrorCount() == before;
    }
    // An enum field that takes only the names of its entries (no numbers); true when it was there.
    template <class E> bool Choice(const char* name, E& value)
    {
        if (!BeginField(name)) return false;
        if (Current().is_string())
            VisitValue(*this, value);
        else
            Fail("expected one of: " + EnumNames(EnumEntries(E{})));
        EndField();
        return true;
    }
    static std::string EnumNames(std::span<const EnumEntry> entries); // "a, b, c"

    // A clamped value: a warning in the log, or a problem in `sink` while one is set (`assets
    // check` sets it around each file it validates).
    void OutOfRange(const std::string& what) override;
    static void CollectRangeProblems(std::vector<std::string>* sink);
    // Object trees leave out an asset that can't be loaded (see RequiredAsset); other readers
    // fail on it. The message goes where a clamp's does, as an error, once per asset and file.
    void LeaveOutBrokenAssets() { m_leaveOutAssets = true; }
    // Reports the asset at `path` (named by the current node) as left out with the reason.
    void LeaveOut(const std::string& path, const std::string& error);

    bool IsReading() const override { return true; }
    bool BeginField(const char* name) override;
    void EndField() override;
    void Value(bool& v) override;
    void Value(int32_t& v) override;
    void Value(int64_t& v) override;
    void Value(uint32_t& v) override;
    void Value(float& v) override;
    void Value(double& v) override;
    void Value(std::string& v) override;
    void Value(Vec2& v) override;
    void Value(Vec3& v) override;
    void Value(Vec4& v) override;
    void Value(Quat& v) override;
    void Value(Color& v) override;
    void Value(LayerMask& v) override;
    void Value(AnimationCurve& v) override;
    void Value(Gradient& v) override;
    void Enum(int& value, std::span<const EnumEntry> entries) override;
    void ObjectRef(Handle& handle, const ObjectRefType& type) override;
    void Asset(AssetRefBase& asset) override;
    size_t BeginArray(size_t currentSize) override;
    void BeginElement(size_t index) override;
    void EndElement() override;
    void EndArray() override;
    void BeginStruct() override;
    void EndStruct() override;
    std::vector<std::string> BeginMap(std::vector<std::string> names) override;
    void BeginEntry(const std::string& name) override;
    void EndEntry() override;
    void EndMap() override;

private:
    struct Frame
    {
        const nlohmann::json* node;
        std::string path;
        std::set<std::string> used; // for objects: the keys fields took
    };
    template <size_t N> bool ReadFloats(float (&out)[N], size_t minCount);

    std::string m_file;
    GameObject* m_scope;
    std::vector<std::string>& m_errors;
    std::vector<PendingRef>& m_refs;
    std::vector<Frame> m_stack;
    bool m_leaveOutAssets = false;
};

// Reads a data asset (a JSON object at `path` under the assets folder) through a field list;
// the one reader of data assets. `what` names the asset in the message when the file is not an
// object ("the sound table"). `fields` may check what it read and report through FailAt.
// False with every problem, one per line ("<path>: $.<field>: <what>"), in `error`.
bool ReadAssetFields(const std::string& path, const char* what,
                     const std::function<void(JsonFieldReader&)>& fields, std::string& error);
// The same over JSON already in hand: `file` names it in messages, `where` is the node's path.
bool ReadJsonFields(const nlohmann::json& node, const std::string& file, const char* what,
                    const std::function<void(JsonFieldReader&)>& fields, std::string& error,
                    const std::string& where = "$");

class JsonFieldWriter final : public FieldVisitor
{
public:
    // Object references to objects under `scope` are written as paths, others as handles.
    explicit JsonFieldWriter(nlohmann::json& out, const GameObject* scope = nullptr);

    bool IsReading() const override { return false; }
    bool BeginField(const char* name) override;
    void EndField() override;
    void Value(bool& v) override { Put(v); }
    void Value(int32_t& v) override { Put(v); }
    void Value(int64_t& v) override { Put(v); }
    void Value(uint32_t& v) override { Put(v); }
    void Value(float& v) override { Put(v); }
    void Value(double& v) override { Put(v); }
    void Value(std::string& v) override { Put(v); }
    void Value(Vec2& v) override { Put(nlohmann::json::array({v.x, v.y})); }
    void Value(Vec3& v) override { Put(nlohmann::json::array({v.x, v.y, v.z})); }
    void Value(Vec4& v) override { Put(nlohmann::json::array({v.x, v.y, v.z, v.w})); }
    void Value(Quat& v) override { Put(nlohmann::json{{"quat", {v.x, v.y, v.z, v.w}}}); }
    void Value(Color& v) override { Put(nlohmann::json::array({v.r, v.g, v.b, v.a})); }
    void Value(LayerMask& v) override;
    void Value(AnimationCurve& v) override;
    void Value(Gradient& v) override;
    void Enum(int& value, std::span<const EnumEntry> entries) override;
    void ObjectRef(Handle& handle, const ObjectRefType& type) override;
    void Asset(AssetRefBase& asset) override;
    size_t BeginArray(size_t currentSize) override;
    void BeginElement(size_t index) override;
    void EndElement() override;
    void EndArray() override;
    void BeginStruct() override;
    void EndStruct() override;
    std::vector<std::string> BeginMap(std::vector<std::string> names) override;
    void BeginEntry(const std::string& name) override;
    void EndEntry() override;
    void EndMap() override;

private:
    void Put(nlohmann::json v);
    const GameObject* m_scope;
    std::vector<nlohmann::json*> m_stack;
    std::vector<std::string> m_fieldNames;
};
} // namespace Engine
