// The agent settings file as `tollbrook assets check` sees it: the shipped file passes, damaged ones
// are named with what is wrong.
#include "engine/core/Assets.h"
#include "engine/navigation/NavMesh.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{
using namespace Engine;
namespace fs = std::filesystem;

// Runs the asset check on a temporary folder that holds nothing but config/navigation.json and
// reads the problems it returns. One test copies the shipped settings and expects an empty list;
// the other writes one damaged text at a time and looks for a telling fragment. The folder is
// emptied before each check, so leftovers can't affect the result.
TEST(NavMeshSettings, ShouldPassTheShippedFile)
{
    const fs::path root = fs::temp_directory_path() / "tollbrook_navsettings_shipped";
    fs::remove_all(root);
    fs::create_directories(root / "config");
    // TOLLBROOK_SOURCE_DIR has to be a string literal, because the compiler joins it with the path
    // after it.
    fs::copy_file(TOLLBROOK_SOURCE_DIR "/assets/config/navigation.json", root / "config" / "navigation.json");
    EXPECT_EQ(Assets::CheckAll(root.string()), std::vector<std::string>{});
    fs::remove_all(root);
    EXPECT_FLOAT_EQ(NavMesh::DefaultSettings().agentRadius, 0.5f);
}

TEST(NavMeshSettings, ShouldNameWhatIsWrongInADamagedFile)
{
    struct Case
    {
        const char* label;
        const char* text;
        // At least one problem must contain this text. Broken JSON has no setting to blame, so
        // that case looks for the file name.
        const char* fragment;
    };
    const Case cases[] = {
        {"not JSON", "{ agentRadius: ", "navigation.json"},
        {"negative radius", R"({"agentRadius": -1})", "agentRadius must be above 0"},
        {"text for a number", R"({"agentHeight": "tall"})", "agentHeight"},
        {"unknown setting", R"({"agentSpeed": 3})", "agentSpeed"},
        {"slope out of range", R"({"agentMaxSlope": 95})", "agentMaxSlope"},
    };
    const fs::path root =
        fs::temp_directory_path() / ("tollbrook_navsettings_test_" + std::to_string(::getpid()));
    for (const Case& c : cases)
    {
        fs::remove_all(root);
        fs::create_directories(root / "config");
        std::ofstream(root / "config" / "navigation.json") << c.text;
        const auto problems = Assets::CheckAll(root.string());
        // Must stop the test on an empty list, since the message below calls problems.front().
        ASSERT_FALSE(problems.empty()) << c.label;
        bool named = false;
        for (const std::string& p : problems)
            named = named || p.find(c.fragment) != std::string::npos;
        EXPECT_TRUE(named) << c.label << ": " << problems.front();
    }
    fs::remove_all(root);
}
} // namespace
