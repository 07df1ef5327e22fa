// The save record against the platform serializer's files: byte equality, round trips, files of
// older and newer releases, and graphs that parse but are no save record.
#include "game/save/SaveDataCodec.h"
#include "game/save/SaveDataJson.h"
#include "helpers/save/NrbfReader.h"
#include "helpers/save/NrbfWriter.h"
#include "tests/game/save/SaveTestRecords.h"
#include "tests/helpers/save/NrbfBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

using namespace Game;
using namespace Helpers::Nrbf;

namespace
{
// Decodes a named fixture and hands back the record. EXPECT is used because ASSERT cannot return a
// value from this function; after a failed decode the caller goes on with whatever `d` holds, and
// the failure carries the fixture name and the decoder's error.
SaveData DecodeFixture(const std::string& name, SaveCodec::DecodeNotes* notes = nullptr)
{
    const std::vector<uint8_t> bytes = SaveTest::Fixture(name);
    SaveData d;
    std::string error;
    EXPECT_TRUE(SaveCodec::Decode(bytes, d, error, notes)) << name << ": " << error;
    return d;
}

// Index of the first object of `kind` whose class (or text) is `name`.
uint32_t FindObject(const Graph& g, const std::function<bool(const Object&)>& match)
{
    // Scans in index order, so the lowest matching index wins when several objects match.
    for (uint32_t k = 0; k < g.objects.size(); ++k)
    {
        if (match(g.objects[k])) return k;
    }
    // Marks the test failed without stopping it; the caller carries on with object 0.
    ADD_FAILURE() << "no such object";
    return 0;
}

// Gives the slot's position in `g.values`, so callers can overwrite the value through their
// non-const graph. The object must have the member. Nested calls walk the graph: a slot's `.index`
// names the object it refers to, whose members are looked up in turn.
uint32_t MemberIndex(const Graph& g, uint32_t object, std::string_view member)
{
    const Value* v = g.FindMember(g.At(object), member);
    EXPECT_NE(v, nullptr) << member;
    return static_cast<uint32_t>(v - g.values.data());
}
} // namespace

TEST(SaveDataCodec, ShouldWriteTheSameBytesAsThePlatformSerializer)
{
    std::vector<uint8_t> ours;
    SaveCodec::Encode(SaveTest::ExactRecord(), ours);
    const std::vector<uint8_t> theirs = SaveTest::Fixture("exact.dat");
    // Lengths are compared first, so a record of another size is reported as two numbers. The
    // content check below uses == inside EXPECT_TRUE, which prints no bytes.
    ASSERT_EQ(ours.size(), theirs.size());
    EXPECT_TRUE(ours == theirs);
}

TEST(SaveDataCodec, ShouldReadThePlatformsFileToTheSameValues)
{
    EXPECT_EQ(SaveTest::JsonOf(DecodeFixture("exact.dat")), SaveTest::JsonOf(SaveTest::ExactRecord()));
}

TEST(SaveDataCodec, ShouldKeepEveryFieldThroughWriteAndRead)
{
    SaveData full = SaveTest::ExactRecord();
    // This is -9223372036854775805. Doubles of that magnitude are 1024 apart, so a path through
    // double would round away the 3.
    full.m_timeLastSave = std::numeric_limits<int64_t>::min() + 3; // int64 exact, sign bit included
    full.m_totalPlayTime = -0.0f;
    // Negative infinity and the smallest positive subnormal float: a trip through decimal text or
    // a flush to zero would alter them.
    full.m_buffs[1] = BuffData{-std::numeric_limits<float>::infinity(), 1e-45f};
    // An empty list and, below, a null one are distinct states. They land at indices 2 and 3,
    // which the checks further down rely on, so ExactRecord must keep exactly two constructions.
    full.m_constructions.push_back(ConstructionSaveData{"", SaveList<int32_t>::Empty(), -1});
    full.m_constructions.push_back(ConstructionSaveData{"null-progress", {}, 2});
    // A length above 127 needs a second byte in the format's 7-bit length prefix: 300 = 2 * 128 +
    // 44, written as AC 02.
    full.m_skinPopupsSeen.push_back(std::string(300, 'z'));
    full.m_pets.push_back(
        PetSaveData{"odd", static_cast<PetSaveState>(9)}); // kept as stored; the load checks it
    full.m_unlockSkinIndices = SaveList<int32_t>::Empty();

    std::vector<uint8_t> bytes;
    SaveCodec::Encode(full, bytes);
    SaveData back;
    std::string error;
    ASSERT_TRUE(SaveCodec::Decode(bytes, back, error)) << error;
    EXPECT_EQ(SaveTest::JsonOf(back), SaveTest::JsonOf(full));
    // -0.0f == 0.0f holds, so a numeric comparison could not notice a lost sign.
    EXPECT_TRUE(std::signbit(back.m_totalPlayTime));
    EXPECT_TRUE(back.m_constructions[3].progressCounts.IsNull());
    EXPECT_FALSE(back.m_constructions[2].progressCounts.IsNull());
    EXPECT_FALSE(back.m_unlockSkinIndices.IsNull());
    EXPECT_TRUE(back.m_equippedSkins.size() == 2);
}

