// `assets check` over the sites of all levels: ids set per placement by override must be set and
// unique across levels; a site with levels needs one more than its stages; counts are above 0.
#include "engine/core/Assets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Writes a small asset tree to a temporary directory, runs the whole check over it and searches
// the joined messages. The same site template is placed five times, with faults brought in through
// overrides.
TEST(ConstructionAssetChecksTest, ShouldNameMissingAndRepeatedIdsBadLevelCountsAndCounts)
{
    // The process id keeps test processes that run at the same time out of each other's directory.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tollbrook-sitecheck-" + std::to_string(::getpid()));
    // An aborted run can leave its directory behind and process ids are reused, so the tree starts
    // empty.
    std::filesystem::remove_all(root);
    for (const char* dir : {"scenes", "levels", "templates"})
    {
        std::filesystem::create_directories(root / dir);
    }
    // The stream is a temporary, closed at the end of the statement, so each file is complete
    // before the check reads it.
    auto write = [&](const std::string& path, const std::string& text)
    { std::ofstream(root / path) << text; };
    // A site of two stages with three levels, its id left to each placement.
    write("templates/Site.json", R"({"name": "Site", "children": [{"name": "Inner",
        "components": [{"type": "ConstructionTrigger", "m_levels": [
            {"lootRequirements": [{"type": "Wood", "count": 3}]},
            {"lootRequirements": [{"type": "Stone", "count": 2}]}, {"lootRequirements": []}]},
          {"type": "UUID"}],
        "children": [{"name": "Start"}, {"name": "A"}, {"name": "B"}]}]})");
    // The extra text lands inside the "Inner" override right after the UUID part, so it has to
    // begin with a comma. The three closing braces end Inner, the overrides and the placement.
    auto place = [](const std::string& name, const std::string& id, const std::string& extra = "")
    {
        return R"({"template": "templates/Site.json", "name": ")" + name +
               R"(", "overrides": {"Inner": {"UUID": {"m_UUID": ")" + id + R"("})" + extra + "}}}";
    };
    // One correct site, the first use of "shared", and a site whose id is left empty.
    write("levels/A.json", R"({"name": "A", "components": [{"type": "LevelManager"}], "children": [)" +
                               place("One", "a-1") + "," + place("Two", "shared") + "," +
                               place("Nameless", "") + "]}");
    // Repeats "shared" from the other level. Short cuts the list to one level and also asks for 0
    // wood, which must give two separate messages.
    write(
        "levels/B.json",
        R"({"name": "B", "components": [{"type": "LevelManager"}], "children": [)" +
            place("Again", "shared") + "," +
            place(
                "Short", "b-1",
                R"(, "ConstructionTrigger": {"m_levels": [{"lootRequirements": [{"type": "Wood", "count": 0}]}]})") +
            "]}");
    // A is listed before B, and the repeated id is reported on B with A named as the earlier user.
    write("scenes/main.json", R"({"name": "Main", "objects": [{"name": "GM", "components": [
        {"type": "SceneTemplateManager", "m_sceneTemplates": ["levels/A.json", "levels/B.json"]}]}]})");

    const std::vector<std::string> problems = Engine::Assets::CheckAll(root.string());
    std::string all;
    for (const std::string& p : problems)
    {
        all += p + "\n";
    }
    // The template has a start child and two stages, so three levels are needed and the one level
    // of Short is too few. The lines are searched for in the joined text, so their order does not
    // matter.
    const char* expected[] = {
        "levels/A.json: Nameless/Inner: the site has no id",
        "levels/B.json: Again/Inner: the id 'shared' is already used by levels/A.json: Two/Inner",
        "levels/B.json: Short/Inner: m_levels: 1 levels for 2 stage objects (needs 3)",
        "levels/B.json: Short/Inner: m_levels[0].lootRequirements[0].count: 0 is not above 0",
    };
    for (const char* e : expected)
    {
        EXPECT_NE(all.find(e), std::string::npos) << e << "\nin:\n" << all;
    }
    // The correct placement must not be named anywhere, not even as the partner of another fault.
    EXPECT_EQ(all.find("One/Inner"), std::string::npos) << all;
    std::filesystem::remove_all(root);
}

} // namespace
