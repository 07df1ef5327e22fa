// Decoder of [MS-NRBF] messages. Records may come in any order the format allows; object values
// hold object ids while reading and are resolved to object indices at the end.
//
// Sections:
//   Parser: bounds and primitive reads (Need, U8, Raw, Count, String)
//   records: header, libraries, record types, primitive and binary types with their extra info
//   values: primitives, UTF-8 chars, object and value budgets
//   objects: class metadata, object records, binary arrays, class values, value records
//   Resolve: object ids to object indices
//   Read: the entry point, turning a failure into the error text
#include "helpers/save/NrbfReader.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

namespace Helpers::Nrbf
{
namespace
{
// Turns the bytes of one message into a Graph in a single forward pass followed by a fix-up pass.
// Read clears the graph and runs a Parser, whose methods share one position, m_pos, and append to
// the graph's vectors as records are met. An object may refer to one that comes later, so
// references keep the file's ids until Resolve replaces them with indices. Any method that meets
// bad input throws Failure, which Read catches and turns into false, an error text and an empty
// graph.
struct Failure
{
    std::string message;
};

class Parser
{
public:
    // The value budget allows one value per input byte, since a written value takes at least a
    // byte, plus an allowance for null runs, where a few bytes stand for many values. A 1000-byte
    // message with an allowance of 500 may hold 1500 values.
    Parser(std::span<const uint8_t> bytes, Graph& graph, const ReadLimits& limits)
        : m_data(bytes.data()), m_size(bytes.size()), m_graph(graph), m_limits(limits),
          m_maxValues(bytes.size() + limits.maxNullRunValues)
    {
    }

    // Library records at the top level only fill the tables; object records are read with
    // everything nested in them, starting at depth 0. The loop ends at MessageEnd, and input that
    // stops earlier fails in the next read. Resolve has to come last, when every object id is
    // known.
    void Run()
    {
        // Rough sizes of a save: an object per ~20 bytes, a value per ~6.
        m_graph.objects.reserve(m_size / 20 + 16);
        // Only hints, since the vectors can still grow: a 2000-byte message reserves 116 objects
        // and 349 values.
        m_graph.values.reserve(m_size / 6 + 16);
        m_objectIds.reserve(m_size / 20 + 16);
        ReadHeader();
        while (true)
        {
            const size_t recordStart = m_pos;
            const RecordType type = ReadRecordType();
            if (type == RecordType::MessageEnd) break;
            if (type == RecordType::BinaryLibrary)
            {
                ReadLibrary();
                continue;
            }
            if (!IsObjectRecord(type))
                Fail(recordStart,
                     fmt::format("record type {0} cannot stand at the top level", static_cast<int>(type)));
            ReadObjectRecord(type, recordStart, 0);
        }
        Resolve();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    // Offset of the next unread byte. It moves only after a bounds check, so it never passes
    // m_size and Remaining cannot wrap around.
    size_t m_pos = 0;
    Graph& m_graph;
    // Held by reference, so the limits must outlive the parser.
    const ReadLimits& m_limits;
    size_t m_maxValues;
    // An object id, not an index: the header names the root before any object has been read.
    int32_t m_rootId = 0;

    std::unordered_map<int32_t, uint32_t> m_libraryById;     // library id -> library index
    std::unordered_map<int32_t, uint32_t> m_classByObjectId; // object id -> class index (for ClassWithId)
    std::vector<std::pair<int32_t, uint32_t>> m_objectIds;   // (object id, object index)

    // Leaves the parser through an exception, however deep the recursion is, so callers need no
    // error codes. The offset is where the faulty item starts, or 0 for faults that Resolve finds.
    [[noreturn]] void Fail(size_t offset, const std::string& what)
    {
        throw Failure{fmt::format("offset {0}: {1}", offset, what)};
    }

    size_t Remaining() const { return m_size - m_pos; }

    // Compares with what remains instead of adding n to the position, so a huge n cannot overflow
    // the sum.
    void Need(size_t n)
    {
        if (n > Remaining()) Fail(m_pos, fmt::format("needs {0} bytes, {1} remain", n, Remaining()));
    }

    uint8_t U8()
    {
        Need(1);
        return m_data[m_pos++];
    }

    // Copies the bytes because fields in the stream are not aligned, so reading through a cast
    // pointer would be undefined behaviour.
    template <typename T> T Raw()
    {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, m_data + m_pos, sizeof(T)); // little-endian host
        m_pos += sizeof(T);
        return v;
    }

