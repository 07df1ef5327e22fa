// Functions: the tag table both ways, the hostility table over every type and tag, the range
// query's filter and order, the stat texts (with float values a hair below their decimal) and
// the random throw's shape.
#include "game/core/Functions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Game::CharacterType;
using Game::Functions;
using Game::StatType;

// Compares the static helpers of Functions with literal tables and worked numbers. The tag,
// hostility and stat text tests hold no state and can run alone. The range tests go through a
// fixture that puts its own unit registry in place as the current one, because FindUnitsInRange
// takes its units from there and not from a parameter. The random throw is checked first with its
// randomness at zero, then over a seeded run.
TEST(FunctionsTagTest, ShouldMapEveryTypeToItsTagAndBack)
{
    struct Row
    {
        CharacterType type;
        const char* tag;
    };
    const Row rows[] = {
        {CharacterType::Player, "Player"},         {CharacterType::Minion, "Minion"},
        {CharacterType::EnemyUnit, "Enemy"},       {CharacterType::Pet, "Pet"},
        {CharacterType::PlayerUnit, "PlayerUnit"},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(Functions::GetTagByCharacterType(r.type), r.tag);
        EXPECT_EQ(Functions::GetCharacterTypeByTag(r.tag), r.type) << r.tag;
    }
    // The lookup is exact: "EnemyUnit" is the enumerator's name and not its tag, "enemy" differs
    // in case alone, and both end as None like the empty string.
    for (const char* other : {"EnemyUnit", "enemy", "Untagged", "", "Loot"})
    {
        EXPECT_EQ(Functions::GetCharacterTypeByTag(other), CharacterType::None) << other;
    }
    EXPECT_EQ(Functions::GetTagByCharacterType(CharacterType::None), "");
    EXPECT_EQ(Functions::GetTagByCharacterType(CharacterType::Count), "");
}

// Hostility is not symmetric: a minion is hostile to the tag "Enemy", but an enemy unit is not
// hostile to "Minion".
TEST(FunctionsHostilityTest, ShouldFollowTheHostilityTableForEveryTypeAndTag)
{
    // The order here fixes the meaning of each column in `hostile`. A new tag needs a wider array,
    // a longer loop and one more value in each row.
    const char* tags[] = {"Player", "Minion", "Enemy", "Pet", "PlayerUnit", "Untagged"};
    struct Row
    {
        CharacterType you;
        bool hostile[6]; // to the tags above, in order
    };
    const Row table[] = {
        {CharacterType::Player, {false, false, true, false, false, false}},
        {CharacterType::Minion, {false, false, true, false, false, false}},
        {CharacterType::EnemyUnit,
         {true, false, false, false, true, false}}, // minions and pets are not targets
        {CharacterType::Pet, {false, false, false, false, false, false}},
        {CharacterType::PlayerUnit, {false, false, true, false, false, false}},
        {CharacterType::None, {false, false, false, false, false, false}},
    };
    for (const Row& row : table)
    {
        for (int t = 0; t < 6; ++t)
        {
            EXPECT_EQ(Functions::IsTagHostile(row.you, tags[t]), row.hostile[t])
                << Engine::EnumName(row.you) << " vs " << tags[t];
        }
    }
}

// This list is not simply the tag table read by row: a minion is hostile to the tag "Enemy" there,
// yet its list of hostile types is empty here.
TEST(FunctionsHostilityTest, ShouldListTheHostileTypesOfEachSide)
{
    using V = std::vector<CharacterType>;
    EXPECT_EQ(Functions::GetHostileTypes(CharacterType::Player), V{CharacterType::EnemyUnit});
    EXPECT_EQ(Functions::GetHostileTypes(CharacterType::PlayerUnit), V{CharacterType::EnemyUnit});
    // Vector equality checks the order too, so PlayerUnit has to come before Player. The extra
    // parentheses keep the preprocessor from splitting the macro argument at the comma inside the
    // braces.
    EXPECT_EQ(Functions::GetHostileTypes(CharacterType::EnemyUnit),
              (V{CharacterType::PlayerUnit, CharacterType::Player}));
    for (CharacterType t : {CharacterType::Minion, CharacterType::Pet, CharacterType::None})
    {
        EXPECT_TRUE(Functions::GetHostileTypes(t).empty()) << Engine::EnumName(t);
    }
}

class FunctionsRangeTest : public TestSupport::WorldTest
{
protected:
    // The registry is made current after the base set-up, so nothing done there can replace it.
    void SetUp() override
    {
        WorldTest::SetUp();
        Game::IUnitRegistry::SetCurrent(&registry);
    }
    // The type goes to the registry alone and no tag is set on the object, so the query has to
    // take the type from the registration. The order of the calls is the registry order the test
    // below compares.
    Game::CharacterStatus* Unit(const char* name, CharacterType type, Engine::Vec3 position)
    {
        Engine::GameObject* go = Engine::GameObject::Create(name);
        go->transform()->SetPosition(position);
        auto* status = go->AddComponent<Game::CharacterStatus>();
        registry.Add(status, type);
        return status;
    }
    // Joining the names in hit order lets one string comparison check both which units were found
    // and their order.
    static std::string Names(const std::vector<Game::UnitHit>& hits)
    {
        std::string out;
        for (const Game::UnitHit& h : hits)
        {
            out += (out.empty() ? "" : ",") + h.unit->gameObject()->name();
        }
        return out;
    }
    Game::UnitRegistry registry;
};

