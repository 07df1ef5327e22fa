// Encoder of [MS-NRBF] messages (see NrbfWriter.h for the arrangement it reproduces).
#include "helpers/save/NrbfWriter.h"

#include <cassert>
#include <cstring>
#include <deque>
#include <string_view>

namespace Helpers::Nrbf
{
namespace
{
// Turns an object graph into one message, appended to a byte vector in a single pass. The root is
// written first; writing an object's values hands out ids and queues referenced objects, and the
// queue is drained in first-mention order until nothing is left. Strings and inline value types
// skip the queue and are written where they are first met. Object and library ids come from one
// shared counter, so the order of calls decides the numbering. A library record must come before
// the record that names it, and an instance of a class can be run through the encoder only once,
// since its id tables are not reset.
class Encoder
{
public:
    Encoder(const Graph& graph, std::vector<uint8_t>& out)
        : m_graph(graph), m_out(out), m_objectIds(graph.objects.size(), 0),
          m_libraryIds(graph.libraries.size(), 0), m_classMetadataIds(graph.classes.size(), 0)
    {
    }

    void Run()
    {
        // The reserve is only an estimate to cut down on reallocation; the vector still grows if
        // the message turns out larger.
        m_out.reserve(m_out.size() + 64 + m_graph.values.size() * 6);
        U8(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
        I32(1);  // root id
        I32(-1); // header id
        I32(1);  // major version
        I32(0);  // minor version

        // The counter is still at 1 here, so the root receives the id already announced in the
        // header. Mentioning it first also means a cycle back to the root becomes a plain
        // reference and does not queue it again.
        Mention(m_graph.root);
        WriteObject(m_graph.root);
        // Writing an object may append to the queue, so the size is tested afresh on every turn.
        // The index is passed by value and stays good when the vector reallocates.
        while (m_queueHead < m_queue.size())
            WriteObject(m_queue[m_queueHead++]);
        U8(static_cast<uint8_t>(RecordType::MessageEnd));
    }

private:
    const Graph& m_graph;
    std::vector<uint8_t>& m_out;
    std::vector<int32_t> m_objectIds;        // per object: 0 = not yet mentioned
    std::vector<int32_t> m_libraryIds;       // per library: 0 = record not yet written
    std::vector<int32_t> m_classMetadataIds; // per class: id of the object that carried its metadata
    // An object enters only at its first mention, so it appears at most once. Entries before
    // m_queueHead are already written and are not removed.
    std::vector<uint32_t> m_queue;
    size_t m_queueHead = 0;
    int32_t m_nextId = 1;
    // UINT32_MAX means no previous mention, so the next one takes an id whatever object it names.
    uint32_t m_previousMention = UINT32_MAX;

    int32_t NextId() { return m_nextId++; }

    // Every mention of an object takes the next id from the counter, even when the object
    // already has one, unless it is the object mentioned last; the platform's serializer
    // numbers objects this way, so shared objects leave gaps in the ids. True at the first mention.
    bool Mention(uint32_t index)
    {
        if (index == m_previousMention) return false;
        m_previousMention = index;
        // The id is taken before the check for an existing one. Mentions of A, A, B, A, C give A
        // id 1, nothing for the repeat, B id 2, use up 3 on the return to A, and give C id 4.
        const int32_t id = NextId();
        if (m_objectIds[index] != 0) return false;
        m_objectIds[index] = id;
        return true;
    }

    void U8(uint8_t b) { m_out.push_back(b); }

    // Copies the value in host byte order, which matches the little-endian format on a
    // little-endian machine. T decides the width on the wire, so callers cast to the exact type
    // first.
    template <typename T> void Raw(T v)
    {
        const size_t at = m_out.size();
        m_out.resize(at + sizeof(T));
        std::memcpy(m_out.data() + at, &v, sizeof(T));
    }

    void I32(int32_t v) { Raw(v); }

    // The prefix counts bytes, not characters, in groups of seven bits, lowest first, with the
    // high bit set while more follow. A length of 300 becomes AC 02, and an empty string is a
    // single zero byte.
    void String(std::string_view s)
    {
        auto length = static_cast<uint32_t>(s.size());
        while (length >= 0x80)
        {
            U8(static_cast<uint8_t>(length | 0x80));
            length >>= 7;
        }
        U8(static_cast<uint8_t>(length));
        m_out.insert(m_out.end(), s.begin(), s.end());
    }

    // Writes the library record the first time a record needs the library.
    void EnsureLibrary(int32_t library)
    {
        if (library == SYSTEM_LIBRARY || m_libraryIds[library] != 0) return;
        m_libraryIds[library] = NextId();
        // A library id breaks a run of repeated mentions. If object 1 is followed by library 2, a
        // reference back to object 1 uses up id 3, although the reference itself still says 1.
        m_previousMention = UINT32_MAX;
        U8(static_cast<uint8_t>(RecordType::BinaryLibrary));
        I32(m_libraryIds[library]);
        String(m_graph.libraries[library]);
    }

    void EnsureLibraries(const TypeInfo& t)
    {
        if (t.binaryType == BinaryType::Class) EnsureLibrary(t.library);
    }

    void AdditionalInfo(const TypeInfo& t)
    {
        switch (t.binaryType)
        {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            U8(static_cast<uint8_t>(t.primitive));
            break;
        case BinaryType::SystemClass:
            String(t.className);
            break;
        case BinaryType::Class:
            String(t.className);
            // Reads the id without creating it, so EnsureLibraries must have run for this type
            // before the enclosing record was begun.
            I32(m_libraryIds[t.library]);
            break;
        default:
            break;
        }
    }

    void Primitive(const Value& v, PrimitiveType p)
    {
        switch (p)
        {
        case PrimitiveType::Boolean:
            U8(v.i != 0 ? 1 : 0);
            break;
        case PrimitiveType::Byte:
            Raw(static_cast<uint8_t>(v.i));
            break;
        case PrimitiveType::SByte:
            Raw(static_cast<int8_t>(v.i));
            break;
        case PrimitiveType::Int16:
            Raw(static_cast<int16_t>(v.i));
            break;
        case PrimitiveType::UInt16:
            Raw(static_cast<uint16_t>(v.i));
            break;
        case PrimitiveType::Int32:
            Raw(static_cast<int32_t>(v.i));
            break;
        case PrimitiveType::UInt32:
            Raw(static_cast<uint32_t>(v.i));
            break;
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            Raw(static_cast<int64_t>(v.i));
            break;
        case PrimitiveType::UInt64:
            Raw(v.u);
            break;
        case PrimitiveType::Single:
            // The value's kind tells which member holds the number, and it is converted when the
            // stored precision differs from the declared one.
            Raw(v.kind == ValueKind::Double ? static_cast<float>(v.d) : v.f);
            break;
        case PrimitiveType::Double:
            Raw(v.kind == ValueKind::Single ? static_cast<double>(v.f) : v.d);
            break;
        case PrimitiveType::Decimal:
            // Decimals travel as length-prefixed text; a value that carries no text is written as
            // "0".
            String(v.kind == ValueKind::Text ? m_graph.texts[v.index] : std::string_view("0"));
            break;
        case PrimitiveType::Char:
            Utf8(static_cast<uint32_t>(v.i));
            break;
        default:
            assert(false && "not a stored primitive");
            break;
        }
    }

    // Encodes one code point in one to four bytes without a length prefix, as the lead byte tells
    // the size. For example, 0x20AC becomes E2 82 AC.
    void Utf8(uint32_t cp)
    {
        if (cp < 0x80)
        {
            U8(static_cast<uint8_t>(cp));
        }
        else if (cp < 0x800)
        {
            U8(static_cast<uint8_t>(0xC0 | (cp >> 6)));
            U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            U8(static_cast<uint8_t>(0xE0 | (cp >> 12)));
            U8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        }
        else
        {
            U8(static_cast<uint8_t>(0xF0 | (cp >> 18)));
            U8(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            U8(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            U8(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        }
    }

    // A value written as a record: null, a string in place or by reference, a value type in
    // place, or a reference to an object that is queued at its first mention.
    void ValueRecord(const Value& v)
    {
        if (v.kind == ValueKind::Null)
        {
            U8(static_cast<uint8_t>(RecordType::ObjectNull));
            return;
        }
        if (v.kind != ValueKind::Object)
        {
            // The type byte makes the value self-describing, which is needed where no declared
            // member or element type tells the reader what follows.
            U8(static_cast<uint8_t>(RecordType::MemberPrimitiveTyped));
            U8(static_cast<uint8_t>(v.primitive));
            Primitive(v, v.primitive);
            return;
        }
        const Object& target = m_graph.objects[v.index];
        if (target.inlineValue)
        {
            // Inline values take a negative id but still advance the shared counter: if the next
            // id is 5, this one is -5 and the following object gets 6.
            WriteClass(v.index, -NextId());
            return;
        }
        const bool isNew = Mention(v.index);
        // Must be read after Mention, which assigns the id on the first encounter.
        const int32_t id = m_objectIds[v.index];
        if (target.kind == ObjectKind::String && isNew)
        {
            U8(static_cast<uint8_t>(RecordType::BinaryObjectString));
            I32(id);
            String(target.text);
            return;
        }
        // The reference may go out before its target, which follows when the queue reaches it.
        // Since ordinary objects are not written recursively, a long chain of them does not deepen
        // the call stack; only nested inline values do.
        if (isNew) m_queue.push_back(v.index);
        U8(static_cast<uint8_t>(RecordType::MemberReference));
        I32(id);
    }

    // Picks the shortest form: one byte for a single null, two bytes for 2 to 255, five bytes from
    // 256 up. The count must not be zero, which both callers check.
    void NullRun(uint32_t count)
    {
        if (count == 1)
        {
            U8(static_cast<uint8_t>(RecordType::ObjectNull));
        }
        else if (count < 256)
        {
            U8(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
            U8(static_cast<uint8_t>(count));
        }
        else
        {
            U8(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
            I32(static_cast<int32_t>(count));
        }
    }

    void WriteObject(uint32_t index)
    {
        const Object& o = m_graph.objects[index];
        const int32_t id = m_objectIds[index];
        switch (o.kind)
        {
        case ObjectKind::Class:
            WriteClass(index, id);
            break;
        // Reached only when the root itself is a string, because ValueRecord writes other strings
        // in place and never queues them.
        case ObjectKind::String:
            U8(static_cast<uint8_t>(RecordType::BinaryObjectString));
            I32(id);
            String(o.text);
            break;
        case ObjectKind::PrimitiveArray:
        case ObjectKind::StringArray:
        case ObjectKind::ObjectArray:
            WriteArray(o, id);
            break;
        }
    }

    void WriteClass(uint32_t index, int32_t id)
    {
        const Object& o = m_graph.objects[index];
        const ClassInfo& info = m_graph.classes[o.classIndex];
        int32_t& metadataId = m_classMetadataIds[o.classIndex];
        // A later object of the same class repeats no names or types; it points to the object that
        // carried them.
        if (metadataId != 0)
        {
            U8(static_cast<uint8_t>(RecordType::ClassWithId));
            I32(id);
            I32(metadataId);
        }
        else
        {
            // Set before the members are written, so an inline value of the same class nested
            // further down already finds the metadata. The id may be negative if an inline value
            // was the first of its class.
            metadataId = id;
            // Libraries of the class and its members go out before the record type byte, as a
            // library record cannot sit inside the class header.
            EnsureLibrary(info.library);
            for (const TypeInfo& t : info.memberTypes)
                EnsureLibraries(t);
            const bool system = info.library == SYSTEM_LIBRARY;
            if (info.hasMemberTypes)
                U8(static_cast<uint8_t>(system ? RecordType::SystemClassWithMembersAndTypes
                                               : RecordType::ClassWithMembersAndTypes));
            else
                U8(static_cast<uint8_t>(system ? RecordType::SystemClassWithMembers
                                               : RecordType::ClassWithMembers));
            I32(id);
            String(info.name);
            I32(static_cast<int32_t>(info.memberNames.size()));
            for (std::string_view name : info.memberNames)
                String(name);
            if (info.hasMemberTypes)
            {
                // All type bytes come first and then all the extra details, in the same member
                // order; the two lists are not interleaved.
                for (const TypeInfo& t : info.memberTypes)
                    U8(static_cast<uint8_t>(t.binaryType));
                for (const TypeInfo& t : info.memberTypes)
                    AdditionalInfo(t);
            }
            if (!system) I32(m_libraryIds[info.library]);
        }
        const Value* values = m_graph.ValuesOf(o);
        for (uint32_t k = 0; k < o.valueCount; ++k)
        {
            // Members declared primitive are bare bytes, as the metadata gives their type.
            // Everything else needs a record of its own, including one for each null.
            if (info.hasMemberTypes && info.memberTypes[k].binaryType == BinaryType::Primitive)
                Primitive(values[k], info.memberTypes[k].primitive);
            else
                ValueRecord(values[k]);
        }
    }

    void WriteArray(const Object& o, int32_t id)
    {
        const Value* values = m_graph.ValuesOf(o);
        const auto length = static_cast<int32_t>(o.valueCount);
        const TypeInfo& element = o.elementType;
        if (o.kind == ObjectKind::PrimitiveArray)
        {
            U8(static_cast<uint8_t>(RecordType::ArraySinglePrimitive));
            I32(id);
            I32(length);
            U8(static_cast<uint8_t>(element.primitive));
            if (element.primitive == PrimitiveType::Int32)
            {
                const size_t at = m_out.size();
                // Grows the output once for the whole array instead of once per element. The
                // pointer taken below stays valid because nothing else appends during the loop.
                m_out.resize(at + 4 * static_cast<size_t>(length));
                uint8_t* dst = m_out.data() + at;
                for (int32_t k = 0; k < length; ++k)
                {
                    const auto x = static_cast<int32_t>(values[k].i);
                    std::memcpy(dst + 4 * k, &x, 4);
                }
            }
            else
            {
                for (int32_t k = 0; k < length; ++k)
                    Primitive(values[k], element.primitive);
            }
            return;
        }
        if (o.kind == ObjectKind::StringArray)
        {
            U8(static_cast<uint8_t>(RecordType::ArraySingleString));
            I32(id);
            I32(length);
        }
        else if (element.binaryType == BinaryType::Class || element.binaryType == BinaryType::SystemClass)
        {
            // An array with a named element type needs the general array record, and the library
            // must be out before that record starts.
            EnsureLibraries(element);
            U8(static_cast<uint8_t>(RecordType::BinaryArray));
            I32(id);
            U8(0); // single-dimensional
            I32(1);
            I32(length);
            U8(static_cast<uint8_t>(element.binaryType));
            AdditionalInfo(element);
        }
        else
        {
            U8(static_cast<uint8_t>(RecordType::ArraySingleObject));
            I32(id);
            I32(length);
        }
        // Consecutive nulls are held back and written as one run before the next real element. For
        // null, null, null, x, null the output is a run of 3, the record for x, and a single null.
        uint32_t nulls = 0;
        for (int32_t k = 0; k < length; ++k)
        {
            if (values[k].kind == ValueKind::Null)
            {
                ++nulls;
                continue;
            }
            if (nulls != 0)
            {
                NullRun(nulls);
                nulls = 0;
            }
            ValueRecord(values[k]);
        }
        // Nulls at the end have no following element to flush them, and without this the array
        // would hold fewer elements than its stated length.
        if (nulls != 0) NullRun(nulls);
    }
};
} // namespace

// Appends to whatever the vector already holds. Objects that cannot be reached from the root are
// left out.
void Write(const Graph& graph, std::vector<uint8_t>& out)
{
    Encoder(graph, out).Run();
}
} // namespace Helpers::Nrbf
