// The message reader and writer against the platform serializer's own files and hand-made
// messages: arrangements the format allows, and damaged input that must fail cleanly.
#include "helpers/save/NrbfReader.h"
#include "helpers/save/NrbfWriter.h"
#include "tests/helpers/save/NrbfBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Helpers::Nrbf;
using SaveTest::Bytes;

namespace
{
constexpr const char* LIB = "Some.Library, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";

// Class "Box" (library 2) with members: number Int32, inner Class "Inner".
Bytes& BoxClassHeader(Bytes& m, int32_t id)
{
    // The order matters: the member names come first, then one type byte per member (0 and 4),
    // then the details those types need (8 for the number, the class name and library for inner),
    // and last the library of "Box" itself. The values are left to the caller, who must append an
    // Int32 and then a record for inner.
    return m.U8(5)
        .I32(id)
        .Str("Box")
        .I32(2)
        .Str("number")
        .Str("inner")
        .U8(0)
        .U8(4)
        .U8(8)
        .Str("Inner")
        .I32(2)
        .I32(2);
}
// Class "Inner" (library 2) with member value Int32.
Bytes& InnerClassRecord(Bytes& m, int32_t id, int32_t value)
{
    // Unlike BoxClassHeader this writes a complete record: the last I32 is the value of the single
    // member, straight after the library id.
    return m.U8(5).I32(id).Str("Inner").I32(1).Str("value").U8(0).U8(8).I32(2).I32(value);
}

// The smallest valid message with a nested object: number is 7 and inner refers to id 3, which is
// defined only after the reference, so the reader has to resolve it later.
std::vector<uint8_t> SimpleBox()
{
    Bytes m;
    m.Header().Library(2, LIB);
    BoxClassHeader(m, 1).I32(7).Ref(3);
    InnerClassRecord(m, 3, 42);
    m.End();
    return m.b;
}

// Follows inner through its index into the graph's objects. A referenced object and one written in
// place are reached the same way, so one helper serves all the arrangements below.
int64_t InnerValue(const Graph& g)
{
    const Value* inner = g.FindMember(g.At(g.root), "inner");
    EXPECT_NE(inner, nullptr);
    EXPECT_EQ(inner->kind, ValueKind::Object);
    const Value* value = g.FindMember(g.At(inner->index), "value");
    EXPECT_NE(value, nullptr);
    return value->i;
}
} // namespace

TEST(NrbfReader, ShouldReadEveryFixtureAndWriteItBackByteForByte)
{
    // The fixtures come from the platform's serializer; writing the graph we read must give its
    // arrangement exactly: ids (with the gaps shared objects leave), ClassWithId, in-place strings
    // and enums, null runs, the shared empty array.
    for (const char* name : {"exact.dat", "grown.dat", "old_v1.dat", "future.dat", "new_record.dat"})
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = SaveTest::Fixture(name);
        // Fixture gives an empty vector for a missing file; without this check that would show up
        // as a puzzling read error.
        ASSERT_FALSE(bytes.empty());
        Graph g;
        std::string error;
        ASSERT_TRUE(Read(bytes, g, error)) << error;
        std::vector<uint8_t> written;
        Write(g, written);
        EXPECT_EQ(written, bytes);
    }
}

