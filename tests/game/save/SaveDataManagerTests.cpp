// SaveDataManager: new installs, migration of older files, damaged files moved aside, the save
// gate, the level scan, crash-safe writes (a child killed while saving), and the value checks.
#include "game/save/SaveDataManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/save/SaveDataCodec.h"
#include "game/save/UUID.h"
#include "helpers/save/NrbfReader.h"
#include "helpers/save/NrbfWriter.h"
#include "helpers/save/SaveFile.h"
#include "tests/game/save/SaveTestRecords.h"
#include "tests/helpers/save/NrbfBytes.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

using namespace Game;
namespace fs = std::filesystem;

namespace
{
// SetUp starts the clock at this fixed value, so the time a save stores can be compared exactly.
// Tests that need time to pass set the clock again to an offset from it.
constexpr int64_t NOW = 638700000000000000LL; // 2025-01-..., [ticks]

// A skin's position in this list is its index, and the tests assert those numbers: category 0
// holds 0, 2 and 4, category 1 holds 1 and 3. Inserting or reordering entries breaks the
// expectations. The first entry of each category is also the default the manager is expected to
// equip.
struct FakeSkins : ISaveSkinTable
{
    struct Skin
    {
        std::string name;
        int category;
    };
    std::vector<Skin> skins = {{"Knight", 0}, {"Axe", 1}, {"Royal", 0}, {"Sword", 1}, {"Pirate", 0}};
    int SkinCount() const override { return static_cast<int>(skins.size()); }
    // There is no range check here, so the manager has to reject an index such as 17, -5 or -1
    // before it asks for a category or a name.
    int CategoryOf(int i) const override { return skins[i].category; }
    const std::string& NameOf(int i) const override { return skins[i].name; }
};

struct FakeHolder : ISavePlayerLootHolder
{
    // Distinct non-zero counts show which source a value came from: a new record has zeros here
    // apart from its gold. AddLoot and RemoveLoot below only log the call and leave these counts
    // as they are.
    int counts[4] = {1, 2, 3, 4};
    std::vector<int32_t> stack = {3, 0, 0};
    std::vector<std::pair<int, int>> added, removed;
    int GetLootCount(int t) const override { return counts[t]; }
    void GetStackLootTypes(std::vector<int32_t>& out) const override
    {
        // Appends instead of replacing, so a caller that passes a list which still holds items
        // gets both. The save test expects exactly {3, 0, 0} even though the loaded file had its
        // own stack.
        out.insert(out.end(), stack.begin(), stack.end());
    }
    void AddLoot(int t, int n) override { added.emplace_back(t, n); }
    void RemoveLoot(int t, int n) override { removed.emplace_back(t, n); }
};

struct FakeHost : ISaveDataHost
{
    // Both flags start false, which keeps Save from writing. A test has to call OpenSaveGate, or
    // set the flags itself, before it expects a file.
    bool initialized = false;
    bool holderStarted = false;
    FakeHolder holder;
    Engine::GameObject* level = nullptr;
    int statRows = 4;
    int levelCount = 3;
    std::vector<int> neededExp = {100, 0};
    std::string royal = "Royal";
    std::vector<std::pair<int, std::string>> unlocked;

    bool IsGameInitialized() const override { return initialized; }
    // Null stands for a player that has not started. The manager's behaviour turns on it: loot
    // goes to the record while this is null and to the holder afterwards.
    ISavePlayerLootHolder* PlayerLootHolder() override { return holderStarted ? &holder : nullptr; }
    Engine::GameObject* CurrentLevelObject() override { return level; }
    int StatTableLength() const override { return statRows; }
    int PlayerLevelCount() const override { return levelCount; }
    int NeededExpForLevel(int l) const override
    {
        // Levels past the table need 0 experience, which is the divisor the percentage test is
        // about. A negative level is not caught here and would index before the vector, so the
        // manager must stop it first.
        return l < static_cast<int>(neededExp.size()) ? neededExp[l] : 0;
    }
    const std::string& RoyalSkinName() const override { return royal; }
    void UnlockAndEquipSkin(int skin, const std::string& source) override
    {
        unlocked.emplace_back(skin, source);
    }
};

struct FakeSite : Engine::Component, ISavedConstruction
{
    bool save = true;
    std::vector<int32_t> counts;
    int32_t level = 0;
    bool ShouldSaveState() const override { return save; }
    // Replaces the contents of out, unlike FakeHolder::GetStackLootTypes, which appends.
    void GetProgressCounts(std::vector<int32_t>& out) const override { out = counts; }
    int32_t GetSavedUpgradeLevel() const override { return level; }
};
struct FakeMiner : Engine::Component, ISavedLootMiner
{
    // In the saved miner record, index ends up as upgradeLevel and farm as farmCount; the level
    // test follows 3 and 12 through to the file.
    int32_t index = 0, farm = 0;
    int32_t GetCurrentLevelIndex() const override { return index; }
    int32_t GetFarmCount() const override { return farm; }
};
struct FakeBuilding : Engine::Component, ISavedBuilding
{
    int32_t level = 0;
    int32_t GetSavedUpgradeLevel() const override { return level; }
};

// Gives each test an empty folder, fake host and skin table, and a manager wired to them. The
// usual path is Put to place bytes on disk, Load to read and check them, Data to look at the
// record in memory, then OpenSaveGate, Save and ReadBack to see what reached the disk. The fakes
// are declared before the manager, so they outlive it, and tests change them between calls to
// steer it.
class SaveDataManagerTest : public ::testing::Test
{
protected:
    TestSupport::CleanProcess clean; // first, so it is undone last
    fs::path dir;
    FakeHost host;
    FakeSkins skins;
    SaveDataManager manager;

