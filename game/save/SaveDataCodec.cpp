// SaveData <-> message graph. Encoding lays lists out as the platform does for lists built from
// arrays of their exact size (capacity = size, `_version` 0, one shared empty array per element
// type), so that a graph of distinct strings gives the very bytes of the platform's serializer.
//
// Sections:
//   the file's classes: class, array and list names and the class table, built from the member lists
//   encoding: Builder, a record and its members in member order, lists after their items
//   decoding: Reader, members by name, lists checked against their class and size, shared-object budgets
//   entry points: ToGraph, Encode, FromGraph, Decode
#include "game/save/SaveDataCodec.h"

#include "helpers/save/NrbfReader.h"
#include "helpers/save/NrbfWriter.h"

#include <fmt/format.h>

#include <limits>
#include <type_traits>
#include <utility>

namespace Game::SaveCodec
{
using namespace Helpers::Nrbf;

namespace
{
// Build pushes RECORD_LIBRARY onto a freshly cleared library list before anything else, so this
// index holds as long as that push stays first.
constexpr int32_t RECORDS = 0; // library index of the record library in encoded graphs

// ---- the file's classes ----------------------------------------------------------------
// One class per record, per enum and per list type, built once from the records' member lists.

template <class T> const std::string& ClassName()
{
    // Built on the first call for each T and kept until the program ends, which is why
    // ElementTypeName can hand out a string_view into it.
    static const std::string name = []
    {
        // An enum has no static CLASS_NAME member, so its name comes from the SaveEnumClass
        // overload, which looks at the argument's type and not at its value.
        if constexpr (std::is_enum_v<T>)
            return std::string(CLASS_PREFIX) + std::string(SaveEnumClass(T{}));
        else
            return std::string(CLASS_PREFIX) + std::string(T::CLASS_NAME);
    }();
    return name;
}

template <class R> const std::string& ArrayName()
{
    static const std::string name = ClassName<R>() + "[]";
    return name;
}

// The element type a list names in its class name ("System.Int32", or a record's class name).
template <class E> std::string_view ElementTypeName()
{
    using Element = typename SaveOptionalOf<E>::Value;
    // The optional wrapper is already stripped here, so a list of optional BuffData names plain
    // BuffData; the file format sees optional entries as null references.
    if constexpr (std::is_same_v<Element, int32_t>)
        return "System.Int32";
    else if constexpr (std::is_same_v<Element, std::string>)
        return "System.String";
    else
        return ClassName<Element>();
}

template <class E> const std::string& ListName()
{
    static const std::string name = []
    {
        using Element = typename SaveOptionalOf<E>::Value;
        // The library after the comma is the element's and not the list's: record elements take
        // RECORD_LIBRARY, while int32_t and std::string take the system library.
        const std::string_view library = SaveRecord<Element> ? RECORD_LIBRARY : SYSTEM_LIBRARY_NAME;
        return fmt::format("System.Collections.Generic.List`1[[{0}, {1}]]", ElementTypeName<E>(), library);
    }();
    return name;
}

// The index of a type's class in Classes(), set while the table is built.
template <class T> struct ClassSlot
{
    // UINT32_MAX means not registered yet. The encoder uses these indices directly, so Classes()
    // has to run before the first object is made; Build ensures this by copying the table first.
    static inline uint32_t index = UINT32_MAX;
};

TypeInfo Prim(PrimitiveType p)
{
    TypeInfo t;
    t.binaryType = BinaryType::Primitive;
    t.primitive = p;
    return t;
}
TypeInfo Record(std::string_view name)
{
    TypeInfo t;
    t.binaryType = BinaryType::Class;
    t.className = name;
    t.library = RECORDS;
    return t;
}

template <class T> TypeInfo MemberType(std::vector<ClassInfo>& classes);

// Reserves the class's slot before its members are registered (a record may hold its own kind).
template <class T> bool Reserve(std::vector<ClassInfo>& classes)
{
    // False tells the caller that the type is registered or being registered, so it must not fill
    // the entry again. This gives one class per type and ends the recursion for a record that
    // contains its own kind.
    if (ClassSlot<T>::index != UINT32_MAX) return false;
    ClassSlot<T>::index = static_cast<uint32_t>(classes.size());
    // The empty entry holds the position while nested types append theirs behind it; the caller
    // fills it in by index when the description is complete.
    classes.emplace_back();
    return true;
}

template <class R> void RegisterRecord(std::vector<ClassInfo>& classes)
{
    if (!Reserve<R>(classes)) return;
    ClassInfo c;
    c.name = ClassName<R>();
    c.library = RECORDS;
    // Members needs an object to walk, but just the names and types of the members are used here;
    // the values of the prototype are ignored.
    static const R prototype{};
    R::Members(prototype,
               [&](const char* name, const auto& member)
               {
                   c.memberNames.push_back(name);
                   // decay_t removes the const reference so that the type matches the branches of
                   // MemberType. The call may register nested classes and grow the table, which is
                   // harmless to `c` because it is a local.
                   c.memberTypes.push_back(MemberType<std::decay_t<decltype(member)>>(classes));
               });
    // The entry is looked up by index at this point because nested registrations may have
    // reallocated the vector; a reference taken before the walk could dangle.
    classes[ClassSlot<R>::index] = std::move(c);
}

template <class E> void RegisterList(std::vector<ClassInfo>& classes)
{
    using L = SaveList<E>;
    if (!Reserve<L>(classes)) return;
    using Element = typename SaveOptionalOf<E>::Value;
    TypeInfo items;
    if constexpr (std::is_same_v<Element, int32_t>)
    {
        items.binaryType = BinaryType::PrimitiveArray;
        items.primitive = PrimitiveType::Int32;
    }
    else if constexpr (std::is_same_v<Element, std::string>)
        items.binaryType = BinaryType::StringArray;
    else
    {
        // The element record is registered after the list has reserved its own slot, so a list
        // class precedes its element class unless the element was registered earlier.
        RegisterRecord<Element>(classes);
        items = Record(ArrayName<Element>());
    }
    ClassInfo c;
    c.name = ListName<E>();
    c.library = Helpers::Nrbf::SYSTEM_LIBRARY;
    // The order is relied on elsewhere: List writes items, size and version to value slots 0, 1
    // and 2, and NewArray reads the items type from memberTypes[0].
    c.memberNames = {"_items", "_size", "_version"};
    c.memberTypes = {items, Prim(PrimitiveType::Int32), Prim(PrimitiveType::Int32)};
    classes[ClassSlot<L>::index] = std::move(c);
}

template <class T> TypeInfo MemberType(std::vector<ClassInfo>& classes)
{
    if constexpr (std::is_same_v<T, bool>)
        return Prim(PrimitiveType::Boolean);
    else if constexpr (std::is_same_v<T, int32_t>)
        return Prim(PrimitiveType::Int32);
    else if constexpr (std::is_same_v<T, int64_t>)
        return Prim(PrimitiveType::Int64);
    else if constexpr (std::is_same_v<T, float>)
        return Prim(PrimitiveType::Single);
    else if constexpr (std::is_same_v<T, std::string>)
    {
        TypeInfo t;
        t.binaryType = BinaryType::String;
        return t;
    }
    else if constexpr (std::is_enum_v<T>)
    {
        // The class is described on the first use of the enum, but the member type is returned on
        // each use.
        if (Reserve<T>(classes))
        {
            ClassInfo c;
            c.name = ClassName<T>();
            c.library = RECORDS;
            c.memberNames = {"value__"};
            c.memberTypes = {Prim(PrimitiveType::Int32)};
            classes[ClassSlot<T>::index] = std::move(c);
        }
        return Record(ClassName<T>());
    }
    else if constexpr (SaveListOf<T>::IS_LIST)
    {
        // Registering the list also registers its element record, so walking the members of
        // SaveData reaches the classes nested inside lists too.
        RegisterList<typename SaveListOf<T>::Element>(classes);
        TypeInfo t;
        t.binaryType = BinaryType::SystemClass;
        t.className = ListName<typename SaveListOf<T>::Element>();
        return t;
    }
    else
    {
        static_assert(SaveRecord<T>, "a save member is a primitive, a string, an enum, a list or a record");
        RegisterRecord<T>(classes);
        return Record(ClassName<T>());
    }
}

const std::vector<ClassInfo>& Classes()
{
    static const std::vector<ClassInfo> classes = []
    {
        std::vector<ClassInfo> c;
        // Indices follow a depth-first walk in member order: SaveData gets 0, Settings 1, the
        // int32_t list of m_lootTypeCounts 2, the list of constructions 3 and ConstructionSaveData
        // 4. m_lootTypeStack reuses 2.
        RegisterRecord<SaveData>(c);
        return c;
    }();
    return classes;
}

// ---- encoding ----------------------------------------------------------------------

class Builder
{
public:
    explicit Builder(Graph& graph) : m_g(graph) {}