TEST(NrbfReader, ShouldAcceptArrangementsThePlatformDoesNotWrite)
{
    // Number and inner are the values expected in the root and in the object its inner member
    // leads to.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int64_t number;
        int64_t inner;
    };
    std::vector<Case> cases;

    // The header names 9 as the root, so the root must be found by its id and not by being the
    // first object.
    cases.push_back({"the referenced object before the root",
                     []
                     {
                         Bytes m;
                         m.Header(9).Library(2, LIB);
                         InnerClassRecord(m, 4, 5);
                         BoxClassHeader(m, 9).I32(1).Ref(4);
                         m.End();
                         return m.b;
                     }(),
                     1, 5});
    // The second "Inner" repeats its names and types under id 4. Its value 8 must not disturb the
    // 6 of the object that is referenced.
    cases.push_back({"full metadata twice instead of ClassWithId",
                     []
                     {
                         Bytes m;
                         m.Header().Library(2, LIB);
                         BoxClassHeader(m, 1).I32(2).Ref(3);
                         InnerClassRecord(m, 3, 6);
                         InnerClassRecord(m, 4, 8); // unreferenced second instance
                         m.End();
                         return m.b;
                     }(),
                     2, 6});
    // No reference here: the class record itself stands where the value of inner belongs. The
    // library record before it must be taken in without counting as that value, since the class
    // needs library 7. The negative id -5 is valid as well; only 0 is refused, in the damaged
    // cases.
    cases.push_back({"the object written in place with its library record inside the members",
                     []
                     {
                         Bytes m;
                         m.Header().Library(2, LIB);
                         BoxClassHeader(m, 1).I32(3).Library(7, "Other, Version=1.0.0.0");
                         m.U8(5).I32(-5).Str("Inner").I32(1).Str("value").U8(0).U8(8).I32(7).I32(11);
                         m.End();
                         return m.b;
                     }(),
                     3, 11});
    // Record type 3 has names but no types, so the reader cannot expect a bare Int32: the first 8
    // is the record type, the second the primitive type, and then comes the value. The I32(2)
    // after the names is the library id.
    cases.push_back({"members without types (every member a record)",
                     []
                     {
                         Bytes m;
                         m.Header().Library(2, LIB);
                         m.U8(3).I32(1).Str("Box").I32(2).Str("number").Str("inner").I32(2);
                         m.U8(8).U8(8).I32(4).Ref(3); // MemberPrimitiveTyped Int32 4
                         m.U8(3).I32(3).Str("Inner").I32(1).Str("value").I32(2).U8(8).U8(8).I32(12);
                         m.End();
                         return m.b;
                     }(),
                     4, 12});
    // SimpleBox already ends its message, so the 100 bytes after it must be ignored whatever they
    // hold.
    cases.push_back({"bytes after the message end",
                     []
                     {
                         std::vector<uint8_t> b = SimpleBox();
                         for (int k = 0; k < 100; ++k)
                             b.push_back(static_cast<uint8_t>(k * 37));
                         return b;
                     }(),
                     7, 42});
    // Library 40 is registered but never looked up, which must not count as an error.
    cases.push_back({"a library record that no class uses",
                     []
                     {
                         Bytes m;
                         m.Header().Library(2, LIB).Library(40, "Unused");
                         BoxClassHeader(m, 1).I32(9).Ref(3);
                         InnerClassRecord(m, 3, 1);
                         m.End();
                         return m.b;
                     }(),
                     9, 1});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Graph g;
        std::string error;
        ASSERT_TRUE(Read(c.bytes, g, error)) << error;
        const Value* number = g.FindMember(g.At(g.root), "number");
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->i, c.number);
        EXPECT_EQ(InnerValue(g), c.inner);
    }
}

