// assets check for loot: a pool lends its own type, and loot roots keep identity rotation and scale 1.
#include "game/loot/LootAssetChecks.h"
#include "engine/core/Assets.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace
{

// Builds a scene whose GameManager names two pools by path, wood first and stone second. Only the
// wood pool's template varies, so a reported problem can be traced to that argument.
nlohmann::json SceneWithPools(const char* woodTemplate)
{
    return nlohmann::json::parse(std::string(R"({"objects": [{"name": "GameManager", "components": [
        {"type": "GameManager", "m_objPoolsLoot": ["Pools/PoolWood", "Pools/PoolStone"]}],
        "children": [{"name": "Pools", "children": [
          {"name": "PoolWood", "components": [{"type": "ObjectPool", "m_template": ")") +
                                 woodTemplate + R"("}]},
          {"name": "PoolStone", "components": [{"type": "ObjectPool", "m_template": "templates/loot/Stone.json"}]}
        ]}]}]})");
}

TEST(LootAssetChecks, ShouldRejectAPoolWhoseTemplateIsNotItsType)
{
    TestSupport::CleanProcess clean;
    // The pools name shipped templates, so the root must be set before the check looks at what
    // they lend.
    Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
    EXPECT_TRUE(Game::CheckLootPools(SceneWithPools("templates/loot/Wood.json"), "scenes/x.json").empty());
    const auto problems = Game::CheckLootPools(SceneWithPools("templates/loot/Gold.json"), "scenes/x.json");
    // Stops the test on any other size, because the next lines index the first problem.
    ASSERT_EQ(problems.size(), 1u);
    // Index 0 is the wood entry of m_objPoolsLoot; the stone entry at index 1 is correct and must
    // add no problem.
    EXPECT_NE(problems[0].find("m_objPoolsLoot[0]"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("does not lend Wood"), std::string::npos) << problems[0];
}

TEST(LootAssetChecks, ShouldRejectALootRootThatIsRotatedOrScaled)
{
    // The first row leaves rotation and scale out and the second writes the neutral values; both
    // must pass, so a missing field counts as neutral.
    const struct
    {
        const char* json;
        const char* fragment; // "" = fine
    } cases[] = {
        {R"({"components": [{"type": "Loot"}]})", ""},
        {R"({"rotation": [0, 0, 0], "scale": [1, 1, 1], "components": [{"type": "Loot"}]})", ""},
        {R"({"rotation": [0, 90, 0], "components": [{"type": "Loot"}]})", "$.rotation"},
        {R"({"scale": [2, 2, 2], "components": [{"type": "Loot"}]})", "$.scale"},
        {R"({"components": [{"type": "BoxCollider"}]})", "has no Loot"},
    };
    for (const auto& c : cases)
    {
        const auto problems =
            Game::CheckLootTemplateRoot(nlohmann::json::parse(c.json), "templates/loot/X.json");
        // Tests the first character: an empty fragment starts with the terminating zero, which
        // marks a root that must pass.
        if (!*c.fragment)
        {
            EXPECT_TRUE(problems.empty()) << c.json;
        }
        else
        {
            // Exactly one problem per bad root, so a rotated root is not also blamed for its
            // scale.
            ASSERT_EQ(problems.size(), 1u) << c.json;
            EXPECT_NE(problems[0].find(c.fragment), std::string::npos) << problems[0];
        }
    }
}

} // namespace