    void Build(const SaveData& d)
    {
        m_g.Clear();
        m_g.libraries.push_back(RECORD_LIBRARY);
        // Besides filling the graph, this call sets the ClassSlot indices that RecordObject and
        // the list encoder read, so it must come before the root is encoded.
        m_g.classes = Classes();
        // The vector is indexed by class index, so it needs the final size of the class table.
        m_emptyArrays.assign(m_g.classes.size(), 0);
        const size_t records =
            d.m_constructions.size() + d.m_lootMiners.size() + d.m_buildings.size() + d.m_pets.size();
        // An estimate that limits reallocation and not a cap. A construction, for example, takes
        // four objects: the record, its id string, the progress list and that list's items array.
        m_g.objects.reserve(64 + 4 * records);
        m_g.values.reserve(256 + 12 * records);
        m_g.root = RecordObject(d);
    }

private:
    Graph& m_g;
    std::vector<uint32_t> m_emptyArrays; // per list class: the shared empty array + 1 (0 = none yet)

    // Appends an object and a contiguous block of value slots for it, which the caller fills
    // afterwards. Both vectors may reallocate here, so callers keep indices across calls instead
    // of pointers or references.
    uint32_t NewObject(ObjectKind kind, uint32_t valueCount)
    {
        Object o;
        o.kind = kind;
        // Must be read before the resize below: with 10 values present and 3 requested, the object
        // owns slots 10 to 12.
        o.firstValue = static_cast<uint32_t>(m_g.values.size());
        o.valueCount = valueCount;
        m_g.values.resize(m_g.values.size() + valueCount);
        m_g.objects.push_back(o);
        return static_cast<uint32_t>(m_g.objects.size() - 1);
    }