// One root refers to three arrays that between them cover mixed values, several dimensions, null
// runs and strings shared between arrays.
TEST(NrbfReader, ShouldReadArraysOfEveryForm)
{
    Bytes m;
    m.Header().Library(2, LIB);
    // Root: class with three object members.
    m.U8(5).I32(1).Str("Arrays").I32(3).Str("objects").Str("grid").Str("strings").U8(2).U8(2).U8(6).I32(2);
    // The three references come before the arrays they name, so they are resolved only once the
    // rest has been read.
    m.Ref(10).Ref(11).Ref(12);
    // object[] with typed primitives, a string, a null run of 300 and a 3-null run.
    m.U8(16)
        .I32(10)
        .I32(306)
        .U8(8)
        .U8(8)
        .I32(-9)
        .String(13, "x")
        .U8(14)
        .I32(300)
        .U8(13)
        .U8(3)
        .U8(8)
        .U8(11)
        .F32(1.5f);
    // int[2,3] with lower bounds (RectangularOffset).
    m.U8(7).I32(11).U8(5).I32(2).I32(2).I32(3).I32(1).I32(1).U8(0).U8(8);
    // Two rows of three make six values, 0 to 50, stored without gaps. The lower bounds written
    // before them do not add to the count.
    for (int k = 0; k < 6; ++k)
        m.I32(k * 10);
    // string[] with a reference to an earlier string and a null.
    m.U8(17).I32(12).I32(3).Ref(13).Null().String(14, "y");
    m.End();

    Graph g;
    std::string error;
    ASSERT_TRUE(Read(m.b, g, error)) << error;
    const Object& root = g.At(g.root);
    const Object& objects = g.At(g.FindMember(root, "objects")->index);
    // The declared length must equal what the records fill: -9 and "x" make 2, the null runs add
    // 300 and 3, and the final Single makes 306.
    ASSERT_EQ(objects.valueCount, 306u);
    const Value* o = g.ValuesOf(objects);
    EXPECT_EQ(o[0].i, -9);
    EXPECT_EQ(g.At(o[1].index).text, "x");
    // Runs are expanded into separate values, so indexes 2 to 304 hold the 303 nulls and the
    // Single keeps its true place at 305.
    for (int k = 2; k < 305; ++k)
        EXPECT_EQ(o[k].kind, ValueKind::Null) << k;
    EXPECT_EQ(o[305].kind, ValueKind::Single);
    EXPECT_FLOAT_EQ(o[305].f, 1.5f);

    const Object& grid = g.At(g.FindMember(root, "grid")->index);
    EXPECT_EQ(grid.kind, ObjectKind::PrimitiveArray);
    EXPECT_EQ(grid.rank, 2);
    ASSERT_EQ(grid.valueCount, 6u);
    // Values are flat whatever the rank; index 5 is the last column of the second row, 5 * 10 =
    // 50.
    EXPECT_EQ(g.ValuesOf(grid)[5].i, 50);

    const Object& strings = g.At(g.FindMember(root, "strings")->index);
    const Value* s = g.ValuesOf(strings);
    // The same string object 13 that was defined inside the object array: a reference may point to
    // a string first met in another array.
    EXPECT_EQ(g.At(s[0].index).text, "x");
    EXPECT_EQ(s[1].kind, ValueKind::Null);
    EXPECT_EQ(g.At(s[2].index).text, "y");
}

TEST(NrbfReader, ShouldReadSevenBitLengthsOfEverySize)
{
    // Chosen around the points where the length prefix grows: 127 still fits in one byte and 128
    // needs two, 16383 fits in two and 16384 needs three. 0 checks that an empty string is valid.
    for (size_t length : {0u, 1u, 127u, 128u, 16383u, 16384u, 70000u})
    {
        SCOPED_TRACE(length);
        const std::string text(length, 'q');
        Bytes m;
        // The string has id 1, the header's default root, so the root of a graph need not be a
        // class.
        m.Header().String(1, text).End();
        Graph g;
        std::string error;
        ASSERT_TRUE(Read(m.b, g, error)) << error;
        EXPECT_EQ(g.At(g.root).text, text);
        std::vector<uint8_t> written;
        Write(g, written);
        // Also checks that the writer uses as few length bytes as Bytes::Str does.
        EXPECT_EQ(written, m.b);
    }
}

TEST(NrbfReader, ShouldFailEveryTruncationOfARealFile)
{
    const std::vector<uint8_t> bytes = SaveTest::Fixture("grown.dat");
    ASSERT_FALSE(bytes.empty());
    // Stops one byte short of the full file. Since bytes after the message end are accepted, this
    // works only with a fixture that finishes exactly at its end record.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        Graph g;
        std::string error;
        const std::span<const uint8_t> prefix(bytes.data(), length);
        // Fatal, so that a broken reader reports the first bad length and not one failure for
        // nearly every byte of the file.
        ASSERT_FALSE(Read(prefix, g, error)) << "a prefix of " << length << " bytes read";
        ASSERT_FALSE(error.empty());
        // A failed read must leave no half-built objects behind for a caller to use by mistake.
        ASSERT_TRUE(g.objects.empty());
    }
}