    int32_t I32() { return Raw<int32_t>(); }

    // Lengths are signed in the stream. Refusing negative ones here lets callers convert the
    // result to an unsigned type without getting a huge number.
    int32_t Count(const char* what)
    {
        const size_t at = m_pos;
        const int32_t n = I32();
        if (n < 0) Fail(at, fmt::format("negative {0} ({1})", what, n));
        return n;
    }

    // LengthPrefixedString: a 7-bit encoded length (1 to 5 bytes) and UTF-8 bytes.
    std::string_view String()
    {
        // Each byte gives 7 bits, lowest group first, and its top bit says that another follows.
        // The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300.
        const size_t at = m_pos;
        uint32_t length = 0;
        for (int shift = 0;; shift += 7)
        {
            const uint8_t b = U8();
            if (shift == 28 && (b & 0x80) != 0) Fail(at, "string length has more than 5 bytes");
            // The fifth byte lands at bit 28, so only its lowest 3 bits fit below bit 31; a larger
            // one would give a length beyond the signed 32-bit range.
            if (shift == 28 && b > 0x07) Fail(at, "string length exceeds 2^31 - 1");
            length |= static_cast<uint32_t>(b & 0x7F) << shift;
            if ((b & 0x80) == 0) break;
        }
        if (length > Remaining())
            Fail(at, fmt::format("string of {0} bytes runs past the end ({1} remain)", length, Remaining()));
        // A view into the input, not a copy, which is why the input has to outlive the graph.
        std::string_view s(reinterpret_cast<const char*>(m_data + m_pos), length);
        m_pos += length;
        return s;
    }

    RecordType ReadRecordType()
    {
        const size_t at = m_pos;
        const uint8_t b = U8();
        // The record types run from 0 to 17 without a gap, so one upper bound is enough to make
        // the cast valid.
        if (b > static_cast<uint8_t>(RecordType::ArraySingleString))
            Fail(at, fmt::format("unsupported record type {0}", b));
        return static_cast<RecordType>(b);
    }

    // Must list the same types as the cases of ReadObjectRecord. Run and ReadValueRecord ask here
    // first, so a type added only there would still be refused.
    static bool IsObjectRecord(RecordType t)
    {
        switch (t)
        {
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        case RecordType::BinaryObjectString:
        case RecordType::BinaryArray:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
            return true;
        default:
            return false;
        }
    }

    void ReadHeader()
    {
        // The header is 17 bytes: the type byte and four 32-bit integers, which must be read in
        // this order.
        if (RecordType(U8()) != RecordType::SerializedStreamHeader) Fail(0, "not a serialisation header");
        m_rootId = I32();
        (void)I32(); // header id
        const int32_t major = I32();
        const int32_t minor = I32();
        if (major != 1 || minor != 0)
            Fail(1, fmt::format("unsupported format version {0}.{1}", major, minor));
    }

    // Maps the file's library id to a position in Graph::libraries. A library has to appear before
    // the class that names it, because LibraryIndex looks it up at once and, unlike object
    // references, does not wait for Resolve.
    void ReadLibrary()
    {
        const size_t at = m_pos;
        const int32_t id = I32();
        const std::string_view name = String();
        if (m_libraryById.count(id) != 0) Fail(at, fmt::format("library id {0} defined twice", id));
        m_libraryById.emplace(id, static_cast<uint32_t>(m_graph.libraries.size()));
        m_graph.libraries.push_back(name);
    }

    int32_t LibraryIndex(size_t at, int32_t libraryId)
    {
        const auto it = m_libraryById.find(libraryId);
        if (it == m_libraryById.end()) Fail(at, fmt::format("unknown library id {0}", libraryId));
        return static_cast<int32_t>(it->second);
    }