    // Takes the number of value slots from the class description, so the values written later have
    // to match memberNames in number and order.
    uint32_t NewClass(uint32_t classIndex)
    {
        const uint32_t index =
            NewObject(ObjectKind::Class, static_cast<uint32_t>(m_g.classes[classIndex].memberNames.size()));
        m_g.objects[index].classIndex = classIndex;
        return index;
    }

    // A record object, then the objects of its members in member order.
    template <class R> uint32_t RecordObject(const R& r)
    {
        const uint32_t o = NewClass(ClassSlot<R>::index);
        // The record's block is already reserved, so members that create objects of their own
        // append behind it and `k` keeps pointing into the right block.
        uint32_t k = m_g.objects[o].firstValue;
        R::Members(r,
                   [&](const char*, const auto& member)
                   {
                       const Value v = Encode(member); // may grow the values
                       m_g.values[k++] = v;
                   });
        return o;
    }

    Value Encode(bool b) { return Value::Bool(b); }
    Value Encode(int32_t i) { return Value::Int32(i); }
    Value Encode(int64_t i) { return Value::Int64(i); }
    Value Encode(float f) { return Value::Float(f); }
    Value Encode(const std::string& s)
    {
        // Each string member gets an object of its own, even when two texts are equal; strings are
        // not shared between members.
        const uint32_t index = NewObject(ObjectKind::String, 0);
        m_g.objects[index].text = s;
        return Value::Ref(index);
    }
    template <class E>
    requires std::is_enum_v<E> Value Encode(E e)
    {
        // An enum becomes an object with the single member value__, and the number is written as
        // it stands, without checking that it names an enumerator.
        const uint32_t state = NewClass(ClassSlot<E>::index);
        m_g.objects[state].inlineValue = true;
        m_g.values[m_g.objects[state].firstValue] = Value::Int32(static_cast<int32_t>(e));
        return Value::Ref(state);
    }
    template <SaveRecord R> Value Encode(const R& r) { return Value::Ref(RecordObject(r)); }
    // An empty optional becomes a null entry in the items array, so the entries after it keep
    // their positions.
    template <class R> Value Encode(const std::optional<R>& r) { return r ? Encode(*r) : Value::Null(); }

