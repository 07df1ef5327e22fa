// Queries on a decoded message graph.
#include "helpers/save/NrbfGraph.h"

namespace Helpers::Nrbf
{
// Looks things up in a decoded graph and describes its objects and type names as text; Clear
// empties the graph for the next message. FindMember goes from an object to its class, finds the
// position of the name and uses it as an offset from firstValue; an object of another kind or an
// absent name gives null. The pointer leads into the values vector, so it holds only until that
// vector reallocates or is cleared.
const Value* Graph::FindMember(const Object& o, std::string_view name) const
{
    if (o.kind != ObjectKind::Class) return nullptr;
    const ClassInfo& info = classes[o.classIndex];
    // The smaller count bounds the search, so neither the name list nor the object's own slice of
    // values is overrun.
    const size_t count = info.memberNames.size() < o.valueCount ? info.memberNames.size() : o.valueCount;
    for (size_t k = 0; k < count; ++k)
    {
        if (info.memberNames[k] == name) return &values[o.firstValue + k];
    }
    return nullptr;
}

// Clearing a vector keeps its capacity, so a graph that is filled again needs fewer allocations.
// Root 0 names no object until objects has an entry.
void Graph::Clear()
{
    libraries.clear();
    classes.clear();
    objects.clear();
    values.clear();
    texts.clear();
    root = 0;
}

static const char* PrimitiveName(PrimitiveType p)
{
    switch (p)
    {
    case PrimitiveType::Boolean:
        return "Boolean";
    case PrimitiveType::Byte:
        return "Byte";
    case PrimitiveType::Char:
        return "Char";
    case PrimitiveType::Decimal:
        return "Decimal";
    case PrimitiveType::Double:
        return "Double";
    case PrimitiveType::Int16:
        return "Int16";
    case PrimitiveType::Int32:
        return "Int32";
    case PrimitiveType::Int64:
        return "Int64";
    case PrimitiveType::SByte:
        return "SByte";
    case PrimitiveType::Single:
        return "Single";
    case PrimitiveType::TimeSpan:
        return "TimeSpan";
    case PrimitiveType::DateTime:
        return "DateTime";
    case PrimitiveType::UInt16:
        return "UInt16";
    case PrimitiveType::UInt32:
        return "UInt32";
    case PrimitiveType::UInt64:
        return "UInt64";
    default:
        return "unknown primitive";
    }
}

std::string DescribeObject(const Graph& graph, const Object& o)
{
    switch (o.kind)
    {
    case ObjectKind::Class:
        return "class '" + std::string(graph.ClassOf(o).name) + "'";
    case ObjectKind::String:
        return "string";
    case ObjectKind::PrimitiveArray:
        return std::string(PrimitiveName(o.elementType.primitive)) + " array";
    case ObjectKind::StringArray:
        return "string array";
    case ObjectKind::ObjectArray:
        // Class names are read only for these two binary types; other element types get the
        // general text.
        if (o.elementType.binaryType == BinaryType::Class ||
            o.elementType.binaryType == BinaryType::SystemClass)
            return "array of '" + std::string(o.elementType.className) + "'";
        return "object array";
    }
    return "object";
}

std::string_view ListElementTypeName(std::string_view className)
{
    constexpr std::string_view LIST_PREFIX = "System.Collections.Generic.List`1[";
    // The prefix test comes first, so back() is not reached with an empty name.
    if (className.substr(0, LIST_PREFIX.size()) != LIST_PREFIX || className.back() != ']') return {};
    // For List`1[[System.Int32, mscorlib]] this leaves [System.Int32, mscorlib]; the steps below
    // drop the brackets and everything from the comma on, giving System.Int32.
    std::string_view arg = className.substr(LIST_PREFIX.size(), className.size() - LIST_PREFIX.size() - 1);
    // Long form: "[Name, Assembly, ...]"; short form: "Name".
    if (!arg.empty() && arg.front() == '[')
    {
        if (arg.size() < 2 || arg.back() != ']') return {};
        arg = arg.substr(1, arg.size() - 2);
    }
    const size_t comma = arg.find(',');
    if (comma != std::string_view::npos) arg = arg.substr(0, comma);
    while (!arg.empty() && arg.back() == ' ')
        arg.remove_suffix(1);
    return arg;
}
} // namespace Helpers::Nrbf