TEST(SaveDataCodec, ShouldReadListsAsARunningGameLeavesThem)
{
    // Spare capacity with nulls after the size, shared empty arrays, a shared string, null runs
    // of over 255 entries, and null entries within the size (dropped and counted).
    SaveCodec::DecodeNotes notes;
    const SaveData d = DecodeFixture("grown.dat", &notes);
    EXPECT_EQ(d.m_lootTypeCounts, (std::vector<int32_t>{3, 4, 10, 0}));
    EXPECT_TRUE(d.m_lootTypeStack.empty());
    EXPECT_FALSE(d.m_lootTypeStack.IsNull());
    ASSERT_EQ(d.m_constructions.size(), 5u);
    EXPECT_EQ(d.m_constructions[3].id, "shared-id");
    EXPECT_EQ(d.m_constructions[4].progressCounts, (std::vector<int32_t>{0, 7, 14, 21}));
    EXPECT_TRUE(d.m_constructions[0].progressCounts.empty());
    ASSERT_EQ(d.m_lootMiners.size(), 1u);
    EXPECT_EQ(d.m_lootMiners[0].id, "shared-id");
    EXPECT_EQ(d.m_lootMiners[0].farmCount, 99);
    ASSERT_EQ(d.m_buffs.size(), 4u);
    // A null buff stays in the list as an empty optional, so the entries after it keep their
    // positions. Null entries that are dropped shift the later ones down.
    EXPECT_FALSE(d.m_buffs[0].has_value());
    ASSERT_TRUE(d.m_buffs[3].has_value());
    EXPECT_FLOAT_EQ(d.m_buffs[3]->timeLeft, 0.5f);
    EXPECT_EQ(d.m_statLevels, (std::vector<int32_t>{0, 0, 1, 0, 0}));
    ASSERT_EQ(d.m_pets.size(), 2u);
    EXPECT_EQ(d.m_pets[1].id, "dog");
    EXPECT_EQ(d.m_pets[1].state, PetSaveState::Equipped);
    // Repeated strings are kept; the decoder does not treat the list as a set.
    EXPECT_EQ(d.m_skinPopupsSeen, (std::vector<std::string>{"Pirate", "Pirate"}));
    EXPECT_EQ(notes.droppedNullEntries, 301 + 1);
}

TEST(SaveDataCodec, ShouldLeaveMembersAnOlderReleaseLackedAtTheirDefaults)
{
    const SaveData d = DecodeFixture("old_v1.dat");
    EXPECT_EQ(d.m_levelIndex, 1);
    EXPECT_EQ(d.m_lootTypeCounts, (std::vector<int32_t>{5, 6}));
    // Stored numbers come through as they are: -4 is not clamped, and the three entries are not
    // padded to the five seen in other fixtures.
    EXPECT_EQ(d.m_statLevels, (std::vector<int32_t>{99, -4, 2}));
    // An absent list member stays null rather than becoming empty, which lets later code tell "not
    // in the file" from "saved with no entries".
    EXPECT_TRUE(d.m_buffs.IsNull());
    EXPECT_TRUE(d.m_pets.IsNull());
    EXPECT_TRUE(d.m_equippedSkins.IsNull());
    EXPECT_TRUE(d.m_skinPopupsSeen.IsNull());
    EXPECT_EQ(d.m_playerExp, 0);
}