TEST(NrbfReader, ShouldFailDamagedMessagesWithAReason)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason; // a fragment of the error
    };
    // Starts from an empty message, not from a header, so that a case can damage the header too;
    // the other cases write their own.
    auto box = [](auto&& tweak)
    {
        Bytes m;
        tweak(m);
        return m.b;
    };
    // Each case names a fragment of the error, so a message refused for some other reason still
    // fails the test. Sizes must be checked before memory is reserved for them: 0x100000 *
    // 0x100000 is 2^40 elements, and FF FF FF FF 0F decodes to 2^32 - 1. The huge object array is
    // refused even though its null run would fill it exactly, while the null run of 4 is refused
    // because its array has 3 places.
    const std::vector<Case> cases = {
        {"empty", {}, "needs 1 bytes"},
        {"wrong header", box([](Bytes& m) { m.U8(12).I32(1).Str("x").End(); }), "not a serialisation header"},
        {"version 2.0", box([](Bytes& m) { m.U8(0).I32(1).I32(-1).I32(2).I32(0).End(); }), "version 2.0"},
        {"string length past the end", box([](Bytes& m) { m.Header().U8(6).I32(1).U8(50).U8('a').End(); }),
         "runs past the end"},
        {"string length of six bytes",
         box([](Bytes& m) { m.Header().U8(6).I32(1).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(1); }),
         "more than 5 bytes"},
        {"string length over 2^31",
         box([](Bytes& m) { m.Header().U8(6).I32(1).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x0F); }),
         "exceeds"},
        {"member count past the end", box([](Bytes& m) { m.Header().U8(5).I32(1).Str("C").I32(0x7FFFFFFF); }),
         "members cannot fit"},
        {"negative member count", box([](Bytes& m) { m.Header().U8(5).I32(1).Str("C").I32(-1); }),
         "negative member count"},
        {"primitive array past the end",
         box([](Bytes& m) { m.Header().U8(15).I32(1).I32(0x7FFFFFFF).U8(8).I32(1).End(); }),
         "runs past the end"},
        {"huge object array",
         box([](Bytes& m) { m.Header().U8(16).I32(1).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).End(); }),
         "cannot fit"},
        {"null run past the array's end",
         box([](Bytes& m) { m.Header().U8(16).I32(1).I32(3).U8(13).U8(4).End(); }), "passes the array's end"},
        {"empty null run", box([](Bytes& m) { m.Header().U8(16).I32(1).I32(3).U8(13).U8(0).End(); }),
         "empty null run"},
        {"array rank 0", box([](Bytes& m) { m.Header().U8(7).I32(1).U8(0).I32(0).End(); }), "rank 0"},
        {"array of 2^40 elements",
         box([](Bytes& m)
             { m.Header().U8(7).I32(1).U8(2).I32(2).I32(0x100000).I32(0x100000).U8(0).U8(8).End(); }),
         "more than 2^31"},
        {"duplicate object id", box([](Bytes& m) { m.Header().U8(17).I32(1).I32(1).String(1, "a").End(); }),
         "defined twice"},
        {"reference to a missing object",
         box([](Bytes& m) { m.Header().U8(17).I32(1).I32(1).Ref(77).End(); }), "missing object 77"},
        {"root missing", box([](Bytes& m) { m.Header(5).String(1, "a").End(); }), "root object 5 missing"},
        {"unknown library", box([](Bytes& m) { m.Header().U8(5).I32(1).Str("C").I32(0).I32(9).End(); }),
         "unknown library id 9"},
        {"library defined twice", box([](Bytes& m) { m.Header().Library(2, "a").Library(2, "b").End(); }),
         "library id 2 defined twice"},
        {"method call record", box([](Bytes& m) { m.Header().U8(21).End(); }), "unsupported record type 21"},
        {"record type 255", box([](Bytes& m) { m.Header().U8(255); }), "unsupported record type 255"},
        {"null at the top level", box([](Bytes& m) { m.Header().Null().End(); }),
         "cannot stand at the top level"},
        {"ClassWithId before its metadata", box([](Bytes& m) { m.Header().U8(1).I32(1).I32(3).End(); }),
         "not seen before"},
        {"Boolean holding 2",
         box(
             [](Bytes& m) {
                 // The member is declared as a Boolean by the bytes 0 and 1. The I32(2) is the
                 // library id, and the last U8(2) is the value, where only 0 or 1 is allowed.
                 m.Header()
                     .Library(2, "L")
                     .U8(5)
                     .I32(1)
                     .Str("C")
                     .I32(1)
                     .Str("b")
                     .U8(0)
                     .U8(1)
                     .I32(2)
                     .U8(2)
                     .End();
             }),
         "Boolean holds 2"},
        {"member of primitive type String",
         box([](Bytes& m)
             { m.Header().Library(2, "L").U8(5).I32(1).Str("C").I32(1).Str("s").U8(0).U8(18).I32(2).End(); }),
         "invalid primitive type 18"},
        {"member type 9",
         box([](Bytes& m) { m.Header().Library(2, "L").U8(5).I32(1).Str("C").I32(1).Str("s").U8(9).End(); }),
         "invalid member type 9"},
        {"null run among members",
         box(
             [](Bytes& m)
             {
                 // Two members and a run of two nulls would match in number, but such runs are
                 // accepted in arrays only; a class needs a record for each of these members.
                 m.Header()
                     .Library(2, "L")
                     .U8(5)
                     .I32(1)
                     .Str("C")
                     .I32(2)
                     .Str("a")
                     .Str("b")
                     .U8(2)
                     .U8(2)
                     .I32(2)
                     .U8(13)
                     .U8(2)
                     .End();
             }),
         "null run among class members"},
        {"object id 0", box([](Bytes& m) { m.Header().String(0, "a").End(); }), "object id 0"},
        {"reference to id 0", box([](Bytes& m) { m.Header().U8(17).I32(1).I32(1).Ref(0).End(); }),
         "reference to object id 0"},
        {"typed primitive in a string array",
         box([](Bytes& m) { m.Header().U8(17).I32(1).I32(1).U8(8).U8(8).I32(1).End(); }), "typed primitive"},
        {"no message end", box([](Bytes& m) { m.Header().String(1, "a"); }), "needs 1 bytes"},
        {"records nested 100 deep",
         box(
             [](Bytes& m)
             {
                 m.Header().Library(2, "L");
                 // The only member of each record is the next record, written in place, so record
                 // k opens inside record k - 1 and none is finished until the null at the end. The
                 // ids run from 1 to 100 to avoid the duplicate id error.
                 for (int k = 0; k < 100; ++k)
                     m.U8(5).I32(k + 1).Str("C").I32(1).Str("c").U8(2).I32(2);
                 // Fills the innermost member and ends the message, so depth is the one thing left
                 // to object to. The reader must stop by its own limit and not by exhausting the
                 // stack.
                 m.Null().End();
             }),
         "nested too deeply"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Graph g;
        std::string error;
        // Not fatal, so one run reports every case that misbehaves.
        EXPECT_FALSE(Read(c.bytes, g, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(g.objects.empty());
    }
}

TEST(NrbfReader, ShouldTellTheElementTypeOfListsInLongAndShortForm)
{
    // In the long form the type stands in double brackets with its library after a comma, and only
    // the part before that first comma is wanted.
    EXPECT_EQ(ListElementTypeName("System.Collections.Generic.List`1[[System.Int32, mscorlib, "
                                  "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]"),
              "System.Int32");
    EXPECT_EQ(
        ListElementTypeName("System.Collections.Generic.List`1[[Assets.Scripts.Game.BuffData, Any.Library]]"),
        "Assets.Scripts.Game.BuffData");
    EXPECT_EQ(ListElementTypeName("System.Collections.Generic.List`1[[System.String]]"), "System.String");
    // The short form has single brackets and no library, and gives the same answer as the long
    // one.
    EXPECT_EQ(ListElementTypeName("System.Collections.Generic.List`1[System.Int32]"), "System.Int32");
    // An empty result means that this is not a list: a dictionary has two type arguments, and
    // neither may be taken for an element type.
    EXPECT_EQ(ListElementTypeName("System.Collections.Generic.Dictionary`2[[System.Int32],[System.Int32]]"),
              "");
    // The brackets are never closed, so the name may be cut off; it gives an empty result and not
    // a partial type.
    EXPECT_EQ(ListElementTypeName("System.Collections.Generic.List`1[[System.Int32"), "");
}
