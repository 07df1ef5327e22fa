// Preferences: values survive a reload; an unreadable file is moved aside before a save replaces
// it, and left alone (with nothing saved over it) when even the move fails.
#include "engine/core/Prefs.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Engine;

namespace
{

TEST(Prefs, SurviveAReloadAndADamagedFileIsMovedAside)
{
    TestSupport::CleanProcess clean; // unloads the preferences and forgets the data folder after
    const fs::path dir = fs::temp_directory_path() / ("tollbrook_prefs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Application::SetDataDir(dir.string());
    Prefs::SetInt("review_prompt_done", 1);
    Prefs::SetFloat("f", 2.5f);
    Prefs::SetString("s", "text");
    ASSERT_TRUE(Prefs::Save());
    Prefs::Unload();
    EXPECT_EQ(Prefs::GetInt("review_prompt_done"), 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), 2.5f);
    EXPECT_EQ(Prefs::GetString("s"), "text");
    EXPECT_EQ(Prefs::GetInt("missing", 7), 7);
    std::ofstream(dir / "prefs.json") << "{ broken";
    Prefs::Unload();
    EXPECT_FALSE(Prefs::HasKey("s"));
    int aside = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) ++aside;
    EXPECT_EQ(aside, 1);
    fs::remove_all(dir);
}

// Whatever makes the file unreadable, it is moved aside before a save replaces it.
TEST(Prefs, AnUnreadableFileIsMovedAsideBeforeASaveReplacesIt)
{
    TestSupport::CleanProcess clean;
    const fs::path dir = fs::temp_directory_path() / ("tollbrook_prefs_bad_" + std::to_string(::getpid()));
    const fs::path file = dir / "prefs.json";
    struct Case
    {
        const char* label;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"garbage", [&] { std::ofstream(file) << "\x01\x02 not json"; }},
        {"truncated", [&] { std::ofstream(file) << "{\"a\": 1, \"b"; }},
        {"empty", [&] { std::ofstream{file}; }},
        {"not an object", [&] { std::ofstream(file) << "[1, 2]"; }},
        {"a folder", [&] { fs::create_directory(file); }},
        {"a link to nowhere", [&] { fs::create_symlink(dir / "gone.json", file); }},
    };
    for (const Case& c : cases)
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.make();
        Application::SetDataDir(dir.string());
        Prefs::Unload();
        Log::ClearCapture();
        EXPECT_FALSE(Prefs::HasKey("a")) << c.label;
        EXPECT_TRUE(Log::Contains("is unreadable", LogLevel::Warning)) << c.label;
        Prefs::SetInt("a", 2);
        EXPECT_TRUE(Prefs::Save()) << c.label;
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("prefs.json.damaged-", 0) == 0) ++aside;
        EXPECT_EQ(aside, 1) << c.label << ": the unreadable file is kept beside the new one";
    }
    fs::remove_all(dir);
}

TEST(Prefs, AFileThatCantBeMovedAsideIsLeftAloneAndNotOverwritten)
{
    TestSupport::CleanProcess clean;
    // A folder so deep that "prefs.json" still fits the path limit and the moved-aside name
    // does not: the move fails the same way a read-only folder makes it fail.
    const fs::path top = fs::temp_directory_path() / ("tollbrook_prefs_deep_" + std::to_string(::getpid()));
    fs::path dir = top;
    while (dir.string().size() < 4070 - 201)
        dir /= std::string(200, 'd');
    dir /= std::string(4070 - dir.string().size() - 1, 'e');
    ASSERT_EQ(dir.string().size(), 4070u);
    fs::create_directories(dir);
    std::ofstream(dir / "prefs.json") << "{ broken";
    Application::SetDataDir(dir.string());
    Prefs::Unload();
    Log::ClearCapture();
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_TRUE(Log::Contains("can't be moved aside", LogLevel::Error));
    EXPECT_FALSE(Log::Contains("moved to"));
    Prefs::SetInt("a", 2);
    EXPECT_FALSE(Prefs::Save());
    std::ifstream in(dir / "prefs.json");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "{ broken");
    fs::remove_all(top);
}

} // namespace