    // Keeps ReadPrimitive and PrimitiveSize from meeting a type without a stored form, for which
    // PrimitiveSize would answer 8.
    static bool ValidPrimitive(PrimitiveType p)
    {
        switch (p)
        {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
        case PrimitiveType::Double:
        case PrimitiveType::Int16:
        case PrimitiveType::Int32:
        case PrimitiveType::Int64:
        case PrimitiveType::SByte:
        case PrimitiveType::Single:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64:
            return true;
        default:
            return false; // None, 4, Null and String never describe a stored value
        }
    }

    PrimitiveType ReadPrimitiveType()
    {
        const size_t at = m_pos;
        const auto p = static_cast<PrimitiveType>(U8());
        if (!ValidPrimitive(p)) Fail(at, fmt::format("invalid primitive type {0}", static_cast<int>(p)));
        return p;
    }

    BinaryType ReadBinaryType()
    {
        const size_t at = m_pos;
        const uint8_t b = U8();
        if (b > static_cast<uint8_t>(BinaryType::PrimitiveArray))
            Fail(at, fmt::format("invalid member type {0}", b));
        return static_cast<BinaryType>(b);
    }

    // The additional information that follows a binary type in member and array type lists.
    void ReadAdditionalInfo(TypeInfo& t)
    {
        // The types that fall to the default have no extra bytes in the stream. Reading any for
        // them would shift every later field.
        switch (t.binaryType)
        {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            t.primitive = ReadPrimitiveType();
            break;
        case BinaryType::SystemClass:
            t.className = String();
            break;
        case BinaryType::Class:
        {
            t.className = String();
            // The offset is stored first because the evaluation order of function arguments is not
            // fixed in C++, and I32 moves m_pos.
            const size_t at = m_pos;
            t.library = LibraryIndex(at, I32());
            break;
        }
        default:
            break;
        }
    }

    // The fewest bytes one element can take. ReadArrayElements uses it to refuse an impossible
    // length before allocating, so a type of varying length must give its minimum, not an average.
    size_t PrimitiveSize(PrimitiveType p)
    {
        switch (p)
        {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Char:    // at least one byte of UTF-8
        case PrimitiveType::Decimal: // at least the length byte
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        default:
            // Int64, UInt64, Double, TimeSpan and DateTime.
            return 8;
        }
    }

    // The kind is preset to Int, which suits the integer cases, and the others replace it. The
    // exact type stays in v.primitive, so an Int16 and an Int32 of equal value can still be told
    // apart.
    Value ReadPrimitive(PrimitiveType p)
    {
        Value v;
        v.primitive = p;
        v.kind = ValueKind::Int;
        switch (p)
        {
        case PrimitiveType::Boolean:
        {
            const size_t at = m_pos;
            const uint8_t b = U8();
            // Only 0 and 1 are accepted, so a shifted or damaged stream is noticed here instead of
            // being read as true.
            if (b > 1) Fail(at, fmt::format("Boolean holds {0}", b));
            v.kind = ValueKind::Boolean;
            v.i = b;
            break;
        }
        case PrimitiveType::Byte:
            v.i = Raw<uint8_t>();
            break;
        case PrimitiveType::SByte:
            v.i = Raw<int8_t>();
            break;
        case PrimitiveType::Int16:
            v.i = Raw<int16_t>();
            break;
        case PrimitiveType::UInt16:
            v.i = Raw<uint16_t>();
            break;
        case PrimitiveType::Int32:
            v.i = Raw<int32_t>();
            break;
        case PrimitiveType::UInt32:
            // Goes through the unsigned type, so 0xFFFFFFFF becomes 4294967295 in the 64-bit field
            // and not -1.
            v.i = Raw<uint32_t>();
            break;
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            v.i = Raw<int64_t>();
            break;
        case PrimitiveType::UInt64:
            // Has its own kind because values from 2^63 up do not fit the signed field.
            v.kind = ValueKind::UInt64;
            v.u = Raw<uint64_t>();
            break;
        case PrimitiveType::Single:
            v.kind = ValueKind::Single;
            v.f = Raw<float>();
            break;
        case PrimitiveType::Double:
            v.kind = ValueKind::Double;
            v.d = Raw<double>();
            break;
        case PrimitiveType::Char:
            v.i = ReadUtf8Char();
            break;
        case PrimitiveType::Decimal:
            v.kind = ValueKind::Text;
            // The index is taken before the push, when the size equals the position that the new
            // text will get.
            v.index = static_cast<uint32_t>(m_graph.texts.size());
            m_graph.texts.push_back(String());
            break;
        default:
            Fail(m_pos, "invalid primitive");
        }
        return v;
    }

