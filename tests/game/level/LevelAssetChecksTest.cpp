// `assets check` on the main scene's levels: a main scene without level templates, and a level
// template without a LevelManager or without any scene-template component, are each named.
#include "engine/core/Assets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Writes small scene and level files under a temporary root, runs the asset check over that root
// and searches the returned problems for text fragments. The test first checks a main scene that
// lists no levels, then overwrites it with one listing four levels whose components differ. Each
// write has to come before the check that should see it, and SetUp has to create the two
// directories first.
class LevelAssetChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root =
            std::filesystem::temp_directory_path() / ("tollbrook-levelcheck-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "scenes");
        std::filesystem::create_directories(root / "levels");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // An existing file is replaced. The temporary stream closes at the end of the statement, so
    // the text is on disk before a following Check reads it.
    void Write(const std::string& path, const std::string& text) const { std::ofstream(root / path) << text; }
    std::vector<std::string> Check() const { return Engine::Assets::CheckAll(root.string()); }
    // Matches substrings, so a bare file path covers every problem reported for that file.
    static bool Has(const std::vector<std::string>& problems, const std::string& fragment)
    {
        for (const std::string& p : problems)
        {
            if (p.find(fragment) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
    std::filesystem::path root;
};

TEST_F(LevelAssetChecksTest, ShouldNameAMainSceneWithoutLevelsAndLevelsWithoutTheirComponents)
{
    Write(
        "scenes/main.json",
        R"({"name": "Main", "objects": [{"name": "GM", "components": [{"type": "SceneTemplateManager"}]}]})");
    EXPECT_TRUE(
        Has(Check(), "scenes/main.json: $.objects[0].components[0].m_sceneTemplates: no level templates"));

    Write("levels/Good.json", R"({"name": "Good", "components": [{"type": "LevelManager"}]})");
    Write("levels/BaseOnly.json", R"({"name": "BaseOnly", "components": [{"type": "SceneTemplateBase"}]})");
    Write("levels/Bare.json", R"({"name": "Bare"})");
    // Has no components of its own; its LevelManager can only come from the template it names.
    Write("levels/Nested.json", R"({"template": "levels/Good.json", "name": "Nested"})");
    Write("scenes/main.json", R"({"name": "Main", "objects": [{"name": "GM", "components": [
        {"type": "SceneTemplateManager",
         "m_sceneTemplates": ["levels/Good.json", "levels/BaseOnly.json", "levels/Bare.json",
                              "levels/Nested.json"]}]}]})");
    const std::vector<std::string> problems = Check();
    // Only the path is given, so a problem of whatever kind naming this level fails the test.
    EXPECT_FALSE(Has(problems, "levels/Good.json")) << "a LevelManager is a SceneTemplateBase";
    EXPECT_FALSE(Has(problems, "levels/Nested.json")) << "an instance of a level has its base's LevelManager";
    EXPECT_TRUE(Has(problems, "levels/BaseOnly.json: $: the level's root has no LevelManager"));
    // The two requirements are reported separately: BaseOnly misses just the LevelManager, while
    // Bare misses both.
    EXPECT_FALSE(Has(problems, "levels/BaseOnly.json: $: the level's root has no SceneTemplateBase"));
    EXPECT_TRUE(Has(problems, "levels/Bare.json: $: the level's root has no SceneTemplateBase"));
    EXPECT_TRUE(Has(problems, "levels/Bare.json: $: the level's root has no LevelManager"));
}

} // namespace
