// `tollbrook save dump|write|check`: JSON out and back to the same bytes, the reasons for files
// that do not load, and that the commands never touch the file they read.
#include "game/save/SaveTool.h"

#include "game/save/SaveDataCodec.h"
#include "game/save/SaveDataJson.h"
#include "tests/game/save/SaveTestRecords.h"
#include "tests/helpers/save/NrbfBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Runs the tool's entry point inside the test process, with string streams for its output and a
// temporary folder as the data folder. The tests then compare the exit code, the two texts and the
// bytes on disk.
class SaveToolTest : public ::testing::Test
{
protected:
    fs::path dir;
    std::ostringstream out, err;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tollbrook-savetool-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(const std::string& verb, const std::vector<std::string>& args)
    {
        // Both streams are emptied first, so after a call they hold only that run's text. A test
        // that needs an earlier dump has to copy it before it calls Run again.
        out.str("");
        err.str("");
        // The tests expect 0 for success, 1 when a file or its JSON cannot be used, and 2 for a
        // wrong command line.
        return Game::SaveTool::Run(verb, args, dir.string(), out, err);
    }
    static std::vector<uint8_t> Bytes(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const fs::path& p, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};
} // namespace

TEST_F(SaveToolTest, ShouldDumpAndWriteBackTheSameBytes)
{
    ASSERT_EQ(Run("dump", {SaveTest::FixturePath("exact.dat")}), 0) << err.str();
    const nlohmann::ordered_json dumped = nlohmann::ordered_json::parse(out.str());
    EXPECT_EQ(dumped, Game::SaveJson::ToJson(SaveTest::ExactRecord()));
    EXPECT_EQ(dumped["m_timeLastSave"].get<int64_t>(), 0x4000000000000000LL | 638400000000000000LL)
        << "int64 exact";
    // JSON numbers cannot express NaN or infinity, so these floats are written as text. The byte
    // comparison at the end also covers the bit pattern of this NaN.
    EXPECT_EQ(dumped["m_buffs"][3]["value"], "NaN");
    EXPECT_EQ(dumped["m_buffs"][3]["timeLeft"], "Infinity");
    EXPECT_TRUE(dumped["m_buffs"][1].is_null());
    EXPECT_EQ(dumped["m_pets"][0]["state"], 2);

    const fs::path json = dir / "exact.json";
    // The stream is a temporary, so it is flushed and closed here, before the next Run opens the
    // file.
    std::ofstream(json) << out.str();
    const fs::path written = dir / "written.dat";
    ASSERT_EQ(Run("write", {json.string(), written.string()}), 0) << err.str();
    EXPECT_EQ(Bytes(written), SaveTest::Fixture("exact.dat"));
}

TEST_F(SaveToolTest, ShouldKeepANegativeZeroThroughDumpAndWrite)
{
    Game::SaveData d = SaveTest::ExactRecord();
    // -0.0f equals 0.0f in a comparison of values, so only the sign bit in the encoded bytes can
    // show that it was lost. That is why this test compares files and not records.
    d.m_totalPlayTime = -0.0f;
    d.m_buffs[0]->timeLeft = -0.0f;
    std::vector<uint8_t> bytes;
    Game::SaveCodec::Encode(d, bytes);
    const fs::path file = dir / "zero.dat";
    Put(file, bytes);
    ASSERT_EQ(Run("dump", {file.string()}), 0) << err.str();
    const std::string dumped = out.str();

    // As dumped, and as other tools print the same float: `-0`.
    std::string shortForm = dumped;
    // Each pass shortens one match, so the loop ends when none are left. No other number in this
    // record starts with -0.0; a value like -0.05 would be mangled.
    for (size_t at; (at = shortForm.find("-0.0")) != std::string::npos;)
        shortForm.replace(at, 4, "-0");
    // Makes sure the replacement really happened; otherwise the loop below would test the same
    // text twice.
    ASSERT_NE(shortForm.find("\"m_totalPlayTime\": -0,"), std::string::npos) << shortForm;
    // The short form is the harder one: read as an integer, -0 is plain 0 and the sign is gone
    // before it reaches the float.
    for (const std::string& text : {dumped, shortForm})
    {
        const fs::path json = dir / "zero.json";
        std::ofstream(json) << text;
        const fs::path written = dir / "written.dat";
        ASSERT_EQ(Run("write", {json.string(), written.string()}), 0) << err.str();
        EXPECT_EQ(Bytes(written), bytes) << text;
    }
}

TEST_F(SaveToolTest, ShouldShowNullListsOfAFreshRecordAsNull)
{
    ASSERT_EQ(Run("dump", {SaveTest::FixturePath("new_record.dat")}), 0);
    const auto dumped = nlohmann::ordered_json::parse(out.str());
    EXPECT_TRUE(dumped["m_lootTypeCounts"].is_null());
    EXPECT_EQ(dumped.begin().key(), "m_levelIndex") << "members in file order";
}

