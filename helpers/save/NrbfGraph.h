// The object graph of one binary-serialisation message ([MS-NRBF]): what the reader produces and the
// writer consumes. Flat and index-based so that a save of thousands of records costs few allocations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Helpers::Nrbf
{
// Record kinds as they appear in the stream (first byte of every record).
enum class RecordType : uint8_t
{
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

enum class BinaryType : uint8_t
{
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t
{
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// Library index meaning "the system library" (no library record; mscorlib's classes).
inline constexpr int32_t SYSTEM_LIBRARY = -1;

// The declared type of a member or of an array's elements.
struct TypeInfo
{
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None; // for Primitive and PrimitiveArray
    std::string_view className;                    // for SystemClass and Class
    int32_t library = SYSTEM_LIBRARY;              // index into Graph::libraries, for Class
};

struct ClassInfo
{
    std::string_view name;
    int32_t library = SYSTEM_LIBRARY; // index into Graph::libraries
    bool hasMemberTypes = true;       // false for the *WithMembers records (every member is a record)
    std::vector<std::string_view> memberNames;
    std::vector<TypeInfo> memberTypes; // empty when !hasMemberTypes
};

enum class ValueKind : uint8_t
{
    Null,
    Boolean,
    Int,    // every signed or unsigned integer up to 63 bits, Char (its code point), TimeSpan, DateTime
    UInt64, // UInt64 values
    Single,
    Double,
    Text,   // Decimal, kept as the text the file holds (index into Graph::texts)
    Object, // index into Graph::objects (after reading: resolved from the object id)
};

// One member or array element. 16 bytes.
struct Value
{
    ValueKind kind = ValueKind::Null;
    PrimitiveType primitive = PrimitiveType::None; // the exact primitive type, for primitives
    union
    {
        int64_t i;
        uint64_t u;
        float f;
        double d;
        uint32_t index; // object index (ValueKind::Object) or text index (ValueKind::Text)
    };

    Value() : i(0) {}
    static Value Null() { return Value(); }
    static Value Bool(bool b)
    {
        Value v;
        v.kind = ValueKind::Boolean;
        v.primitive = PrimitiveType::Boolean;
        v.i = b ? 1 : 0;
        return v;
    }
    static Value Int32(int32_t x)
    {
        Value v;
        v.kind = ValueKind::Int;
        v.primitive = PrimitiveType::Int32;
        v.i = x;
        return v;
    }
    static Value Int64(int64_t x)
    {
        Value v;
        v.kind = ValueKind::Int;
        v.primitive = PrimitiveType::Int64;
        v.i = x;
        return v;
    }
    static Value Float(float x)
    {
        Value v;
        v.kind = ValueKind::Single;
        v.primitive = PrimitiveType::Single;
        v.f = x;
        return v;
    }
    static Value Ref(uint32_t objectIndex)
    {
        Value v;
        v.kind = ValueKind::Object;
        v.index = objectIndex;
        return v;
    }
};

enum class ObjectKind : uint8_t
{
    Class,          // a class instance: members by ClassInfo
    String,         // a string object
    PrimitiveArray, // single-dimensional array of primitives
    StringArray,    // single-dimensional array of strings (elements are String objects or null)
    ObjectArray,    // array of objects or of a class (elements are object values or null)
};

struct Object
{
    ObjectKind kind = ObjectKind::Class;
    // Value types written in place (enums) are embedded where they are used instead of being
    // referred to; the writer gives them negative ids, as the platform's serializer does.
    bool inlineValue = false;
    uint8_t rank = 1;        // arrays: number of dimensions (jagged and offset arrays read flat)
    int32_t id = 0;          // object id in the file (reader); assigned by the writer
    uint32_t classIndex = 0; // Class: index into Graph::classes
    TypeInfo elementType;    // arrays: the element type
    uint32_t firstValue = 0; // index into Graph::values (members or elements)
    uint32_t valueCount = 0;
    std::string_view text; // String: UTF-8 text
};

// A decoded message. Names and strings are views: into the bytes that were read (which must
// outlive the graph) or into storage the builder of the graph keeps alive while writing.
struct Graph
{
    std::vector<std::string_view> libraries;
    std::vector<ClassInfo> classes;
    std::vector<Object> objects;
    std::vector<Value> values;
    std::vector<std::string_view> texts;
    uint32_t root = 0; // index into objects

    const Object& At(uint32_t index) const { return objects[index]; }
    const ClassInfo& ClassOf(const Object& o) const { return classes[o.classIndex]; }
    const Value* ValuesOf(const Object& o) const { return values.data() + o.firstValue; }

    // The member of a class object by name, or nullptr when the class lacks it.
    const Value* FindMember(const Object& o, std::string_view name) const;

    void Clear();
};

// Describes an object for error messages: "class 'X'", "string", "Int32 array", ...
std::string DescribeObject(const Graph& graph, const Object& o);

// The type name of a generic list's single argument, in either the long assembly-qualified
// form ("List`1[[System.Int32, mscorlib, ...]]") or the short one ("List`1[System.Int32]").
// Empty when `className` is not a System.Collections.Generic.List`1.
std::string_view ListElementTypeName(std::string_view className);
} // namespace Helpers::Nrbf