    // A list object is written after its items array and their objects.
    template <class E> Value Encode(const SaveList<E>& list)
    {
        // A null list is written as a null reference and an empty one as a list object of size 0,
        // so the difference the load migration depends on survives a round trip.
        if (list.IsNull()) return Value::Null();
        const uint32_t listClass = ClassSlot<SaveList<E>>::index;
        // Two empty lists of the same class give two list objects that refer to one array of
        // length 0.
        if (list.empty()) return List(listClass, EmptyArray(listClass), 0);
        // The array is made exactly as long as the list, so no unused capacity gets into the file.
        const uint32_t items = NewArray(listClass, list.size());
        // The start index stays valid while the loop encodes entries, because the objects they
        // create take slots beyond this block.
        const uint32_t first = m_g.objects[items].firstValue;
        for (size_t k = 0; k < list.size(); ++k)
        {
            const Value v = Encode(list[k]);
            m_g.values[first + k] = v;
        }
        return List(listClass, items, list.size());
    }

    // A list object whose `_items` is `items` (an array object) and whose size is `size`.
    Value List(uint32_t listClass, uint32_t items, size_t size)
    {
        const uint32_t o = NewClass(listClass);
        // The pointer is taken after NewClass has grown the values, and nothing below allocates,
        // so it stays valid for the three writes.
        Value* v = m_g.values.data() + m_g.objects[o].firstValue;
        v[0] = Value::Ref(items);
        v[1] = Value::Int32(static_cast<int32_t>(size));
        v[2] = Value::Int32(0);
        return Value::Ref(o);
    }

    uint32_t NewArray(uint32_t listClass, size_t length)
    {
        // Holding a reference is fine here because NewObject changes the objects and values but
        // never the class table.
        const TypeInfo& items = m_g.classes[listClass].memberTypes[0];
        ObjectKind kind = ObjectKind::ObjectArray;
        TypeInfo element;
        if (items.binaryType == BinaryType::PrimitiveArray)
        {
            kind = ObjectKind::PrimitiveArray;
            element.binaryType = BinaryType::Primitive;
            element.primitive = items.primitive;
        }
        else if (items.binaryType == BinaryType::StringArray)
        {
            kind = ObjectKind::StringArray;
            element.binaryType = BinaryType::String;
        }
        else
        {
            element.binaryType = BinaryType::Class;
            element.className = items.className.substr(0, items.className.size() - 2); // drop "[]"
            element.library = RECORDS;
        }
        const uint32_t o = NewObject(kind, static_cast<uint32_t>(length));
        m_g.objects[o].elementType = element;
        return o;
    }