TEST_F(SaveToolTest, ShouldUseTheSaveFileOfTheDataFolderWithoutAFile)
{
    Put(dir / "Tollbrook.dat", SaveTest::Fixture("old_v1.dat"));
    EXPECT_EQ(Run("check", {}), 0) << err.str();
    ASSERT_EQ(Run("dump", {}), 0);
    // The manager's Load turns these same values into 3, 0 and 2. The tool must show what is in
    // the file, including what is out of range.
    EXPECT_EQ(nlohmann::json::parse(out.str())["m_statLevels"], nlohmann::json::parse("[99,-4,2]"))
        << "as stored, not migrated";

    const fs::path json = dir / "in.json";
    // Only two members are given, so the write must accept JSON that leaves the others out.
    std::ofstream(json) << R"({"m_levelIndex": 4, "m_lootTypeCounts": [1, 2, 3, 4]})";
    // With no second argument the output goes to the data folder's save file and replaces the old
    // one, so the dump that follows reads 4.
    ASSERT_EQ(Run("write", {json.string()}), 0) << err.str();
    ASSERT_EQ(Run("dump", {}), 0);
    EXPECT_EQ(nlohmann::json::parse(out.str())["m_levelIndex"], 4);
}

TEST_F(SaveToolTest, ShouldGiveTheReasonAFileDoesNotLoadAndLeaveItWhereItIs)
{
    std::vector<uint8_t> damaged = SaveTest::Fixture("exact.dat");
    damaged.resize(1000);
    const fs::path file = dir / "Tollbrook.dat";
    Put(file, damaged);
    for (const char* verb : {"check", "dump"})
    {
        SCOPED_TRACE(verb);
        EXPECT_EQ(Run(verb, {file.string()}), 1);
        EXPECT_NE(err.str().find("does not load: offset"), std::string::npos) << err.str();
        // The dump must not print part of a record before it finds the damage, since a script
        // could take that for a complete result.
        EXPECT_TRUE(out.str().empty());
        EXPECT_EQ(Bytes(file), damaged);
        // Loading the same bytes through SaveDataManager would rename the file; the tool must only
        // report, so one entry remains in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "nothing moved aside";
    }
    EXPECT_EQ(Run("check", {(dir / "missing.dat").string()}), 1);
    EXPECT_NE(err.str().find("no such file"), std::string::npos);
}

TEST_F(SaveToolTest, ShouldRejectBadJsonAndBadUsage)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* reason; // after "<file>: "
    };
    // Each reason starts with the path of the offending member, down to list positions such as
    // $.m_pets[0].mood. Near misses are included on purpose: 3000000000 is above the int32 maximum
    // of 2147483647, and "nan" differs only in case from the "NaN" that dump writes.
    const std::vector<Case> cases = {
        {"not JSON", "{", "not valid JSON"},
        {"an unknown member", R"({"m_levelIndx": 1})", "$.m_levelIndx: unknown field"},
        {"a float for an int", R"({"m_levelIndex": 1.5})", "$.m_levelIndex: expected an integer"},
        {"an int beyond 32 bits", R"({"m_playerLevel": 3000000000})",
         "$.m_playerLevel: does not fit in 32 bits"},
        {"a string for a list", R"({"m_pets": "cat"})", "$.m_pets: expected an array or null"},
        {"an unknown record member", R"({"m_pets": [{"id": "cat", "mood": 1}]})",
         "$.m_pets[0].mood: unknown field"},
        {"a null site", R"({"m_constructions": [null]})", "$.m_constructions[0]: expected an object"},
        {"a bad float text", R"({"m_totalPlayTime": "nan"})", "$.m_totalPlayTime: expected a number"},
        {"a settings flag", R"({"m_settings": {"sfxOn": 1}})", "$.m_settings.sfxOn: expected true or false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path json = dir / "bad.json";
        std::ofstream(json) << c.text;
        EXPECT_EQ(Run("write", {json.string(), (dir / "out.dat").string()}), 1);
        EXPECT_NE(err.str().find(json.string() + ": " + c.reason), std::string::npos) << err.str();
        // Bad input must be found before the output is opened, so that a failed write leaves no
        // file behind.
        EXPECT_FALSE(fs::exists(dir / "out.dat"));
    }
    // An unknown verb, a missing argument and one argument too many are errors in the command
    // line, so they give 2 and not the 1 used for bad files.
    EXPECT_EQ(Run("frobnicate", {}), 2);
    EXPECT_EQ(Run("write", {}), 2);
    EXPECT_EQ(Run("dump", {"a", "b"}), 2);
}
