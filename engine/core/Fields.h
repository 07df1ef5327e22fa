// Editor fields of components, listed once with a visitor:
//     void Fields(FieldVisitor& f) override { f("m_capacity", m_capacity); f("m_target", m_target); }
// The same list serves loading from JSON, writing (copies of live objects) and validation.
// Supported: bool, int, int64, uint32, float, double, string, Vec2/3/4, Quat (Euler degrees in data),
// Color, LayerMask, AnimationCurve, Gradient, enums (with EnumEntries found by ADL), Ref<T> to objects
// in the same template (by path), AssetRef<T> (by path under assets/), std::vector and std::array of
// any of these, std::map<std::string, T> (an object of name: value), and plain structs that have their
// own `void Fields(FieldVisitor&)`. `f(name, value)` returns whether the source had the field.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeName.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace Engine
{
class GameObject;

struct EnumEntry
{
    const char* name;
    int value;
};

// Declare next to an enum, in its namespace:
//     TOLLBROOK_ENUM(LootType, {"Invalid", -1}, {"Wood", 0}, ...)
#define TOLLBROOK_ENUM(EnumType, ...)                                                                        \
    inline std::span<const ::Engine::EnumEntry> EnumEntries(EnumType)                                        \
    {                                                                                                        \
        static const ::Engine::EnumEntry entries[] = {__VA_ARGS__};                                          \
        return entries;                                                                                      \
    }

const char* EnumName(std::span<const EnumEntry> entries, int value); // nullptr when unknown
template <class E> const char* EnumName(E value)
{
    return EnumName(EnumEntries(E{}), static_cast<int>(value));
}

// A set of layers (bit i = layer i). Written in data as a list of layer names.
struct LayerMask
{
    uint32_t value = 0;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    bool Contains(int layer) const { return layer >= 0 && layer < 32 && (value >> layer) & 1u; }
    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    bool operator==(const LayerMask&) const = default;
};

// Describes how a Ref field's target is found from the object its path names.
struct ObjectRefType
{
    const char* typeName;                   // for messages
    Object* (*resolve)(GameObject* target); // the object itself or one of its components; nullptr if absent
};

// An asset referenced by path under the assets folder. T provides
//     static std::shared_ptr<T> LoadAsset(const std::string& path, std::string& error);
class AssetRefBase
{
public:
    virtual ~AssetRefBase() = default;
    const std::string& Path() const { return m_path; }
    bool IsSet() const { return !m_path.empty(); }
    // Loads (through the asset cache) and keeps the asset; false with `error` when it fails.
    virtual bool Load(const std::string& path, std::string& error) = 0;
    virtual void Clear() = 0;
    // Names an asset that could not be loaded: no asset, but the path stays for messages.
    void SetUnloaded(const std::string& path)
    {
        Clear();
        m_path = path;
    }

protected:
    std::string m_path;
};

std::shared_ptr<void> LoadCachedAsset(const std::string& path, const char* typeKey,
                                      std::shared_ptr<void> (*loader)(const std::string&, std::string&),
                                      std::string& error);

template <class T> class AssetRef : public AssetRefBase
{
public:
    AssetRef() = default;
    explicit AssetRef(std::shared_ptr<T> asset, std::string path = {}) : m_asset(std::move(asset))
    {
        m_path = path;
    }
    T* Get() const { return m_asset.get(); }
    T* operator->() const { return m_asset.get(); }
    explicit operator bool() const { return m_asset != nullptr; }
    const std::shared_ptr<T>& Shared() const { return m_asset; }

    bool Load(const std::string& path, std::string& error) override
    {
        auto p = LoadCachedAsset(path, typeid(T).name(), &LoadErased, error);
        if (!p) return false;
        m_path = path;
        m_asset = std::static_pointer_cast<T>(p);
        return true;
    }
    void Clear() override
    {
        m_path.clear();
        m_asset.reset();
    }

private:
    static std::shared_ptr<void> LoadErased(const std::string& path, std::string& error)
    {
        return T::LoadAsset(path, error);
    }
    std::shared_ptr<T> m_asset;
};

// The sane bounds of a number in data (a duration, an interval, a capacity, a count), given
// with the field: f("m_autoSaveTimeInterval", m_autoSaveTimeInterval, {1, 86400}).
struct FieldRange
{
    double min;
    double max;
};
// The bounds most numbers in data share; give a field its own where these don't fit.
namespace FieldRanges
{
inline constexpr FieldRange Seconds{0.0, 86400.0}; // a delay, duration or interval [s]: up to a day
inline constexpr FieldRange Count{0.0, 100000.0};  // a count, a capacity, a pool's size
inline constexpr FieldRange Amount{0.0, 1.0e9};    // health, strength, damage, a loot value
} // namespace FieldRanges

// "-1 is outside 1 to 86400; clamped to 1".
std::string DescribeOutOfRange(double value, FieldRange range, double clamped);

// An asset its component can't do without, given with the field: f("m_data", m_data, Engine::Required).
// In an object tree, an asset that can't be loaded is otherwise left out: the field names it
// but holds nothing, the error (file and JSON path) is logged, and the tree is built without it.
// A required one fails the tree instead, as any other error does.
struct RequiredAsset
{
};
inline constexpr RequiredAsset Required{};

class FieldVisitor
{
public:
    virtual ~FieldVisitor() = default;

    template <class T> bool operator()(const char* name, T& value);
    // A number that must lie in `range`: read values outside it are clamped, and reported
    // through OutOfRange (the one place range checks happen).
    template <class T> void operator()(const char* name, T& value, FieldRange range);
    template <class T> bool operator()(const char* name, AssetRef<T>& value, RequiredAsset)
    {
        m_assetRequired = true;
        const bool there = (*this)(name, value);
        m_assetRequired = false;
        return there;
    }

    // A value read outside its range, already clamped. Readers make it a warning at load and a
    // problem under `assets check`; other visitors ignore it.
    virtual void OutOfRange(const std::string& what) { (void)what; }

    // True while values flow into the object (loading, copying in).
    virtual bool IsReading() const = 0;

    // Returns false when the field is absent from the source (the default stays).
    virtual bool BeginField(const char* name) = 0;
    virtual void EndField() = 0;

    virtual void Value(bool& v) = 0;
    virtual void Value(int32_t& v) = 0;
    virtual void Value(int64_t& v) = 0;
    virtual void Value(uint32_t& v) = 0;
    virtual void Value(float& v) = 0;
    virtual void Value(double& v) = 0;
    virtual void Value(std::string& v) = 0;
    virtual void Value(Vec2& v) = 0;
    virtual void Value(Vec3& v) = 0;
    virtual void Value(Vec4& v) = 0;
    virtual void Value(Quat& v) = 0;
    virtual void Value(Color& v) = 0;
    virtual void Value(LayerMask& v) = 0;
    virtual void Value(AnimationCurve& v) = 0;
    virtual void Value(Gradient& v) = 0;
    virtual void Enum(int& value, std::span<const EnumEntry> entries) = 0;
    virtual void ObjectRef(Handle& handle, const ObjectRefType& type) = 0;
    virtual void Asset(AssetRefBase& asset) = 0;

    // Arrays: returns the element count to visit (the source's when reading).
    virtual size_t BeginArray(size_t currentSize) = 0;
    virtual void BeginElement(size_t index) = 0;
    virtual void EndElement() = 0;
    virtual void EndArray() = 0;
    virtual void BeginStruct() = 0;
    virtual void EndStruct() = 0;
    // Objects of name: value: returns the names to visit (the source's when reading, else `names`).
    virtual std::vector<std::string> BeginMap(std::vector<std::string> names) = 0;
    virtual void BeginEntry(const std::string& name) = 0;
    virtual void EndEntry() = 0;
    virtual void EndMap() = 0;

protected:
    bool m_assetRequired = false; // while a field given with Required is visited
};

// ---- value dispatch ----
template <class T>
concept HasFields = requires(T& t, FieldVisitor& v)
{
    t.Fields(v);
};

template <class T> Object* ResolveRefTarget(GameObject* go);

template <class T> void VisitValue(FieldVisitor& v, T& value)
{
    if constexpr (std::is_enum_v<T>)
    {
        int tmp = static_cast<int>(value);
        v.Enum(tmp, EnumEntries(T{}));
        value = static_cast<T>(tmp);
    }
    else if constexpr (HasFields<T>)
    {
        v.BeginStruct();
        value.Fields(v);
        v.EndStruct();
    }
    else
    {
        v.Value(value);
    }
}

template <class T> void VisitValue(FieldVisitor& v, std::vector<T>& list)
{
    const size_t n = v.BeginArray(list.size());
    if (v.IsReading()) list.resize(n);
    for (size_t i = 0; i < n && i < list.size(); ++i)
    {
        v.BeginElement(i);
        VisitValue(v, list[i]);
        v.EndElement();
    }
    v.EndArray();
}

template <class T, size_t N> void VisitValue(FieldVisitor& v, std::array<T, N>& list)
{
    const size_t n = v.BeginArray(N);
    for (size_t i = 0; i < n && i < N; ++i)
    {
        v.BeginElement(i);
        VisitValue(v, list[i]);
        v.EndElement();
    }
    v.EndArray();
}

template <class T> void VisitValue(FieldVisitor& v, std::map<std::string, T>& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    names = v.BeginMap(std::move(names));
    if (v.IsReading()) map.clear();
    for (const std::string& name : names)
    {
        v.BeginEntry(name);
        VisitValue(v, map[name]);
        v.EndEntry();
    }
    v.EndMap();
}

template <class T> void VisitValue(FieldVisitor& v, Ref<T>& ref)
{
    static const std::string typeName = ReadableTypeName(typeid(T));
    static const ObjectRefType type{typeName.c_str(), &ResolveRefTarget<T>};
    v.ObjectRef(ref.MutableHandle(), type);
}

template <class T> void VisitValue(FieldVisitor& v, AssetRef<T>& asset)
{
    v.Asset(asset);
}

template <class T> bool FieldVisitor::operator()(const char* name, T& value)
{
    if (!BeginField(name)) return false;
    VisitValue(*this, value);
    EndField();
    return true;
}

template <class T> void FieldVisitor::operator()(const char* name, T& value, FieldRange range)
{
    static_assert(std::is_arithmetic_v<T>, "a range applies to numbers");
    if (!BeginField(name))
    {
        return;
    }
    VisitValue(*this, value);
    const double read = static_cast<double>(value);
    if (IsReading() && !(read >= range.min && read <= range.max)) // NaN is outside too
    {
        const double clamped = read > range.max ? range.max : range.min;
        value = static_cast<T>(clamped);
        OutOfRange(DescribeOutOfRange(read, range, clamped));
    }
    EndField();
}
} // namespace Engine