TEST(SaveDataCodec, ShouldSkipMembersANewerReleaseAdded)
{
    const SaveData d = DecodeFixture("future.dat");
    EXPECT_EQ(d.m_levelIndex, 9);
    EXPECT_EQ(d.m_levelCount, 20);
    EXPECT_EQ(d.m_lootTypeCounts, (std::vector<int32_t>{1, 2, 3, 4}));
    // Bit 62 lies above the lower number, so both parts must arrive: the full value is
    // 5250686018427387904. Masking the high bit or narrowing the type would fail here.
    EXPECT_EQ(d.m_timeLastSave, 0x4000000000000000LL | 639000000000000000LL);
    EXPECT_FLOAT_EQ(d.m_totalPlayTime, 77.0f);
    EXPECT_EQ(d.m_statLevels, (std::vector<int32_t>{1, 1, 1, 1, 1}));
    EXPECT_TRUE(d.m_pets.IsNull()); // m_futurePets is another member
}

TEST(SaveDataCodec, ShouldReadAFreshRecordAsAllNullLists)
{
    const SaveData d = DecodeFixture("new_record.dat");
    EXPECT_TRUE(d.m_lootTypeCounts.IsNull());
    EXPECT_TRUE(d.m_buffs.IsNull());
    EXPECT_TRUE(d.m_settings.sfxOn);
    std::vector<uint8_t> ours;
    // Ties the defaults of SaveData to the platform's fresh record: changing a member's initial
    // value changes these bytes.
    SaveCodec::Encode(SaveData{}, ours);
    EXPECT_EQ(ours, SaveTest::Fixture("new_record.dat"));
}

TEST(SaveDataCodec, ShouldIgnoreBytesAfterTheMessageEnd)
{
    // A tail can only come from outside (we replace the file whole): a longer older file that
    // was overwritten in place, or a copy tool's padding.
    std::vector<uint8_t> bytes = SaveTest::Fixture("exact.dat");
    // The tail begins with a complete second message. Had the decoder read on into it, values from
    // grown.dat would show up in the comparison below.
    const std::vector<uint8_t> older = SaveTest::Fixture("grown.dat");
    bytes.insert(bytes.end(), older.begin(), older.end());
    bytes.insert(bytes.end(), 4096, 0xCD);
    SaveData d;
    std::string error;
    ASSERT_TRUE(SaveCodec::Decode(bytes, d, error)) << error;
    EXPECT_EQ(SaveTest::JsonOf(d), SaveTest::JsonOf(SaveTest::ExactRecord()));
}