    uint32_t EmptyArray(uint32_t listClass)
    {
        // Stored as index + 1 because 0 is a valid object index: an array at index 9 is kept as 10
        // and returned as 9.
        if (m_emptyArrays[listClass] == 0) m_emptyArrays[listClass] = NewArray(listClass, 0) + 1;
        return m_emptyArrays[listClass] - 1;
    }
};

// ---- decoding ----------------------------------------------------------------------

struct Bad
{
    // Carries the message from Reader::Fail up to FromGraph, which catches it and turns it into
    // the error text.
    std::string message;
};

// Decodes one graph into a SaveData by walking the same member lists as the encoder. Any mismatch
// throws Bad from whatever depth it is found at, so the target may be half filled by then and
// FromGraph has to reset it. The budgets and the count of dropped entries run over the whole
// decode, so a Reader serves one pass.
class Reader
{
public:
    explicit Reader(const Graph& g) : m_g(g)
    {
        size_t stringBytes = 0;
        for (const Object& o : g.objects)
            stringBytes += o.text.size();
        // Shared objects are decoded once per use; these bounds keep a file that shares
        // one big list or string many times from blowing up in memory.
        m_elementBudget = g.values.size() + (size_t(1) << 16);
        // With 500 bytes of text in the graph the limit is 1,000 + 1,048,576 = 1,049,576 bytes.
        // The element limit works likewise: 1,000 values allow 66,536 list entries.
        m_stringBudget = 2 * stringBytes + (size_t(1) << 20);
    }

    void Root(SaveData& d)
    {
        const Object& root = m_g.At(m_g.root);
        Expect(root, ClassName<SaveData>(), "the root");
        Members(root, d);
    }

private:
    const Graph& m_g;
    size_t m_elementBudget;
    size_t m_stringBudget;

    // Being noreturn matters to the callers: they go on to use a pointer or value right after the
    // failed check, without an else branch.
    [[noreturn]] static void Fail(std::string message) { throw Bad{std::move(message)}; }

    // The element type name of a list class, parsed once per class.
    std::string_view ListElement(uint32_t classIndex)
    {
        // Sized on first use to one slot per class in the graph; an empty optional means that the
        // name has not been parsed yet.
        if (m_listElements.empty()) m_listElements.resize(m_g.classes.size());
        auto& cached = m_listElements[classIndex];
        if (!cached) cached = ListElementTypeName(m_g.classes[classIndex].name);
        return *cached;
    }
    std::vector<std::optional<std::string_view>> m_listElements;

    void Spend(size_t& budget, size_t amount, const char* what)
    {
        // Comparing before subtracting keeps the unsigned budget from wrapping around to a huge
        // value.
        if (amount > budget) Fail(fmt::format("shared {0} add up to more than the file can hold", what));
        budget -= amount;
    }

    void Expect(const Object& o, std::string_view className, std::string_view what,
                std::string_view whatSuffix = {})
    {
        // The kind is tested first because only a class object has a class to look up. The
        // comparison covers the class name and not the library it comes from.
        if (o.kind != ObjectKind::Class || m_g.ClassOf(o).name != className)
        {
            // With a suffix the subject reads like "an entry of 'm_pets'"; without one, `what` is
            // used unquoted, as in "the root".
            const std::string subject =
                whatSuffix.empty() ? std::string(what) : fmt::format("{0}'{1}'", what, whatSuffix);
            Fail(fmt::format("{0} is a {1}, expected class '{2}'", subject, DescribeObject(m_g, o),
                             className));
        }
    }

    const Object* ObjectOrNull(const Value& v, std::string_view what)
    {
        // Null is passed back as nullptr for the caller to interpret: an empty string, an
        // untouched record, a null list or, for an enum, an error. The kind of a found object is
        // left for the caller to check.
        if (v.kind == ValueKind::Null) return nullptr;
        if (v.kind != ValueKind::Object)
            Fail(fmt::format("'{0}' holds a primitive where an object belongs", what));
        return &m_g.At(v.index);
    }

    static bool IsInteger(const Value& v) { return v.kind == ValueKind::Int; }

    // A record's members by name, in its member list's order.
    template <class R> void Members(const Object& o, R& r)
    {
        R::Members(r,
                   [&](const char* name, auto& member)
                   {
                       // A member the file lacks keeps the value the record was constructed with,
                       // which for a SaveList is null. Members the file has beyond the list are
                       // never asked for and so are ignored.
                       if (const Value* v = m_g.FindMember(o, name)) Decode(*v, name, member);
                   });
    }

    void Decode(const Value& v, std::string_view name, int32_t& out) { out = Int32Value(v, name); }