    // The lead byte tells how many bytes follow and gives the top bits; each following byte adds 6
    // more. E2 82 AC starts with 2, goes to 0x82 and ends as 0x20AC. A continuation byte in the
    // lead position matches no pattern and fails.
    int64_t ReadUtf8Char()
    {
        const size_t at = m_pos;
        const uint8_t lead = U8();
        int extra = 0;
        uint32_t cp = lead;
        if (lead < 0x80)
            extra = 0;
        else if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            cp = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            cp = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            cp = lead & 0x07;
        }
        else
            Fail(at, "invalid UTF-8 in Char");
        for (int k = 0; k < extra; ++k)
        {
            const uint8_t b = U8();
            if ((b & 0xC0) != 0x80) Fail(at, "invalid UTF-8 in Char");
            cp = (cp << 6) | (b & 0x3F);
        }
        return cp;
    }

    // Reserves `count` values; checked against the overall budget first.
    uint32_t ReserveValues(size_t at, size_t count)
    {
        // The subtraction cannot wrap, because values grows only in this method and so never
        // exceeds m_maxValues.
        if (count > m_maxValues - m_graph.values.size())
            Fail(at, fmt::format("{0} more values exceed the limit for a {1}-byte message", count, m_size));
        const size_t first = m_graph.values.size();
        // New values start as Null, which ReadArrayElements relies on when it skips over a null
        // run. The caller gets an index instead of a pointer, since nested records may reallocate
        // the vector.
        m_graph.values.resize(first + count);
        return static_cast<uint32_t>(first);
    }

    // Called before the contents of an array or class are read, so a parent has a lower index than
    // the objects nested in it. Repeated ids are not noticed here but in Resolve.
    uint32_t NewObject(size_t at, ObjectKind kind, int32_t id)
    {
        if (id == 0) Fail(at, "object id 0");
        const auto index = static_cast<uint32_t>(m_graph.objects.size());
        m_graph.objects.emplace_back();
        m_graph.objects.back().kind = kind;
        m_graph.objects.back().id = id;
        m_objectIds.emplace_back(id, index);
        return index;
    }

    // The bits of the id are stored unchanged in the unsigned field: -3 is held as 0xFFFFFFFD and
    // becomes -3 again when Resolve casts it back.
    static Value PendingRef(int32_t id)
    {
        Value v;
        v.kind = ValueKind::Object;
        v.index = static_cast<uint32_t>(id); // replaced by the object index in Resolve
        return v;
    }

