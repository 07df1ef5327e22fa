// `assets check` on a level's fighting: a wave entry without a template or with an empty spawn
// point, an enemy or unit template without UnitInput, CharacterStatus or death handler, and a
// formation without slot counts are each named; a complete level passes.
#include "engine/core/Assets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Writes a small asset tree to a temporary directory, runs Assets::CheckAll on it and searches the
// returned problem texts. SetUp lays down a scene that refers to levels/L.json and two templates,
// one complete and one not; WriteLevel must then supply the level before Check is called. The test
// first checks a complete level, then overwrites the same file with a broken one of the same
// structure, so the problems found come from the parts that changed.
class CombatAssetChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        root =
            std::filesystem::temp_directory_path() / ("tollbrook-combatcheck-" + std::to_string(::getpid()));
        // Clears what an interrupted run with the same id may have left behind.
        std::filesystem::remove_all(root);
        for (const char* dir : {"scenes", "levels", "templates"})
            std::filesystem::create_directories(root / dir);
        Write("scenes/main.json", R"({"name": "Main", "objects": [{"name": "GM", "components": [
            {"type": "SceneTemplateManager", "m_sceneTemplates": ["levels/L.json"]}]}]})");
        Write("templates/Good.json", R"({"name": "Good", "tag": "Enemy", "components": [
            {"type": "UnitInput"}, {"type": "CharacterStatus"}, {"type": "UnitDeathHandler"}]})");
        // Has the status but neither the input nor a death handler, so the check must name two
        // gaps and stay silent on the third.
        Write("templates/Bare.json",
              R"({"name": "Bare", "tag": "Enemy", "components": [{"type": "CharacterStatus"}]})");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // later Check reads it. An existing file is replaced. The directory must already exist, as
    // ofstream creates none.
    void Write(const std::string& path, const std::string& text) const { std::ofstream(root / path) << text; }
    std::vector<std::string> Check() const { return Engine::Assets::CheckAll(root.string()); }
    static bool Has(const std::vector<std::string>& problems, const std::string& fragment)
    {
        for (const std::string& p : problems)
            if (p.find(fragment) != std::string::npos) return true;
        return false;
    }
    // The arguments are pasted into the JSON as they are: entries is a list of objects without the
    // outer brackets, slots a whole array, unitTemplate a bare path. The order of the children
    // matters, because the test expects problem paths with Waves at children[1] and its spawner at
    // components[0].
    void WriteLevel(const std::string& entries, const std::string& slots, const std::string& unitTemplate)
    {
        Write("levels/L.json", R"({"name": "L", "components": [{"type": "LevelManager"}], "children": [
            {"name": "P1"},
            {"name": "Waves", "components": [{"type": "EnemySpawner", "m_waves": [{"enemySpawns": [)" +
                                   entries + R"(]}]}]},
            {"name": "Formation", "components": [{"type": "UnitGrid", "m_gridSlotsByUpgradeLevel": )" +
                                   slots +
                                   R"(}], "children": [{"name": "Spawner", "components": [
                {"type": "UnitSpawner", "m_unitTemplate": ")" +
                                   unitTemplate + R"(", "m_unitGrid": "Formation"}]}]}]})");
    }
    std::filesystem::path root;
};

TEST_F(CombatAssetChecksTest, ShouldNameBrokenWaveEntriesFightersAndFormations)
{
    WriteLevel(R"({"enemyTemplate": "templates/Good.json", "spawnPoints": ["P1"]})", "[2, 4]",
               "templates/Good.json");
    std::vector<std::string> problems = Check();
    // The streamed front() is evaluated only when the expectation fails, and then the list is not
    // empty.
    EXPECT_TRUE(problems.empty()) << problems.front();

    // Entry 0 lacks its template, entry 1 has an empty second spawn point, and entry 2 names the
    // incomplete template.
    WriteLevel(
        R"({"spawnPoints": ["P1"]}, {"enemyTemplate": "templates/Good.json", "spawnPoints": ["P1", ""]},
                  {"enemyTemplate": "templates/Bare.json", "spawnPoints": ["P1"]})",
        "[]", "templates/Bare.json");
    problems = Check();
    const std::string spawner = "levels/L.json: $.children[1].components[0].m_waves[0].enemySpawns";
    EXPECT_TRUE(Has(problems, spawner + "[0].enemyTemplate: no enemy template"));
    EXPECT_TRUE(Has(problems, spawner + "[1].spawnPoints[1]: no spawn point"));
    // P1 is a valid point, so only index 1 of that list may be reported.
    EXPECT_FALSE(Has(problems, spawner + "[1].spawnPoints[0]"));
    EXPECT_TRUE(Has(problems, "templates/Bare.json has no UnitInput at its root"));
    EXPECT_TRUE(Has(problems, "templates/Bare.json has no death handler at its root"));
    EXPECT_FALSE(Has(problems, "templates/Bare.json has no CharacterStatus"));
    EXPECT_TRUE(Has(problems, "levels/L.json: Formation: UnitGrid.m_gridSlotsByUpgradeLevel: empty"));
}

} // namespace
