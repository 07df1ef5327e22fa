// Levels as a player starts them: the summary of a headless run names the level, its name and its
// state; --level picks the first level; the HUD's level button and the level selection switch
// to a level the save has opened, and only to one it has.
#include "RunTollbrook.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

using Result = TestSupport::ProgramResult;

class LevelRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("tollbrook-levelrun-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "data");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The program with this test's own data folder.
    Result Run(const std::string& args) const
    {
        const std::string cmd =
            std::string("env -u DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") +
            TOLLBROOK_BINARY_DIR + "/tollbrook --data-dir " + (dir / "data").string() + " " + args + " 2>&1";
        Result r{-1, {}};
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, p))
            r.out.append(buf, n);
        const int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // The summary: the last line that parses as a JSON object.
    static nlohmann::json Summary(const Result& r)
    {
        const std::size_t at = r.out.rfind("{\"frames\"");
        return at == std::string::npos ? nlohmann::json()
                                       : nlohmann::json::parse(r.out.substr(at), nullptr, false);
    }

    std::string WriteFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }

    std::filesystem::path dir;
};

TEST_F(LevelRunTest, ShouldReportTheLevelItsNameAndStateOnAFreshDataFolder)
{
    struct Case
    {
        const char* args;
        int level;
        const char* name;
    };
    const Case cases[] = {
        {"", 0, "Level_0"},
        {"--level 1", 1, "Level_1"},
        {"--level 2", 2, "Level_2"},
        {"--level 4", 1, "Level_1"}, // wraps like a saved index
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(dir / "data");
        const Result r = Run(std::string("run --frames 600 --ads instant ") + c.args);
        ASSERT_EQ(r.code, 0) << c.args << ": " << r.out;
        const nlohmann::json s = Summary(r);
        EXPECT_EQ(s.value("level", -9), c.level) << c.args << ": " << r.out;
        EXPECT_EQ(s.value("levelName", ""), c.name) << c.args;
        EXPECT_EQ(s.value("levelState", ""), "Preparing") << c.args;
        EXPECT_EQ(s.value("errors", -1), 0) << c.args << ": " << r.out;
        // The run's save keeps the level it played.
        const Result dump = Run("save dump");
        ASSERT_EQ(dump.code, 0) << dump.out;
        EXPECT_EQ(nlohmann::json::parse(dump.out).value("m_levelIndex", -9), c.level) << c.args;
    }
}

TEST_F(LevelRunTest, ShouldReportNoLevelBeforeTheGameStarts)
{
    const Result r = Run("run --frames 5 --ads never");
    ASSERT_EQ(r.code, 0) << r.out;
    const nlohmann::json s = Summary(r);
    EXPECT_TRUE(s.at("levelName").is_null()) << r.out;
    EXPECT_TRUE(s.at("levelState").is_null()) << r.out;
}

// Taps the HUD's level button (top right) and then the third element of the open selection.
TEST_F(LevelRunTest, ShouldSwitchToAnOpenedLevelFromTheLevelSelectionAndIgnoreALockedOne)
{
    const std::string script =
        WriteFile("pick.jsonl", "{\"frame\":120,\"pointer\":\"down\",\"x\":487,\"y\":913}\n"
                                "{\"frame\":122,\"pointer\":\"up\",\"x\":487,\"y\":913}\n"
                                "{\"frame\":160,\"pointer\":\"down\",\"x\":270,\"y\":383}\n"
                                "{\"frame\":162,\"pointer\":\"up\",\"x\":270,\"y\":383}\n");
    // A fresh save: level 2 is locked and the tap changes nothing.
    {
        const Result r = Run("run --frames 300 --ads instant --script " + script);
        ASSERT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(Summary(r).value("level", -9), 0) << r.out;
    }
    // A save with two levels completed opens levels 0 to 2.
    std::filesystem::remove_all(dir / "data");
    std::filesystem::create_directories(dir / "data");
    const Result dump = Run("save dump " TOLLBROOK_SOURCE_DIR "/tests/fixtures/save/new_record.dat");
    ASSERT_EQ(dump.code, 0) << dump.out;
    nlohmann::json record = nlohmann::json::parse(dump.out);
    record["m_numCompletedLevels"] = 2;
    const std::string json = WriteFile("two.json", record.dump());
    ASSERT_EQ(Run("save write " + json + " " + (dir / "data" / "Tollbrook.dat").string()).code, 0);
    const Result r = Run("run --frames 300 --ads instant --script " + script);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Summary(r).value("level", -9), 2) << r.out;
    EXPECT_EQ(Summary(r).value("levelName", ""), "Level_2");
}

} // namespace