    // Reads the class metadata of the *WithMembers* records.
    uint32_t ReadClassInfo(size_t at, RecordType type, int32_t& objectId)
    {
        objectId = I32();
        ClassInfo info;
        info.name = String();
        const int32_t memberCount = Count("member count");
        // Each name takes at least its length byte, so a count above the remaining bytes is
        // refused before memory is reserved for it.
        if (static_cast<size_t>(memberCount) > Remaining())
            Fail(at, fmt::format("{0} members cannot fit in {1} bytes", memberCount, Remaining()));
        info.memberNames.reserve(memberCount);
        for (int32_t k = 0; k < memberCount; ++k)
            info.memberNames.push_back(String());
        info.hasMemberTypes = type == RecordType::SystemClassWithMembersAndTypes ||
                              type == RecordType::ClassWithMembersAndTypes;
        if (info.hasMemberTypes)
        {
            info.memberTypes.resize(memberCount);
            // The stream holds the binary types of all members first and the extra information of
            // all members after them, so the two loops cannot be merged.
            for (int32_t k = 0; k < memberCount; ++k)
                info.memberTypes[k].binaryType = ReadBinaryType();
            for (int32_t k = 0; k < memberCount; ++k)
                ReadAdditionalInfo(info.memberTypes[k]);
        }
        // The system class records carry no library id; their library stays SYSTEM_LIBRARY.
        if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes)
        {
            const size_t libAt = m_pos;
            info.library = LibraryIndex(libAt, I32());
        }
        const auto classIndex = static_cast<uint32_t>(m_graph.classes.size());
        m_graph.classes.push_back(std::move(info));
        // Stored before the member values are read, so an object nested in the first instance can
        // already name this class through ClassWithId. Only records with metadata of their own
        // enter the map.
        if (m_classByObjectId.count(objectId) == 0) m_classByObjectId.emplace(objectId, classIndex);
        return classIndex;
    }

    // Reads an object record whose type byte was read at `at`; returns its object id.
    int32_t ReadObjectRecord(RecordType type, size_t at, uint32_t depth)
    {
        // Each level of nesting is a level of recursion, so this limit protects the call stack. A
        // depth equal to maxDepth is still accepted.
        if (depth > m_limits.maxDepth) Fail(at, "records nested too deeply");
        switch (type)
        {
        case RecordType::ClassWithId:
        {
            const int32_t id = I32();
            const int32_t metadataId = I32();
            const auto it = m_classByObjectId.find(metadataId);
            // Metadata cannot be referred to ahead of its record: without the class the number and
            // types of the values are unknown, and reading could not go on.
            if (it == m_classByObjectId.end())
                Fail(at, fmt::format("class metadata of object {0} not seen before", metadataId));
            ReadClassValues(at, it->second, id, depth);
            return id;
        }
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
        {
            int32_t id = 0;
            const uint32_t classIndex = ReadClassInfo(at, type, id);
            ReadClassValues(at, classIndex, id, depth);
            return id;
        }
        case RecordType::BinaryObjectString:
        {
            const int32_t id = I32();
            const std::string_view text = String();
            const uint32_t index = NewObject(at, ObjectKind::String, id);
            m_graph.objects[index].text = text;
            return id;
        }
        case RecordType::ArraySinglePrimitive:
        {
            const int32_t id = I32();
            const int32_t length = Count("array length");
            const PrimitiveType p = ReadPrimitiveType();
            TypeInfo element;
            // A BinaryArray of primitives has BinaryType::Primitive here instead.
            // ObjectKind::PrimitiveArray is what both share, so the reading code goes by the kind.
            element.binaryType = BinaryType::PrimitiveArray;
            element.primitive = p;
            ReadArrayElements(at, id, ObjectKind::PrimitiveArray, element, static_cast<uint64_t>(length), 1,
                              depth);
            return id;
        }
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
        {
            const int32_t id = I32();
            const int32_t length = Count("array length");
            TypeInfo element;
            element.binaryType =
                type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
            ReadArrayElements(at, id,
                              type == RecordType::ArraySingleString ? ObjectKind::StringArray
                                                                    : ObjectKind::ObjectArray,
                              element, static_cast<uint64_t>(length), 1, depth);
            return id;
        }
        case RecordType::BinaryArray:
            return ReadBinaryArray(at, depth);
        default:
            Fail(at, fmt::format("record type {0} is not an object", static_cast<int>(type)));
        }
    }