// The distances are 4, 1, 0.5, 5, 3 and 9. The pet fails on type, the units at 5 and 9 fail the
// strict "less than 5", and 4, 1 and 3 remain. The unit at 3 is straight above the centre, so
// height counts in the distance.
TEST_F(FunctionsRangeTest, ShouldKeepTheRegistryOrderAndTheTypesAskedForStrictlyInsideTheRange)
{
    Unit("FarEnemy", CharacterType::EnemyUnit, {4, 0, 0});
    Unit("NearEnemy", CharacterType::EnemyUnit, {1, 0, 0});
    Unit("Pet", CharacterType::Pet, {0.5f, 0, 0});
    Unit("EdgeEnemy", CharacterType::EnemyUnit, {0, 0, 5}); // exactly at the range
    Unit("Unit", CharacterType::PlayerUnit, {0, 3, 0});
    Unit("OutOfRange", CharacterType::EnemyUnit, {9, 0, 0});
    // It has a wanted type and stood at distance 1, so it would be among the hits if destroyed
    // units were still reported.
    Engine::Object::DestroyImmediate(Unit("GoneEnemy", CharacterType::EnemyUnit, {0, 0, 1})->gameObject());

    const CharacterType wanted[] = {CharacterType::EnemyUnit, CharacterType::PlayerUnit};
    const auto hits = Functions::FindUnitsInRange(wanted, {0, 0, 0}, 5.0f);
    EXPECT_EQ(Names(hits), "FarEnemy,NearEnemy,Unit") << "registry order, not distance order";
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_FLOAT_EQ(hits[0].distance, 4.0f);
    EXPECT_FLOAT_EQ(hits[2].distance, 3.0f);

    // A radius of 100 covers all the units, so the empty result can come from the empty type list
    // alone.
    EXPECT_TRUE(Functions::FindUnitsInRange({}, {0, 0, 0}, 100.0f).empty()) << "no types, no units";
}

TEST_F(FunctionsRangeTest, ShouldFindNothingAndSayWhyWithoutACurrentLevel)
{
    // The enemy stands at the very centre of the query, so the empty answer is due to the missing
    // registry and not to distance.
    Unit("Enemy", CharacterType::EnemyUnit, {0, 0, 0});
    Game::IUnitRegistry::SetCurrent(nullptr);
    const CharacterType wanted[] = {CharacterType::EnemyUnit};
    EXPECT_TRUE(Functions::FindUnitsInRange(wanted, {0, 0, 0}, 5.0f).empty());
    EXPECT_TRUE(
        Engine::Log::Contains("FindUnitsInRange: there is no current level", Engine::LogLevel::Error));
}

// Speed is stored as a fraction and shown times 100, while the other stats are shown as they are.
// Decimals are cut and not rounded: 10.9 health gives 10, and 0.159 speed gives 15. The values
// None and Count give an empty text.
TEST(FunctionsFormatStatTest, ShouldShowEachStatAsAWholeNumberBonus)
{
    struct Case
    {
        StatType type;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {StatType::MovementSpeed, 0.15f, "SPEED +15"},
        {StatType::MovementSpeed, 0.53f, "SPEED +53"}, // 0.53f * 100 is 52.99999...
        {StatType::MovementSpeed, 0.29f, "SPEED +29"},
        {StatType::MovementSpeed, 0.0f, "SPEED +0"},
        {StatType::MovementSpeed, 0.159f, "SPEED +15"}, // still truncates
        {StatType::LootValue, 2.0f, "LOOT +2"},
        {StatType::MaxHealth, 10.9f, "HEALTH +10"},
        {StatType::Strength, 3.0f, "STRENGTH +3"},
        {StatType::LootCapacity, 25.0f, "CAPACITY +25"},
        {StatType::None, 5.0f, ""},
        {StatType::Count, 5.0f, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Functions::FormatStat(c.type, c.value), c.expected)
            << Engine::EnumName(c.type) << " " << c.value;
    }
}

TEST(FunctionsRandomForceTest, ShouldThrowUpOrLevelNeverDownAndScaled)
{
    // Without randomness the rule shows: normalised, height at least 0, times the scale.
    const Engine::Vec3 level = Functions::GetRandomForce(2.0f, {0, -1, 1}, 0.0f);
    // {0, -1, 1} normalises to about (0, -0.707, 0.707), then the height is raised to 0 and the
    // scale 2 gives z = 1.414. Raising the height before normalising would give z = 2.
    EXPECT_NEAR(level.x, 0.0f, 1e-6f);
    EXPECT_NEAR(level.y, 0.0f, 1e-6f);
    EXPECT_NEAR(level.z, 2.0f * 0.70710678f, 1e-5f);
    const Engine::Vec3 tiny = Functions::GetRandomForce(3.0f, {0.001f, 0.001f, 0}, 0.0f);
    // The input goes straight to the scale: 0.001 * 3 = 0.003. Normalised, x would be about 2.12.
    EXPECT_NEAR(tiny.x, 0.003f, 1e-6f) << "a vector this short is not normalised";

    // A fixed seed makes the 200 throws the same in each run, so a failure can be repeated.
    Engine::Random::InitState(7);
    for (int i = 0; i < 200; ++i)
    {
        const Engine::Vec3 f = Functions::GetRandomForce(5.0f, {1, 0, 0}, 0.5f);
        EXPECT_GE(f.y, 0.0f);
        // A normalised direction has length 1 and raising a negative height to 0 can only shorten
        // it, so the scale is the upper bound. The 1e-4 allows for float rounding.
        EXPECT_LE(glm::length(f), 5.0f + 1e-4f);
        EXPECT_GT(f.x, 0.0f) << "an offset of at most 0.5 cannot turn the throw around";
    }
}

} // namespace