    void Decode(const Value& v, std::string_view name, int64_t& out)
    {
        // Unsigned values are accepted up to the int64_t maximum; a larger one fails both tests
        // and ends in the error. Unlike Int32Value, this overload does not exclude DateTime and
        // TimeSpan.
        if (v.kind == ValueKind::UInt64 && v.u <= uint64_t(std::numeric_limits<int64_t>::max()))
            out = static_cast<int64_t>(v.u);
        else if (IsInteger(v) && v.primitive != PrimitiveType::Char)
            out = v.i;
        else
            Fail(fmt::format("'{0}' is not a 64-bit integer", name));
    }

    void Decode(const Value& v, std::string_view name, bool& out)
    {
        // Integers are not converted: a 0 or 1 stored as a number is an error here.
        if (v.kind != ValueKind::Boolean) Fail(fmt::format("'{0}' is not a Boolean", name));
        out = v.i != 0;
    }

    void Decode(const Value& v, std::string_view name, float& out)
    {
        // A Double is accepted and narrowed, which may lose precision.
        if (v.kind == ValueKind::Single)
            out = v.f;
        else if (v.kind == ValueKind::Double)
            out = static_cast<float>(v.d);
        else
            Fail(fmt::format("'{0}' is not a Single", name));
    }

    // A null string reads as empty: ids and names are compared, never null-checked.
    void Decode(const Value& v, std::string_view name, std::string& out) { out.assign(StringValue(v, name)); }

    template <class E>
    requires std::is_enum_v<E>
    void Decode(const Value& v, std::string_view name, E& out)
    {
        // PetSaveState has a fixed 32-bit underlying type, so the cast is well defined even for a
        // number such as 7 that names no enumerator; that number is kept for the load to check.
        out = static_cast<E>(EnumValue(v, name, ClassName<E>()));
    }

    // A record member; a null record keeps the defaults.
    template <SaveRecord R> void Decode(const Value& v, std::string_view name, R& out)
    {
        const Object* o = ObjectOrNull(v, name);
        if (o == nullptr) return;
        Expect(*o, ClassName<R>(), name);
        Members(*o, out);
    }

    template <class E> void Decode(const Value& v, std::string_view name, SaveList<E>& out)
    {
        // A list of optional records also ends up in the last branch, where RecordList unwraps the
        // element type.
        if constexpr (std::is_same_v<E, int32_t>)
            IntList(v, name, out);
        else if constexpr (std::is_same_v<E, std::string>)
            StringList(v, name, out);
        else
            RecordList(v, name, out);
    }

    int32_t Int32Value(const Value& v, std::string_view what)
    {
        // Char, DateTime and TimeSpan share the integer value kind but are not counts or indices,
        // so their primitive type is checked too.
        if (!IsInteger(v) || v.primitive == PrimitiveType::Char || v.primitive == PrimitiveType::DateTime ||
            v.primitive == PrimitiveType::TimeSpan)
            Fail(fmt::format("'{0}' is not an integer", what));
        // The check has to precede the cast: 2147483648 would otherwise turn into a negative
        // number.
        if (v.i < std::numeric_limits<int32_t>::min() || v.i > std::numeric_limits<int32_t>::max())
            Fail(fmt::format("'{0}' = {1} does not fit in 32 bits", what, v.i));
        return static_cast<int32_t>(v.i);
    }

    std::string_view StringValue(const Value& v, std::string_view what)
    {
        const Object* s = ObjectOrNull(v, what);
        if (s == nullptr) return {};
        if (s->kind != ObjectKind::String)
            Fail(fmt::format("'{0}' refers to a {1}, expected a string", what, DescribeObject(m_g, *s)));
        // Charged per use and not per string object: a 1,000-byte string referenced 50 times costs
        // 50,000 bytes, which is what the copies in the record take up.
        Spend(m_stringBudget, s->text.size(), "strings");
        return s->text;
    }