    // Reads the general array form and hands it on as a flat run of elements. The rank is kept but
    // the single lengths are not: a 3 by 4 array becomes 12 elements with rank 2.
    int32_t ReadBinaryArray(size_t at, uint32_t depth)
    {
        const int32_t id = I32();
        const uint8_t arrayType = U8();
        if (arrayType > 5) Fail(at, fmt::format("invalid array kind {0}", arrayType));
        const int32_t rank = Count("array rank");
        if (rank < 1 || static_cast<uint32_t>(rank) > m_limits.maxRank)
            Fail(at, fmt::format("array rank {0} outside 1 to {1}", rank, m_limits.maxRank));
        uint64_t total = 1;
        for (int32_t k = 0; k < rank; ++k)
        {
            total *= static_cast<uint64_t>(Count("array length"));
            // Checked after each factor. Both factors stay below 2^31, so the product stays below
            // 2^62 and cannot overflow 64 bits before the test.
            if (total > 0x7FFFFFFFu) Fail(at, "array has more than 2^31 - 1 elements");
        }
        // Kinds 3 to 5 have one lower bound per dimension between the lengths and the element
        // type; these have to be consumed even though they are not kept.
        const bool withOffsets = arrayType >= 3;
        for (int32_t k = 0; withOffsets && k < rank; ++k)
            (void)I32(); // lower bounds: the elements are kept flat
        TypeInfo element;
        element.binaryType = ReadBinaryType();
        ReadAdditionalInfo(element);
        // An element that is itself an array stays in this kind, so it is read as a record of its
        // own, which is how jagged arrays work.
        ObjectKind kind = ObjectKind::ObjectArray;
        if (element.binaryType == BinaryType::Primitive)
            kind = ObjectKind::PrimitiveArray;
        else if (element.binaryType == BinaryType::String)
            kind = ObjectKind::StringArray;
        ReadArrayElements(at, id, kind, element, total, static_cast<uint8_t>(rank), depth);
        return id;
    }

    void ReadArrayElements(size_t at, int32_t id, ObjectKind kind, const TypeInfo& element, uint64_t length,
                           uint8_t rank, uint32_t depth)
    {
        if (kind == ObjectKind::PrimitiveArray)
        {
            // The length is below 2^31 and the size at most 8, so the product fits. 100 Int16
            // elements need 200 bytes, for example.
            if (length * PrimitiveSize(element.primitive) > Remaining())
                Fail(at, fmt::format("array of {0} elements runs past the end ({1} bytes remain)", length,
                                     Remaining()));
        }
        else if (length > Remaining() + m_limits.maxNullRunValues)
        {
            Fail(at, fmt::format("array of {0} elements cannot fit in {1} bytes", length, Remaining()));
        }
        const uint32_t first = ReserveValues(at, static_cast<size_t>(length));
        const uint32_t index = NewObject(at, kind, id);
        {
            // The reference ends with this block, before nested records can grow objects and leave
            // it dangling.
            Object& o = m_graph.objects[index];
            o.elementType = element;
            o.rank = rank;
            o.firstValue = first;
            o.valueCount = static_cast<uint32_t>(length);
        }
        if (kind == ObjectKind::PrimitiveArray)
        {
            const PrimitiveType p = element.primitive;
            if (p == PrimitiveType::Int32)
            {
                // The common case, read in one go.
                Value* out = m_graph.values.data() + first;
                // The whole length was checked above, so the loop needs no bounds test per
                // element. Nothing in it grows values, so the raw output pointer stays valid.
                const uint8_t* src = m_data + m_pos;
                for (uint64_t k = 0; k < length; ++k)
                {
                    int32_t x;
                    std::memcpy(&x, src + 4 * k, 4);
                    out[k] = Value::Int32(x);
                }
                m_pos += 4 * length;
            }
            else
            {
                // Decimal and Char elements may be longer than their minimum size, so
                // ReadPrimitive checks the bounds again for each one.
                for (uint64_t k = 0; k < length; ++k)
                    m_graph.values[first + k] = ReadPrimitive(p);
            }
            return;
        }
        uint64_t k = 0;
        // One record may fill one element or, as a null run, several, so k counts elements and not
        // records.
        while (k < length)
        {
            const size_t recordAt = m_pos;
            uint64_t nulls = 0;
            Value v; // not a reference into values: nested records may grow it
            const bool isRun = ReadValueRecord(element, v, nulls, depth + 1);
            if (!isRun)
            {
                m_graph.values[first + k] = v;
                ++k;
                continue;
            }
            // With 10 elements and 7 already filled, a run of 3 is accepted and a run of 4 fails.
            if (nulls > length - k)
                Fail(recordAt,
                     fmt::format("null run of {0} passes the array's end ({1} left)", nulls, length - k));
            k += nulls; // the values are already null
        }
    }