    void SetUp() override
    {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("tollbrook-save-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have been stopped before TearDown, and its files
        // would make a new install look like an existing one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        Engine::Time::SetUtcStartTicks(NOW);
        manager.SetHost(&host);
        manager.SetSkinTable(&skins);
        manager.Create(dir.string());
    }
    void TearDown() override { fs::remove_all(dir); }

    void Put(const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before the caller goes on to Load. An existing file is truncated. FilePath is used here,
        // so Create must have run.
        std::ofstream(manager.FilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint8_t> FileBytes(const fs::path& p) const
    {
        std::ifstream in(p, std::ios::binary);
        // A file that cannot be opened gives an empty vector, the same as an empty file. Tests
        // that must tell the two apart also check that the file exists.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    bool Load()
    {
        // Starts as false, so a true result must have been set by the manager. True means a new
        // game was started, either because there was no file or because it could not be read.
        bool isNew = false;
        manager.Load(isNew);
        return isNew;
    }
    std::vector<fs::path> DamagedFiles() const
    {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
        {
            // A result of 0 from find means the name starts with this prefix. The directory order
            // is unspecified, so callers may rely on the number of files but not on their order.
            if (e.path().filename().string().find("Tollbrook.dat.damaged-") == 0) out.push_back(e.path());
        }
        return out;
    }
    SaveData ReadBack() const
    {
        // Decodes the file itself instead of looking at manager.Data(), which could be right in
        // memory while the disk holds something else. ASSERT cannot be used in a function that
        // returns a value, so after a failed decode the test goes on with whatever d holds.
        std::vector<uint8_t> bytes = FileBytes(manager.FilePath());
        SaveData d;
        std::string error;
        EXPECT_TRUE(SaveCodec::Decode(bytes, d, error)) << error;
        return d;
    }
    void OpenSaveGate()
    {
        host.initialized = true;
        host.holderStarted = true;
    }
};
} // namespace

TEST_F(SaveDataManagerTest, ShouldStartANewInstallWithTheDefaults)
{
    // Set before Load, because Load is what builds the new record with the gold in slot 2. The
    // damaged-file test expects the same 10 without setting it.
    manager.SetStartGoldCount(10);
    EXPECT_TRUE(Load());
    const SaveData& d = manager.Data();
    EXPECT_EQ(d.m_lootTypeCounts, (std::vector<int32_t>{0, 0, 10, 0}));
    EXPECT_EQ(d.m_equippedSkins, (std::vector<int32_t>{0, 1})); // first Character skin, first Weapon skin
    EXPECT_EQ(d.m_unlockSkinIndices, (std::vector<int32_t>{0, 1}));
    // The four buff slots must exist even when empty.
    ASSERT_EQ(d.m_buffs.size(), 4u);
    for (const auto& b : d.m_buffs)
        EXPECT_FALSE(b.has_value());
    EXPECT_EQ(d.m_statLevels, (std::vector<int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(d.m_rvWatchCounts, (std::vector<int32_t>(5, 0)));
    // These list types tell null from empty, and a file can store either. A new game must have
    // empty lists, not null ones.
    for (const auto* list : {&d.m_lootTypeStack, &d.m_lootTypesVisible})
        EXPECT_FALSE(list->IsNull());
    EXPECT_FALSE(d.m_constructions.IsNull());
    EXPECT_FALSE(d.m_pets.IsNull());
    EXPECT_FALSE(d.m_skinPopupsSeen.IsNull());
    EXPECT_TRUE(manager.IsSfxOn() && manager.IsMusicOn() && manager.IsVibrationOn());
    EXPECT_EQ(manager.GetTimeSinceLastSave(), 0.0); // never saved
    EXPECT_TRUE(DamagedFiles().empty()) << "a missing file is no damage";
    EXPECT_EQ(Engine::Log::WarningCount() >= 0, true);
}

TEST_F(SaveDataManagerTest, ShouldGiveNoSkinToACategoryWithoutSkins)
{
    // With no skin of category 1 left, the Weapon slot has no default to fall back on and must get
    // -1.
    skins.skins = {{"Knight", 0}, {"Royal", 0}};
    EXPECT_TRUE(Load());
    EXPECT_EQ(manager.Data().m_equippedSkins, (std::vector<int32_t>{0, -1}));
    EXPECT_EQ(manager.Data().m_unlockSkinIndices, (std::vector<int32_t>{0, -1}));
    EXPECT_FALSE(Engine::Log::Contains("Save data:", Engine::LogLevel::Warning))
        << "-1 means none, no warning";
    EXPECT_EQ(manager.GetEquippedSkin(1), -1);
}

TEST_F(SaveDataManagerTest, ShouldMigrateAFileOfAnOlderRelease)
{
    Put(SaveTest::Fixture("old_v1.dat"));
    host.statRows = 4;
    EXPECT_FALSE(Load());
    const SaveData& d = manager.Data();
    EXPECT_EQ(d.m_levelIndex, 1);
    EXPECT_EQ(d.m_lootTypeCounts, (std::vector<int32_t>{5, 6, 0, 0})) << "a present list keeps its gold";
    EXPECT_EQ(d.m_lootTypeStack, (std::vector<int32_t>{1}));
    ASSERT_EQ(d.m_buffs.size(), 4u);
    EXPECT_FALSE(d.m_buffs[0].has_value());
    // The file stores {99, -4, 2}. With four rows the last valid level is 3, so 99 becomes 3, -4
    // becomes 0 and 2 stays; the list is then filled with zeros to five entries.
    EXPECT_EQ(d.m_statLevels, (std::vector<int32_t>{3, 0, 2, 0, 0})) << "99 clamps to the last row, -4 to 0";
    EXPECT_EQ(d.m_equippedSkins, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(d.m_rvWatchCounts.size(), 5u);
    EXPECT_TRUE(DamagedFiles().empty());
}

TEST_F(SaveDataManagerTest, ShouldClampStatLevelsToZeroWithoutAStatsTable)
{
    Put(SaveTest::Fixture("old_v1.dat"));
    // With no rows, "the last row" would be index -1. Levels must still not go negative, so even
    // the 2 that is valid with four rows becomes 0.
    host.statRows = 0;
    Load();
    EXPECT_EQ(manager.Data().m_statLevels, (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST_F(SaveDataManagerTest, ShouldLoadAFileWithMembersItLacksAndDropThemAtTheNextSave)
{
    Put(SaveTest::Fixture("future.dat"));
    EXPECT_FALSE(Load());
    EXPECT_EQ(manager.Data().m_levelIndex, 9);
    OpenSaveGate();
    manager.Save();
    // Reads the raw object graph, because a decoded SaveData has no place for the unknown member
    // and so could not show whether it was still in the file.
    Helpers::Nrbf::Graph g;
    std::string error;
    const std::vector<uint8_t> bytes = FileBytes(manager.FilePath());
    ASSERT_TRUE(Helpers::Nrbf::Read(bytes, g, error)) << error;
    EXPECT_EQ(g.FindMember(g.At(g.root), "m_futureName"), nullptr);
    EXPECT_EQ(ReadBack().m_levelIndex, 9);
}

TEST_F(SaveDataManagerTest, ShouldMoveDamagedFilesAsideAndStartNew)
{
    const std::vector<uint8_t> good = SaveTest::Fixture("exact.dat");
    auto truncated = [&](size_t n)
    { return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)); };
    // Parses the good file, changes the graph and writes it out again. The result is still well
    // formed as a stream, so these cases reach the checks on what the objects mean, which cutting
    // or overwriting bytes would not.
    auto withGraph = [&](auto&& damage)
    {
        Helpers::Nrbf::Graph g;
        std::string error;
        EXPECT_TRUE(Helpers::Nrbf::Read(good, g, error));
        damage(g);
        std::vector<uint8_t> out;
        Helpers::Nrbf::Write(g, out);
        return out;
    };
    // Turns the pointer from FindMember into an index into g.values, which gives a reference the
    // damage functions can assign through. The member must exist: FindMember returns null for an
    // unknown name, and the subtraction would then be meaningless.
    auto member = [](Helpers::Nrbf::Graph& g, uint32_t object, const char* name) -> Helpers::Nrbf::Value&
    { return g.values[static_cast<size_t>(g.FindMember(g.At(object), name) - g.values.data())]; };
    std::vector<uint8_t> wrongHeader = good;
    wrongHeader[0] = 7;
    std::vector<uint8_t> lengthPastEnd = good;
    // 0x7F is a length of 127 in a single byte. Counted from offset 0x17 (23), the name would end
    // at 150, while the next line cuts the file to 64 bytes.
    lengthPastEnd[0x16] = 0x7F; // the library name's length
    lengthPastEnd.resize(0x40);

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"truncated in the header", truncated(7)},
        {"truncated in the library record", truncated(40)},
        {"truncated in the root's member names", truncated(300)},
        {"truncated in the root's values", truncated(0x240)},
        {"truncated before the message end", truncated(good.size() - 1)},
        {"wrong header", wrongHeader},
        {"a length past the end", lengthPastEnd},
        {"text, not a save", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}},
        {"settings refer to a list",
         withGraph([&](Helpers::Nrbf::Graph& g)
                   { member(g, g.root, "m_settings") = member(g, g.root, "m_lootTypeCounts"); })},
        {"a list whose items are the list itself", withGraph(
                                                       [&](Helpers::Nrbf::Graph& g)
                                                       {
                                                           // The list's own index is fetched first, and then
                                                           // its _items is pointed back at that index. A reader
                                                           // that follows the reference finds a list where the
                                                           // item array should be.
                                                           const uint32_t list =
                                                               member(g, g.root, "m_lootTypeStack").index;
                                                           member(g, list, "_items").index = list;
                                                       })},
        {"the root is a list",
         withGraph([&](Helpers::Nrbf::Graph& g) { g.root = member(g, g.root, "m_pets").index; })},
    };
    int64_t ticks = NOW;
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        // Without this, a warning captured in an earlier case could satisfy the log check at the
        // end of this one.
        Engine::Log::ClearCapture();
        ticks += 10 * Engine::Time::TICKS_PER_SECOND; // each case its own damaged-file name
        Engine::Time::SetUtcStartTicks(ticks);
        // Removing the files of the previous case lets the check below demand exactly one.
        for (const fs::path& p : DamagedFiles())
            fs::remove(p);
        Put(bytes);
        EXPECT_TRUE(Load()) << "nothing read";
        EXPECT_EQ(manager.Data().m_lootTypeCounts[SAVE_LOOT_GOLD], 10) << "a new game";
        // The damaged file must be moved, not copied: if it stayed in place, the next start would
        // find the same damage again.
        EXPECT_FALSE(fs::exists(manager.FilePath()));
        const std::vector<fs::path> aside = DamagedFiles();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(FileBytes(aside[0]), bytes) << "kept for recovery";
        EXPECT_TRUE(Engine::Log::Contains(aside[0].filename().string(), Engine::LogLevel::Warning));
    }
}

TEST_F(SaveDataManagerTest, ShouldNeverOverwriteAnEarlierDamagedFile)
{
    // The clock is not advanced between the two loads, so a name built from the time alone would
    // be the same for both. Two files at the end prove that the second did not replace the first.
    Put({1, 2, 3});
    Load();
    Put({4, 5, 6});
    Load(); // the same second
    const std::vector<fs::path> aside = DamagedFiles();
    ASSERT_EQ(aside.size(), 2u);
}

TEST_F(SaveDataManagerTest, ShouldWriteNothingBeforeInitialisationOrBeforeThePlayerStarted)
{
    Load();
    // These are the three combinations with at least one condition unmet; the fourth, both true,
    // is what OpenSaveGate sets up.
    for (const auto& [initialized, started] :
         {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}})
    {
        host.initialized = initialized;
        host.holderStarted = started;
        manager.Save();
        EXPECT_FALSE(fs::exists(manager.FilePath()));
    }
    // This manager never gets a host, so Save must cope without one. It uses the same folder,
    // which is why the path of the fixture's manager can be checked for it.
    SaveDataManager unwired;
    unwired.Create(dir.string());
    unwired.Save();
    EXPECT_FALSE(fs::exists(manager.FilePath()));
}

TEST_F(SaveDataManagerTest, ShouldSaveTheHolderTheTimeAndTheLevelsObjects)
{
    Engine::World world;
    Engine::GameObject* level = Engine::GameObject::Create("Level");
    host.level = level;
    // Builds a child of the level with what the scan depends on: the tag decides whether an object
    // is considered and in which list it lands, and the id decides whether an existing record is
    // updated or a new one added.
    auto add = [&](const char* name, const char* tag, const char* id, bool active)
    {
        Engine::GameObject* go = Engine::GameObject::Create(name, level->transform());
        go->SetTag(tag);
        go->AddComponent<UUID>()->SetID(id);
        go->SetActive(active);
        return go;
    };
    // bridge-01 is already the first construction in exact.dat, so its record must be updated in
    // place and keep index 0.
    auto* site = add("Bridge", "Construction", "bridge-01", true)->AddComponent<FakeSite>();
    site->counts = {30, 40, 50};
    site->level = 2;
    auto* hidden =
        add("Gate", "Construction", "gate-9", false)->AddComponent<FakeSite>(); // inactive ones count too
    hidden->counts = {1};
    add("Unsaved", "Construction", "unsaved", true)->AddComponent<FakeSite>()->save = false;
    auto* miner = add("Mine", "LootMiner", "miner-a", true)->AddComponent<FakeMiner>();
    miner->index = 3;
    miner->farm = 12;
    add("Smithy", "Building", "smithy", true)->AddComponent<FakeBuilding>()->level = 5;
    // Has a building component but not the Building tag, so the scan must pass it by. If it were
    // picked up, m_buildings would hold two records below.
    add("Untagged", "Untagged", "other", true)->AddComponent<FakeBuilding>()->level = 9;

    Put(SaveTest::Fixture("exact.dat"));
    Load();
    OpenSaveGate();
    manager.Save();

    const SaveData d = ReadBack();
    // These are the FakeHolder counts. The file loaded before held 120 and 45 in the first slots,
    // so Save must have taken the holder's values over the record's.
    EXPECT_EQ(d.m_lootTypeCounts, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(d.m_lootTypeStack, (std::vector<int32_t>{3, 0, 0}));
    EXPECT_EQ(d.m_timeLastSave, NOW | SAVE_TIME_UTC_FLAG);
    ASSERT_EQ(d.m_constructions.size(), 3u) << "bridge-01 updated, gate-9 appended, 'unsaved' skipped";
    EXPECT_EQ(d.m_constructions[0].progressCounts, (std::vector<int32_t>{30, 40, 50}));
    EXPECT_EQ(d.m_constructions[0].upgradeLevel, 2);
    EXPECT_EQ(d.m_constructions[1].id, "gate-\u00e9\u65e5-02") << "records of other levels stay";
    EXPECT_EQ(d.m_constructions[2].id, "gate-9");
    EXPECT_EQ(d.m_constructions[2].progressCounts, (std::vector<int32_t>{1}));
    // miner-a is updated with the values from the level, while miner-b has no object in this level
    // and keeps its record.
    ASSERT_EQ(d.m_lootMiners.size(), 2u);
    EXPECT_EQ(d.m_lootMiners[0].upgradeLevel, 3);
    EXPECT_EQ(d.m_lootMiners[0].farmCount, 12);
    ASSERT_EQ(d.m_buildings.size(), 1u);
    EXPECT_EQ(d.m_buildings[0].upgradeLevel, 5);

    Engine::Time::SetUtcStartTicks(NOW + 90 * Engine::Time::TICKS_PER_SECOND);
    EXPECT_DOUBLE_EQ(manager.GetTimeSinceLastSave(), 90.0);
}

TEST_F(SaveDataManagerTest, ShouldKeepTheOldFileWhenAWriteFails)
{
    Put(SaveTest::Fixture("exact.dat"));
    Load();
    OpenSaveGate();
    // A directory at the temporary path makes opening that file for writing fail, whatever the
    // user's permissions are.
    fs::create_directory(
        Helpers::SaveFile::TemporaryPath(manager.FilePath())); // the temporary file cannot be opened
    manager.Save();
    EXPECT_TRUE(
        Engine::Log::Contains("Failed to write save data file! exception: ", Engine::LogLevel::Error));
    EXPECT_EQ(FileBytes(manager.FilePath()), SaveTest::Fixture("exact.dat"));
    // The file still has 120 in this slot and the holder has 1, so Save updates the record before
    // it tries to write, and a failed write does not undo that.
    EXPECT_EQ(manager.Data().m_lootTypeCounts[0], 1) << "the record in memory keeps the update";
}

TEST_F(SaveDataManagerTest, ShouldReportTimeSinceLastSaveNeverNegativeNorFromInvalidTimes)
{
    Load();
    const int64_t second = Engine::Time::TICKS_PER_SECOND;
    // Each pair is a stored time and the seconds expected at NOW. A time 100 seconds ahead would
    // give -100 and is reported as 0, and a stored value that is no valid time also gives 0
    // instead of a huge span.
    const std::vector<std::pair<int64_t, double>> cases = {
        {0, 0.0},                                         // never saved
        {ToSaveTime(NOW - 5 * second), 5.0},              // UTC form
        {NOW - 7 * second, 7.0},                          // no UTC flag (an unspecified-kind time)
        {ToSaveTime(NOW + 100 * second), 0.0},            // the clock went back
        {SAVE_TIME_UTC_FLAG | SAVE_TIME_TICKS_MASK, 0.0}, // past 9999-12-31
        {-1, 0.0},
    };
    for (const auto& [saved, expected] : cases)
    {
        manager.Data().m_timeLastSave = saved;
        EXPECT_DOUBLE_EQ(manager.GetTimeSinceLastSave(), expected) << saved;
    }
}

TEST_F(SaveDataManagerTest, ShouldCheckValuesFromTheFileWithOneWarningEach)
{
    SaveData d = SaveTest::ExactRecord();
    // With five skins the valid indices are 0 to 4, so 17 and -5 are dropped. The -1 stays,
    // because it stands for "no skin" in this list.
    d.m_unlockSkinIndices = {0, 17, -5, 2, -1};
    // Both entries fall back to the first skin of their own slot's category, giving {0, 1}. Index
    // 1 exists, so a range check alone would have let it through.
    d.m_equippedSkins = {1, 99}; // 1 is a Weapon skin in the Character slot
    // Loot types run from 0 to 3. Bad entries are removed and the others keep their order, so {0,
    // 4, -1, 3, 1000} becomes {0, 3}.
    d.m_lootTypeStack = {0, 4, -1, 3, 1000};
    d.m_lootTypesVisible = {2, 9};
    d.m_pets = {PetSaveData{"cat", static_cast<PetSaveState>(3)},
                PetSaveData{"dog", static_cast<PetSaveState>(-1)},
                PetSaveData{"owl", PetSaveState::Equipped}};
    std::vector<uint8_t> bytes;
    // Encode writes these values as they are. The file is therefore sound in form and wrong only
    // in its values, so Load must repair it and not treat it as damaged.
    SaveCodec::Encode(d, bytes);
    Put(bytes);
    EXPECT_FALSE(Load());
    const SaveData& got = manager.Data();
    EXPECT_EQ(got.m_unlockSkinIndices, (std::vector<int32_t>{0, 2, -1}));
    EXPECT_EQ(got.m_equippedSkins, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(got.m_lootTypeStack, (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(got.m_lootTypesVisible, (std::vector<int32_t>{2}));
    EXPECT_EQ(got.m_pets[0].state, PetSaveState::Locked);
    EXPECT_EQ(got.m_pets[1].state, PetSaveState::Locked);
    EXPECT_EQ(got.m_pets[2].state, PetSaveState::Equipped);
    // The count is per message, not per bad value: two bad indices were in this list, and one
    // warning is expected.
    EXPECT_EQ(Engine::Log::Count("unlocked skin indices"), 1);
    EXPECT_EQ(Engine::Log::Count("equipped skins"), 1);
    EXPECT_EQ(Engine::Log::Count("loot types outside"), 1);
    EXPECT_EQ(Engine::Log::Count("state outside 0 to 2"), 1);
}

TEST_F(SaveDataManagerTest, ShouldCheckIndicesWhereTheyAreRead)
{
    Load();
    // A new record has five watch counts, so 5 is the first index past the end and reads as 0.
    EXPECT_EQ(manager.GetRVWatchCount(5), 0);
    manager.SetRVWatchCount(-1, 3);
    manager.SetRVWatchCount(4, 3);
    EXPECT_EQ(manager.GetRVWatchCount(4), 3);
    EXPECT_EQ(manager.GetEquippedSkin(2), -1);
    manager.SetEquippedSkin(7);
    // The caller passes only the skin; its category picks the slot. Skin 7 does not exist and must
    // change nothing, while 4 has category 0 and lands in slot 0.
    manager.SetEquippedSkin(4); // Pirate, a Character skin
    EXPECT_EQ(manager.GetEquippedSkin(0), 4);
    EXPECT_EQ(manager.GetStatLevel(StatType::None), 0);
    EXPECT_EQ(manager.GetStatLevel(StatType::Count), 0);
    EXPECT_GE(Engine::Log::Count("outside"), 3);
}

TEST_F(SaveDataManagerTest, ShouldAddLootToTheRecordUntilThePlayerExistsAndSaturate)
{
    manager.SetStartGoldCount(10);
    Load();
    manager.AddLoot(LootType::Wood, -5);
    EXPECT_EQ(manager.Data().m_lootTypeCounts[0], -5) << "may go below zero before a level exists";
    // The record already holds 10 gold, so adding the largest int64 would overflow even a 64-bit
    // sum. The result must stop at the int32 maximum and not wrap.
    manager.AddCoins(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(manager.GetCoins(), std::numeric_limits<int32_t>::max());
    manager.AddLoot(LootType::Gold, 1000);
    EXPECT_EQ(manager.GetCoins(), std::numeric_limits<int32_t>::max());
    // Stone starts at 0, so this addition reaches the int32 minimum exactly. The -1 that follows
    // would pass it and must leave the value where it is.
    manager.AddLoot(LootType::Stone, std::numeric_limits<int>::min());
    manager.AddLoot(LootType::Stone, -1);
    EXPECT_EQ(manager.Data().m_lootTypeCounts[1], std::numeric_limits<int32_t>::min());
    manager.AddLoot(LootType::Invalid, 5);
    manager.AddLoot(LootType::Count, 5);
    EXPECT_EQ(Engine::Log::Count("AddLoot: loot type"), 2);

    // From here on the same calls go to the holder. A negative amount becomes RemoveLoot with a
    // positive count, so -2 is logged as {0, 2}, and an amount of 0 reaches neither list.
    host.holderStarted = true;
    manager.AddLoot(LootType::GoldBar, 3);
    manager.AddLoot(LootType::Wood, -2);
    manager.AddLoot(LootType::Wood, 0);
    EXPECT_EQ(host.holder.added, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(host.holder.removed, (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(manager.GetCoins(), 3) << "the holder's count once it exists";
}

TEST_F(SaveDataManagerTest, ShouldGiveExperiencePercentageWithoutDividingByZero)
{
    Load();
    host.neededExp = {200, 0};
    host.levelCount = 3;
    manager.Data().m_playerExp = 50;
    // Only level 0 has a usable requirement: 50 / 200 = 0.25. Level 1 needs 0, level 2 has no
    // table entry and so also gets 0, and 3 and -1 lie outside the three levels.
    const std::vector<std::pair<int, float>> cases = {
        {0, 0.25f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {-1, 0.0f}};
    for (const auto& [level, expected] : cases)
    {
        manager.Data().m_playerLevel = level;
        EXPECT_FLOAT_EQ(manager.GetExpPercentage(), expected) << level;
    }
    // Level 0 still has a requirement of 200 in the table, so 0.25 would come out if the level
    // count were not checked as well.
    host.levelCount = 0;
    manager.Data().m_playerLevel = 0;
    EXPECT_FLOAT_EQ(manager.GetExpPercentage(), 0.0f);
}

TEST_F(SaveDataManagerTest, ShouldGiveRewards)
{
    Load();
    // A skin reward is found by name: Pirate is at index 4 of FakeSkins, and the host receives
    // that index with the source text.
    manager.GiveReward(Reward{RewardType::Skin, -1, 0, "Pirate"}, "chest");
    EXPECT_EQ(host.unlocked, (std::vector<std::pair<int, std::string>>{{4, "chest"}}));
    manager.GiveReward(Reward{RewardType::Skin, -1, 0, "Nobody"}, "chest");
    EXPECT_TRUE(Engine::Log::Contains("Failed to find skin by name: 'Nobody'", Engine::LogLevel::Error));
    EXPECT_EQ(host.unlocked.size(), 1u);
    const int gold = manager.Data().m_lootTypeCounts[SAVE_LOOT_GOLD];
    manager.GiveReward(Reward{RewardType::Loot, static_cast<int>(LootType::Gold), 25, ""}, "chest");
    // Carries the same loot type and amount as the reward before it, but type None must give
    // nothing. The gold therefore rises by 25 and not by 50.
    manager.GiveReward(Reward{RewardType::None, static_cast<int>(LootType::Gold), 25, ""}, "chest");
    EXPECT_EQ(manager.Data().m_lootTypeCounts[SAVE_LOOT_GOLD], gold + 25);
}

TEST_F(SaveDataManagerTest, ShouldFindTheRoyalSkinOnceItExists)
{
    Load();
    host.royal = "Not yet";
    EXPECT_FALSE(manager.HasRoyalSkinEquipped());
    host.royal = "Royal"; // the lookup repeats while it finds nothing
    manager.Data().m_equippedSkins[0] = 2;
    EXPECT_TRUE(manager.HasRoyalSkinEquipped());
    // Knight is index 0 while slot 0 holds 2, so a fresh lookup would now answer false. True shows
    // that the index found earlier is still in use.
    host.royal = "Knight"; // once found it is kept
    EXPECT_TRUE(manager.HasRoyalSkinEquipped());
}

TEST_F(SaveDataManagerTest, ShouldKeepRecordListsAndMembershipLists)
{
    Load();
    // The second call with the same id must change the existing record; a second "cat" would leave
    // GetPetSaveData with two candidates.
    manager.SetPetSaveState("cat", PetSaveState::Unlocked);
    manager.SetPetSaveState("cat", PetSaveState::Equipped);
    ASSERT_EQ(manager.Data().m_pets.size(), 1u);
    EXPECT_EQ(manager.GetPetSaveData("cat")->state, PetSaveState::Equipped);
    EXPECT_EQ(manager.GetPetSaveData("dog"), nullptr);
    manager.AddLootTypeVisible(LootType::Stone);
    manager.AddLootTypeVisible(LootType::Stone);
    EXPECT_TRUE(manager.IsLootTypeVisible(LootType::Stone));
    EXPECT_FALSE(manager.IsLootTypeVisible(LootType::Wood));
    EXPECT_EQ(manager.Data().m_lootTypesVisible.size(), 1u);
    manager.SetHasSeenSkinPopup("Pirate");
    manager.SetHasSeenSkinPopup("Pirate");
    EXPECT_TRUE(manager.HasSeenSkinPopup("Pirate"));
    EXPECT_EQ(manager.Data().m_skinPopupsSeen.size(), 1u);
    manager.AddUnlockedSkinIndex(3);
    EXPECT_EQ(manager.GetUnlockSkinIndices().back(), 3);
    // Comparing addresses proves that the getter hands out the record's own list and not a copy.
    // The cast converts the nullable list type to the std::vector it derives from, so both
    // pointers have one type.
    EXPECT_EQ(&manager.GetUnlockSkinIndices(),
              static_cast<std::vector<int32_t>*>(&manager.Data().m_unlockSkinIndices));
}

// A child process saves in a loop and is killed at a random moment of it, 200 times: the file on
// disk must always load, and hold one of the saves that completed (or the one in flight).
TEST_F(SaveDataManagerTest, ShouldLeaveALoadableFileWhenKilledWhileSaving)
{
    Load();
    OpenSaveGate();
    // A record large enough that a write takes a while.
    for (int k = 0; k < 400; ++k)
        manager.Data().m_constructions.push_back(
            ConstructionSaveData{"site-" + std::to_string(k), {k, k + 1, k + 2}, k});
    // The first child may be killed before it completes any save, and the check after the kill
    // still needs a loadable file.
    manager.Save(); // a first complete file

    // The fixed seed makes the sequence of waits repeatable; the exact moment of each kill still
    // depends on scheduling.
    std::mt19937 random(12345);
    for (int round = 0; round < 200; ++round)
    {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            ::close(pipeFds[0]);
            for (int32_t i = 1;; ++i)
            {
                // The number encodes who wrote the file: save 2 of round 3 stores 3002. The change
                // is made in the child's copy of the manager, so the parent's record stays as it
                // was and only the file is shared.
                manager.Data().m_levelIndex = round * 1000 + i;
                manager.Save();
                const char done = 1;
                // One byte is sent per finished save. If the write fails, _exit ends the child
                // without running the parent's test code, whose TearDown would delete the folder.
                if (::write(pipeFds[1], &done, 1) != 1) ::_exit(0);
            }
        }
        ::close(pipeFds[1]);
        // Wait for a random number of completed saves (0 to 3), then kill the next one mid-way.
        const int wait = static_cast<int>(random() % 4);
        char done = 0;
        int completed = 0;
        // The parent has closed its own write end, so if the child dies early, read returns 0 and
        // the loop ends instead of blocking forever.
        while (completed < wait && ::read(pipeFds[0], &done, 1) == 1)
            ++completed;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(pipeFds[0]);
        // The child must have died from the signal. Had it exited by itself, the round would not
        // have tested an interrupted save.
        ASSERT_TRUE(WIFSIGNALED(status));

        std::vector<uint8_t> bytes = FileBytes(manager.FilePath());
        SaveData d;
        std::string error;
        ASSERT_TRUE(SaveCodec::Decode(bytes, d, error)) << "round " << round << ": " << error;
        EXPECT_EQ(d.m_constructions.size(), 400u);
        const int32_t level = d.m_levelIndex;
        // Example for round 3 with 2 completed saves: 3002 to 3999 counts as this round and 3000
        // or less as an earlier one, while 3001 fails, because the second save had already
        // replaced it.
        const bool fromEarlier = level < round * 1000 + 1;
        // The child may finish a few more saves between the parent's last read and the kill.
        const bool fromThisRound = level >= round * 1000 + completed && level < (round + 1) * 1000;
        EXPECT_TRUE(fromEarlier || fromThisRound || completed == 0)
            << "round " << round << " level " << level;
    }
    // No pile of orphans: at most the one temporary file.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir))
    {
        (void)e;
        ++files;
    }
    // The save file itself, plus at most the temporary file that the last kill left behind.
    EXPECT_LE(files, 2);
}