    int32_t EnumValue(const Value& v, std::string_view what, std::string_view className)
    {
        if (IsInteger(v)) return Int32Value(v, what); // an enum declared as its underlying primitive
        const Object* e = ObjectOrNull(v, what);
        // Unlike a null string or record, a null enum has no fallback and fails the whole decode.
        if (e == nullptr) Fail(fmt::format("'{0}' is null", what));
        Expect(*e, className, what);
        const Value* value = m_g.FindMember(*e, "value__");
        if (value == nullptr) Fail(fmt::format("'{0}' has no value__", what));
        return Int32Value(*value, what);
    }

    // The list object `v` of member `name`, checked to be a List`1 of `elementType`; returns
    // its items array (nullptr when the list is null or has a null array) and its size.
    const Object* ListItems(const Value& v, std::string_view name, std::string_view elementType,
                            bool& present, size_t& size)
    {
        present = false;
        size = 0;
        const Object* list = ObjectOrNull(v, name);
        if (list == nullptr) return nullptr;
        // The class index has meaning just for class objects, so the kind test must stay on the
        // left of the ||.
        if (list->kind != ObjectKind::Class || ListElement(list->classIndex) != elementType)
            Fail(fmt::format("'{0}' is a {1}, expected a list of {2}", name, DescribeObject(m_g, *list),
                             elementType));
        // Set before the array is examined, so a list object with a null array still counts as
        // present and reads as an empty list.
        present = true;
        int32_t declaredSize = 0;
        if (const Value* sizeValue = m_g.FindMember(*list, "_size"))
            declaredSize = Int32Value(*sizeValue, "_size");
        const Value* itemsValue = m_g.FindMember(*list, "_items");
        const Object* items = itemsValue != nullptr ? ObjectOrNull(*itemsValue, name) : nullptr;
        const size_t capacity = items != nullptr ? items->valueCount : 0;
        // Multidimensional arrays are refused along with non-arrays, since the callers index the
        // values as one flat run.
        if (items != nullptr &&
            (items->kind == ObjectKind::Class || items->kind == ObjectKind::String || items->rank != 1))
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        // An array with spare capacity is fine: size 3 in an array of 8 reads the first three,
        // while size 9 fails. A missing array has capacity 0, so a size above 0 guarantees that
        // the returned pointer is not null; the callers rely on this after their size == 0 return.
        if (declaredSize < 0 || static_cast<size_t>(declaredSize) > capacity)
            Fail(fmt::format("'{0}' has size {1} but room for {2}", name, declaredSize, capacity));
        size = static_cast<size_t>(declaredSize);
        // Charged before the callers reserve memory or copy entries, so an oversized total fails
        // before that list is allocated.
        Spend(m_elementBudget, size, "lists");
        return items;
    }

    void IntList(const Value& value, std::string_view name, SaveList<int32_t>& out)
    {
        bool present = false;
        size_t size = 0;
        const Object* items = ListItems(value, name, "System.Int32", present, size);
        // SetNull also discards earlier content. Returning right after it leaves a null list,
        // while MakePresent below turns it into an empty one, so the two cases stay apart.
        out.SetNull();
        if (!present) return;
        out.MakePresent();
        if (size == 0) return;
        if (items->kind != ObjectKind::PrimitiveArray && items->kind != ObjectKind::ObjectArray)
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        out.reserve(size);
        const Value* v = m_g.ValuesOf(*items);
        for (size_t k = 0; k < size; ++k)
        {
            // Plain Int32 entries always fit and skip the checks; other entries, such as 64-bit
            // integers in an object array, go through Int32Value, which fails on anything that is
            // not an integer in range.
            if (v[k].kind == ValueKind::Int && v[k].primitive == PrimitiveType::Int32)
                out.push_back(static_cast<int32_t>(v[k].i));
            else
                out.push_back(Int32Value(v[k], name));
        }
    }