TEST(SaveDataCodec, ShouldRejectGraphsThatAreNoSaveRecord)
{
    const std::vector<uint8_t> bytes = SaveTest::Fixture("exact.dat");
    struct Case
    {
        const char* name;
        // Edits a freshly parsed graph in place; `reason` is a fragment that the decoder's error
        // must contain, not the whole message.
        std::function<void(Graph&)> damage;
        const char* reason;
    };
    auto findClass = [](const Graph& g, std::string_view prefix)
    {
        // Matches by prefix, so a longer class name with the same start would match too, and
        // object order decides between them.
        return FindObject(
            g, [&](const Object& o)
            { return o.kind == ObjectKind::Class && g.ClassOf(o).name.substr(0, prefix.size()) == prefix; });
    };
    const std::vector<Case> cases = {
        {"the root is a string",
         [](Graph& g)
         { g.root = FindObject(g, [](const Object& o) { return o.kind == ObjectKind::String; }); },
         "expected class"},
        {"settings refer to a string",
         [&](Graph& g)
         {
             // Swaps just the target of the reference; the slot itself remains a reference, so the
             // refusal has to come from the type of the object it points to.
             g.values[MemberIndex(g, g.root, "m_settings")].index =
                 FindObject(g, [](const Object& o) { return o.kind == ObjectKind::String; });
         },
         "expected class 'Assets.Scripts.Game.Settings'"},
        {"a list of int refers to a list of records",
         [&](Graph& g)
         {
             g.values[MemberIndex(g, g.root, "m_lootTypeCounts")] =
                 g.values[MemberIndex(g, g.root, "m_constructions")];
         },
         "expected a list of System.Int32"},
        {"a list's items are the list itself (a cycle)",
         [&](Graph& g)
         {
             const uint32_t list = g.values[MemberIndex(g, g.root, "m_lootTypeStack")].index;
             // The list object is no array, so the reference must be refused by type instead of
             // being followed round the loop.
             g.values[MemberIndex(g, list, "_items")].index = list;
         },
         "as its items"},
        {"a record list's items hold the root (a cycle)",
         [&](Graph& g)
         {
             const uint32_t list = g.values[MemberIndex(g, g.root, "m_buildings")].index;
             const uint32_t items = g.values[MemberIndex(g, list, "_items")].index;
             // `firstValue` is the slot of the array's first element, so this needs at least one
             // building in the fixture.
             g.values[g.At(items).firstValue].index = g.root;
         },
         "an entry of 'm_buildings'"},
        {"a record list's items are ints",
         [&](Graph& g)
         {
             const uint32_t pets = g.values[MemberIndex(g, g.root, "m_pets")].index;
             const uint32_t ints =
                 g.values[MemberIndex(g, g.values[MemberIndex(g, g.root, "m_statLevels")].index, "_items")]
                     .index;
             g.values[MemberIndex(g, pets, "_items")].index = ints;
         },
         "as its items"},
        {"size beyond the items",
         [&](Graph& g) {
             g.values[MemberIndex(g, g.values[MemberIndex(g, g.root, "m_equippedSkins")].index, "_size")].i =
                 3;
         },
         "has size 3 but room for 2"},
        {"negative size",
         [&](Graph& g) {
             g.values[MemberIndex(g, g.values[MemberIndex(g, g.root, "m_equippedSkins")].index, "_size")].i =
                 -1;
         },
         "has size -1"},
        {"an id refers to a list",
         [&](Graph& g)
         {
             const uint32_t site = findClass(g, "Assets.Scripts.Game.ConstructionSaveData");
             g.values[MemberIndex(g, site, "id")] = g.values[MemberIndex(g, site, "progressCounts")];
         },
         "expected a string"},
        {"an int member holds a Single",
         [&](Graph& g) { g.values[MemberIndex(g, g.root, "m_levelIndex")] = Value::Float(1.0f); },
         "not an integer"},
        {"an int member holds an Int64 beyond 32 bits",
         [&](Graph& g) { g.values[MemberIndex(g, g.root, "m_playerLevel")] = Value::Int64(1LL << 40); },
         "does not fit"},
        {"a flag holds an Int32",
         [&](Graph& g) { g.values[MemberIndex(g, g.root, "m_hasSeenReviewPrompt")] = Value::Int32(1); },
         "not a Boolean"},
        {"a pet state of another enum",
         [&](Graph& g)
         {
             const uint32_t pet = findClass(g, "Assets.Scripts.Game.PetSaveData");
             // The settings object is a valid class instance in the same graph, so the class name
             // is what gives it away.
             g.values[MemberIndex(g, pet, "state")] = g.values[MemberIndex(g, g.root, "m_settings")];
         },
         "expected class 'Assets.Scripts.Game.PetSaveState'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case parses the bytes anew, so the damage of one case does not leak into the next.
        Graph g;
        std::string error;
        ASSERT_TRUE(Read(bytes, g, error)) << error;
        c.damage(g);
        SaveData d;
        // FromGraph takes the damaged graph directly, which leaves the writer out of the test.
        EXPECT_FALSE(SaveCodec::FromGraph(g, d, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SaveDataCodec, ShouldNotMultiplyASharedListWithoutBound)
{
    // 60,000 constructions that all share one list of 60,000 ints would decode to 3.6 billion
    // ints; the decoder stops instead.
    Graph g;
    // Starts from the smallest graph of the right shape, one construction with a one-int list, and
    // then stretches its two arrays.
    SaveData seed;
    seed.m_constructions = {ConstructionSaveData{"a", {1}, 0}};
    SaveCodec::ToGraph(seed, g);
    std::vector<uint8_t> bytes;
    const uint32_t list = g.values[MemberIndex(g, g.root, "m_constructions")].index;
    const uint32_t items = g.values[MemberIndex(g, list, "_items")].index;
    const uint32_t site = g.values[g.At(items).firstValue].index;
    const uint32_t counts = g.values[MemberIndex(g, site, "progressCounts")].index;
    const uint32_t countItems = g.values[MemberIndex(g, counts, "_items")].index;
    constexpr uint32_t N = 60000;
    auto grow = [&](uint32_t array, Value fill)
    {
        // Points the array at a new run appended to `g.values`; the old slot stays behind unused.
        // The start must be taken before the insert. The reference `a` stays valid because
        // `g.objects` does not grow.
        Object& a = g.objects[array];
        a.firstValue = static_cast<uint32_t>(g.values.size());
        a.valueCount = N;
        g.values.insert(g.values.end(), N, fill);
    };
    grow(countItems, Value::Int32(5));
    // All N slots refer to the same construction, so the file stores about 120,000 entries while a
    // full decode would expand them to N * N.
    grow(items, Value::Ref(site));
    // The sizes must follow the arrays; left at 1, both lists would decode to a single entry.
    g.values[MemberIndex(g, counts, "_size")].i = N;
    g.values[MemberIndex(g, list, "_size")].i = N;
    Write(g, bytes);
    SaveData d;
    std::string error;
    EXPECT_FALSE(SaveCodec::Decode(bytes, d, error));
    EXPECT_NE(error.find("more than the file can hold"), std::string::npos) << error;
}

// .NET's serializer reads our file to the same values. Needs Mono (mcs, mono) to build and run the
// fixture generator; skipped where it is not installed (CI reads the committed fixtures instead).
TEST(SaveDataCodec, ShouldBeReadByThePlatformSerializerToTheSameValues)
{
    if (std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Mono is not installed";
    // The process id keeps test runs at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tollbrook-savegen-" + std::to_string(::getpid()));
    const std::string source = std::string(TOLLBROOK_SOURCE_DIR) + "/tools/savegen/build.sh";
    ASSERT_EQ(std::system(("bash '" + source + "' '" + dir.string() + "' >/dev/null").c_str()), 0);

    SaveData grown = SaveTest::ExactRecord();
    grown.m_constructions.push_back(
        ConstructionSaveData{"bridge-01", SaveList<int32_t>::Empty(), 3}); // a repeated id
    grown.m_lootTypeStack = SaveList<int32_t>::Empty();
    grown.m_lootTypesVisible = SaveList<int32_t>::Empty(); // shares the empty array with the stack
    grown.m_pets.SetNull();
    for (const SaveData& record : {SaveTest::ExactRecord(), grown, SaveData{}})
    {
        std::vector<uint8_t> bytes;
        SaveCodec::Encode(record, bytes);
        const std::string file = (dir / "ours.dat").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before mono opens it.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const std::string json = (dir / "ours.json").string();
        ASSERT_EQ(
            std::system(("mono '" + (dir / "SaveGen.exe").string() + "' dump '" + file + "' > '" + json + "'")
                            .c_str()),
            0);
        std::ifstream in(json);
        // ordered_json compares members in sequence, so ToJson must emit its keys in the same
        // order as the dump.
        const nlohmann::ordered_json theirs = nlohmann::ordered_json::parse(in);
        EXPECT_EQ(theirs, SaveJson::ToJson(record));
    }
    std::filesystem::remove_all(dir);
}

TEST(SaveDataCodec, ShouldMatchClassesByNameWhateverTheLibraryAndListNameForm)
{
    // Another record library name and short list argument names (as other writers produce) read
    // to the same record.
    const std::vector<uint8_t> bytes = SaveTest::Fixture("exact.dat");
    Graph g;
    std::string error;
    ASSERT_TRUE(Read(bytes, g, error)) << error;
    g.libraries[0] = "Renamed.Assembly, Version=3.1.0.0, Culture=neutral, PublicKeyToken=0123456789abcdef";
    std::vector<std::string> shortNames;
    // Reserving up front keeps push_back from moving earlier strings, so a class name that views
    // one stays valid until Write has run.
    shortNames.reserve(g.classes.size());
    for (ClassInfo& c : g.classes)
    {
        const std::string_view element = ListElementTypeName(c.name);
        // An empty element name means the class is not a list, so it keeps its name.
        if (element.empty()) continue;
        shortNames.push_back("System.Collections.Generic.List`1[" + std::string(element) + "]");
        c.name = shortNames.back();
    }
    // Proves the loop really renamed the list classes; otherwise the test could pass on nearly
    // unchanged input.
    ASSERT_GE(shortNames.size(), 7u);
    std::vector<uint8_t> renamed;
    Write(g, renamed);
    SaveData d;
    ASSERT_TRUE(SaveCodec::Decode(renamed, d, error)) << error;
    EXPECT_EQ(SaveTest::JsonOf(d), SaveTest::JsonOf(SaveTest::ExactRecord()));
}