    // Reads the values of one instance in the order of the class's member list. Both forms of
    // class record end here, whether the metadata has just been read or comes from an earlier
    // object.
    void ReadClassValues(size_t at, uint32_t classIndex, int32_t id, uint32_t depth)
    {
        const size_t memberCount = m_graph.classes[classIndex].memberNames.size();
        // Needed here as well because a ClassWithId record may reuse a class with many members
        // when few bytes are left.
        if (memberCount > Remaining())
            Fail(at, fmt::format("{0} members cannot fit in {1} bytes", memberCount, Remaining()));
        const uint32_t first = ReserveValues(at, memberCount);
        const uint32_t index = NewObject(at, ObjectKind::Class, id);
        {
            Object& o = m_graph.objects[index];
            o.classIndex = classIndex;
            o.firstValue = first;
            o.valueCount = static_cast<uint32_t>(memberCount);
            // Negative ids mark value types that are written in place.
            o.inlineValue = id < 0;
        }
        for (size_t k = 0; k < memberCount; ++k)
        {
            const ClassInfo& info = m_graph.classes[classIndex]; // re-fetched: nested records may add classes
            TypeInfo type;
            // Without stored member types the default, Object, stays. Each member is then read as
            // a record, and ReadValueRecord also accepts a typed primitive for it.
            if (info.hasMemberTypes) type = info.memberTypes[k];
            if (type.binaryType == BinaryType::Primitive)
            {
                m_graph.values[first + k] = ReadPrimitive(type.primitive);
                continue;
            }
            const size_t recordAt = m_pos;
            uint64_t nulls = 0;
            Value v;
            // A run of one null fills just this member and is accepted; a longer one would spill
            // over into the members after it.
            if (ReadValueRecord(type, v, nulls, depth + 1) && nulls != 1)
                Fail(recordAt, "null run among class members");
            m_graph.values[first + k] = v;
        }
    }

    // Reads one value that is written as a record (anything but an inline primitive member
    // or primitive array element). Returns true for a null run, whose length goes to `nulls`.
    bool ReadValueRecord(const TypeInfo& declared, Value& out, uint64_t& nulls, uint32_t depth)
    {
        // Repeats only for library records, which may stand before the value they belong to and
        // yield no value themselves.
        while (true)
        {
            const size_t at = m_pos;
            const RecordType type = ReadRecordType();
            switch (type)
            {
            case RecordType::BinaryLibrary:
                ReadLibrary();
                continue;
            case RecordType::ObjectNull:
                out = Value::Null();
                nulls = 1;
                return true;
            case RecordType::ObjectNullMultiple256:
                // For longer runs `out` is left alone: array elements are null beforehand, and a
                // class member passes in a null Value.
                nulls = U8();
                if (nulls == 0) Fail(at, "empty null run");
                return true;
            case RecordType::ObjectNullMultiple:
            {
                const int32_t n = Count("null run length");
                if (n == 0) Fail(at, "empty null run");
                nulls = static_cast<uint64_t>(n);
                return true;
            }
            case RecordType::MemberReference:
            {
                const int32_t id = I32();
                if (id == 0) Fail(at, "reference to object id 0");
                out = PendingRef(id);
                return false;
            }
            case RecordType::MemberPrimitiveTyped:
            {
                // Here the value brings its own type, so it is accepted only where the declaration
                // leaves the type open.
                if (declared.binaryType != BinaryType::Object)
                    Fail(at, "typed primitive where an object of a declared type belongs");
                out = ReadPrimitive(ReadPrimitiveType());
                return false;
            }
            default:
                if (!IsObjectRecord(type))
                    Fail(at, fmt::format("record type {0} cannot stand for a value", static_cast<int>(type)));
                // A nested object is linked by its id, like a MemberReference, so that Resolve
                // treats both in the same way.
                out = PendingRef(ReadObjectRecord(type, at, depth));
                return false;
            }
        }
    }