    void StringList(const Value& value, std::string_view name, SaveList<std::string>& out)
    {
        bool present = false;
        size_t size = 0;
        const Object* items = ListItems(value, name, "System.String", present, size);
        out.SetNull();
        if (!present) return;
        out.MakePresent();
        if (size == 0) return;
        if (items->kind != ObjectKind::StringArray && items->kind != ObjectKind::ObjectArray)
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        const Value* v = m_g.ValuesOf(*items);
        for (size_t k = 0; k < size; ++k)
        {
            // Dropping a null closes the gap: three entries with a null in the middle give a list
            // of two, and the count goes up by one.
            if (v[k].kind == ValueKind::Null)
                ++droppedNulls;
            else
                out.emplace_back(StringValue(v[k], name));
        }
    }

    // Record lists: a null entry of a list of optional records (the buffs) is an empty slot; in
    // the other lists it stands for nothing and is dropped (counted for the load's warning).
    template <class E> void RecordList(const Value& value, std::string_view name, SaveList<E>& out)
    {
        using R = typename SaveOptionalOf<E>::Value;
        // This name serves twice: the list's declared element type must match it, and so must the
        // class of each non-null entry.
        const std::string_view className = ClassName<R>();
        bool present = false;
        size_t size = 0;
        const Object* items = ListItems(value, name, className, present, size);
        out.SetNull();
        if (!present) return;
        out.MakePresent();
        if (size == 0) return;
        if (items->kind != ObjectKind::ObjectArray)
            Fail(fmt::format("'{0}' has a {1} as its items", name, DescribeObject(m_g, *items)));
        out.reserve(size);
        const uint32_t first = items->firstValue;
        for (size_t k = 0; k < size; ++k)
        {
            const Object* record = ObjectOrNull(m_g.values[first + k], name);
            if (record == nullptr)
            {
                // m_buffs is indexed by buff type, so a null has to keep its place; dropping the
                // entry at 1 would move the buff at 2 into the wrong slot.
                if constexpr (SaveOptionalOf<E>::IS_OPTIONAL)
                    out.emplace_back();
                else
                    ++droppedNulls;
                continue;
            }
            Expect(*record, className, "an entry of ", name);
            // For an optional, emplace_back adds an empty slot and emplace puts a default record
            // into it for Members to fill. The reference stays valid because Members writes into
            // that record and does not grow `out`.
            if constexpr (SaveOptionalOf<E>::IS_OPTIONAL)
                Members(*record, out.emplace_back().emplace());
            else
                Members(*record, out.emplace_back());
        }
    }

public:
    // Summed over all lists of one decode; FromGraph hands it to the caller when the decode
    // succeeds.
    int droppedNulls = 0;
};
} // namespace

void ToGraph(const SaveData& data, Graph& graph)
{
    // Build clears the graph first, so a graph that was used before can be passed in again.
    Builder(graph).Build(data);
}

void Encode(const SaveData& data, std::vector<uint8_t>& out)
{
    Graph graph;
    ToGraph(data, graph);
    // Whatever the buffer held before is discarded, so the result is this one save and nothing
    // else.
    out.clear();
    Write(graph, out);
}

bool FromGraph(const Graph& graph, SaveData& out, std::string& error, DecodeNotes* notes)
{
    // Decoding leaves absent members alone, so without this reset they would keep values from the
    // caller's previous record.
    out = SaveData{};
    try
    {
        Reader reader(graph);
        reader.Root(out);
        // Written on success alone; after a failure the caller's notes are left as they were.
        if (notes != nullptr) notes->droppedNullEntries = reader.droppedNulls;
        return true;
    }
    catch (const Bad& bad)
    {
        error = bad.message;
    }
    // The throw may have come halfway through the members, so the partial record is replaced by
    // defaults and the caller never sees a mixture.
    out = SaveData{};
    return false;
}

bool Decode(std::span<const uint8_t> bytes, SaveData& out, std::string& error, DecodeNotes* notes)
{
    // The graph can be local because decoding copies the strings and numbers into `out`, which
    // keeps no view into it.
    Graph graph;
    if (!Read(bytes, graph, error))
    {
        // Gives a file that cannot be parsed the same outcome as one with wrong content: a default
        // record, false and a message in `error`, here the one set by Read.
        out = SaveData{};
        return false;
    }
    return FromGraph(graph, out, error, notes);
}
} // namespace Game::SaveCodec