    // Object ids -> object indices. Ids are nearly always dense (the platform numbers
    // objects from 1, value types downwards from -1), so a table indexed by id does;
    // scattered ids fall back to a sorted list.
    void Resolve()
    {
        // Both start at 0, so the range always includes id 0. No object may have that id, so its
        // slot stays NONE and a root id of 0 is reported as missing.
        int64_t lowest = 0;
        int64_t highest = 0;
        for (const auto& [id, index] : m_objectIds)
        {
            lowest = std::min<int64_t>(lowest, id);
            highest = std::max<int64_t>(highest, id);
        }
        // Computed in 64 bits, as the distance between two 32-bit ids can exceed 32 bits. Ids from
        // -2 to 5 give a span of 8, and id 3 goes to slot 5.
        const int64_t span = highest - lowest + 1;
        constexpr uint32_t NONE = UINT32_MAX;
        std::vector<uint32_t> table;
        // Keeps the table in proportion to the number of objects: 10 objects allow a span of up to
        // 1064. A few widely scattered ids would otherwise ask for gigabytes.
        const bool dense = span <= 4 * static_cast<int64_t>(m_objectIds.size()) + 1024;
        if (dense)
        {
            table.assign(static_cast<size_t>(span), NONE);
            for (const auto& [id, index] : m_objectIds)
            {
                uint32_t& slot = table[static_cast<size_t>(id - lowest)];
                if (slot != NONE) Fail(0, fmt::format("object id {0} defined twice", id));
                slot = index;
            }
        }
        else
        {
            // Pairs sort by id first, so repeated ids become neighbours and one pass over adjacent
            // pairs finds them.
            std::sort(m_objectIds.begin(), m_objectIds.end());
            for (size_t k = 1; k < m_objectIds.size(); ++k)
            {
                if (m_objectIds[k].first == m_objectIds[k - 1].first)
                    Fail(0, fmt::format("object id {0} defined twice", m_objectIds[k].first));
            }
        }
        auto find = [&](int32_t id) -> uint32_t
        {
            if (dense) return id < lowest || id > highest ? NONE : table[static_cast<size_t>(id - lowest)];
            // Index 0 is the lowest possible second part, so the search stops at the pair with
            // this id if there is one.
            const auto it = std::lower_bound(m_objectIds.begin(), m_objectIds.end(), std::make_pair(id, 0u));
            return it == m_objectIds.end() || it->first != id ? NONE : it->second;
        };
        // Goes over the flat value list instead of following objects from the root, so cycles need
        // no care and unreachable objects are resolved too.
        for (Value& v : m_graph.values)
        {
            if (v.kind != ValueKind::Object) continue;
            const auto id = static_cast<int32_t>(v.index);
            const uint32_t index = find(id);
            if (index == NONE) Fail(0, fmt::format("reference to missing object {0}", id));
            v.index = index;
        }
        const uint32_t root = find(m_rootId);
        if (root == NONE) Fail(0, fmt::format("root object {0} missing", m_rootId));
        m_graph.root = root;
    }
};
} // namespace

// On success `error` is left as it was. On failure it holds the reason and the graph is empty.
bool Read(std::span<const uint8_t> bytes, Graph& graph, std::string& error, const ReadLimits& limits)
{
    graph.Clear();
    try
    {
        Parser parser(bytes, graph, limits);
        parser.Run();
        return true;
    }
    catch (const Failure& failure)
    {
        error = failure.message;
    }
    catch (const std::bad_alloc&)
    {
        // The vectors and maps grow with the input, so running out of memory is reported like a
        // bad message instead of reaching the caller as an exception.
        error = "out of memory";
    }
    // A half-read graph may still hold object ids where indices belong, so none of it is handed
    // back.
    graph.Clear();
    return false;
}
} // namespace Helpers::Nrbf
