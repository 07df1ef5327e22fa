// Character status: hits and invulnerability, lethal hits and their events, stats from the stat
// table and the pets, the shared buffs, revive, and the type set-up.
#include "tests/game/characters/CharacterTestSupport.h"

#include "engine/core/Layers.h"

namespace
{
using namespace CharacterTest;

// Calls CharacterStatus directly and reads back health, events, stats, buffs and tags, stepping
// the world only where time has to pass. Characters come from the fixture's Make, which hands each
// status the fixture's save and data objects; a test edits those in place and the next GetStats
// sees the change. Timed checks count frames of 0.02 s, so their step counts are chosen to fall
// just before or just after a limit.
class CharacterStatusTest : public CharacterFixture
{
};

// A pet spawner below the player with the bonuses a test sets.
class PetStats final : public Behaviour, public Game::IPlayerPetStats
{
public:
    std::vector<Game::PetStatBonus> ActivePetStatBonuses() const override { return bonuses; }
    std::vector<Game::PetStatBonus> bonuses;
};

TEST_F(CharacterStatusTest, ShouldRefuseTheSecondHitOfAFrame)
{
    Character enemy = Make("Enemy", Vec3(0), 10);
    EXPECT_TRUE(enemy.status->TakeDamage(2, Vec3(0), false, 0));
    EXPECT_FALSE(enemy.status->TakeDamage(2, Vec3(0), false, 0))
        << "the first started 0.3 s of invulnerability";
    EXPECT_EQ(enemy.status->Health(), 8);
    // 15 frames would land right on the 0.3 s limit, where rounding could decide the result; the
    // 16th goes clearly past it.
    Steps(16); // 0.32 s
    EXPECT_TRUE(enemy.status->TakeDamage(2, Vec3(0), false, 0));
}

TEST_F(CharacterStatusTest, ShouldRaiseTheDamageEventsBeforeSettingALethalHitsHealthToZero)
{
    Character enemy = Make("Enemy", Vec3(0), 10);
    // The handlers below write to this by reference. Declared before the subscriptions, it is
    // destroyed after them.
    std::vector<std::string> log;
    Subscription own = enemy.status->OnDamageTaken.Subscribe(
        [&](int damage, bool died)
        {
            log.push_back("own " + std::to_string(damage) + (died ? " died " : " ") +
                          std::to_string(enemy.status->Health()));
        });
    Subscription shared = Game::CharacterStatus::OnCharDamageTaken.Subscribe(
        [&](Game::CharacterStatus* c, int, bool died)
        { log.push_back(std::string("shared") + (died ? " died " : " ") + std::to_string(c->Health())); });
    Subscription death = enemy.status->OnDeath.Subscribe(
        [&](Vec3) { log.push_back("death " + std::to_string(enemy.status->Health())); });
    EXPECT_TRUE(enemy.status->TakeDamage(15, Vec3(0), false, 0));
    // 10 - 15 = -5: both damage events still see the negative health, the character's own event
    // before the shared one, and only the death event sees it set to 0.
    EXPECT_EQ(log, (std::vector<std::string>{"own 15 died -5", "shared died -5", "death 0"}));
    EXPECT_TRUE(enemy.status->IsDead());
    EXPECT_FALSE(enemy.status->TakeDamage(1, Vec3(0), false, 0)) << "the dead take no hits";
}

TEST_F(CharacterStatusTest, ShouldReadPlayerStatsByEachStatsLevelAndAddThePetsTruncated)
{
    Game::Stats rows[4];
    // The rows differ in every stat set here, so a result tells which level it was read from: a
    // maximum health of 130 can only be row 3.
    for (int i = 0; i < 4; ++i)
    {
        rows[i].movementSpeed = 5.0f + i;
        rows[i].maxHealth = 100 + 10 * i;
        rows[i].strength = 1 + i;
        rows[i].lootValue = 20 + i;
        rows[i].lootCapacity = 30 + i;
    }
    data.m_playerStatsByLevel = {rows[0], rows[1], rows[2], rows[3]};
    // Speed reads level 1 (6), maximum health level 3 (130) and strength level 2 (3), while both
    // loot stats read level 0 (20 and 30).
    save.Data().m_statLevels = {1, 0, 3, 2, 0}; // by stat type
    Character player = Make("Player", Vec3(0));
    auto* pets = GameObject::Create("Pets")->AddComponent<PetStats>();
    pets->transform()->SetParent(player.go->transform());
    // The fraction in 2.9 tells truncation from rounding: 130 + 2 = 132, not 133. Speed is a float
    // and keeps its fraction, 6 + 0.25 = 6.25. The bonus of type None must not show up in any
    // stat.
    pets->bonuses = {{Game::StatType::MaxHealth, 2.9f},
                     {Game::StatType::MovementSpeed, 0.25f},
                     {Game::StatType::None, 7.0f}};
    // Make has already started the player, before the pets existed, so the start is run again by
    // hand.
    player.status->OnStart(); // finds the pet spawner

    const Game::Stats s = player.status->GetStats();
    EXPECT_FLOAT_EQ(s.movementSpeed, 6.25f);
    EXPECT_EQ(s.lootValue, 20);
    EXPECT_EQ(s.maxHealth, 132) << "row 3 plus 2.9 truncated";
    EXPECT_EQ(s.strength, 3);
    EXPECT_EQ(s.lootCapacity, 30);

    // Beyond the table (the constructor's table is empty): zero, not a crash.
    data.m_playerStatsByLevel.clear();
    // Without this the pets' bonuses would be added to the zeros expected from the empty table.
    pets->bonuses.clear();
    const Game::Stats none = player.status->GetStats();
    EXPECT_EQ(none.maxHealth, 0);
    EXPECT_EQ(none.movementSpeed, 0.0f);
}

TEST_F(CharacterStatusTest, ShouldShareThePlayersBuffsWithFriendsOnly)
{
    Character player = Make("Player", Vec3(0));
    Character enemy = Make("Enemy", Vec3(5, 0, 0));
    Character minion = Make("Minion", Vec3(-5, 0, 0));
    for (int i = 0; i < 4; ++i)
    {
        // The cast relies on the four buff types having the values 0 to 3. 30 s is long enough
        // that none runs out during the test.
        player.status->SetBuff(static_cast<Game::BuffType>(i), Game::BuffData{0.5f, 30.0f});
    }
    // Were this obeyed, it would clear the player's speed buff, and the first row of the table
    // below would fail.
    enemy.status->SetBuff(Game::BuffType::MovementSpeed, std::nullopt); // not the player: ignored
    struct Case
    {
        Game::BuffType type;
        bool player, enemy, minion;
    };
    // Speed and spin reach the minion, loot value and instant kill stay with the player, and the
    // enemy sees none of them.
    const Case cases[] = {
        {Game::BuffType::MovementSpeed, true, false, true},
        {Game::BuffType::LootValue, true, false, false},
        {Game::BuffType::InstantKill, true, false, false},
        {Game::BuffType::Spin, true, false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(player.status->GetBuff(c.type).has_value(), c.player) << static_cast<int>(c.type);
        EXPECT_EQ(enemy.status->GetBuff(c.type).has_value(), c.enemy) << static_cast<int>(c.type);
        EXPECT_EQ(minion.status->GetBuff(c.type).has_value(), c.minion) << static_cast<int>(c.type);
    }
    EXPECT_TRUE(player.status->HasAnyBuff());
    EXPECT_FALSE(enemy.status->HasAnyBuff());
}

TEST_F(CharacterStatusTest, ShouldRunBuffsDownInUnscaledTime)
{
    Character player = Make("Player", Vec3(0));
    player.status->SetBuff(Game::BuffType::Spin, Game::BuffData{1.0f, 0.01f});
    player.status->SetBuff(Game::BuffType::LootValue, Game::BuffData{1.0f, 10.0f});
    // The scale is global, so it is set back right after the one frame that needs it. That frame
    // still takes 0.02 s off each buff: 10 - 0.02 = 9.98.
    Time::SetTimeScale(0.0f); // paused game time: buffs still run
    Steps(1);
    Time::SetTimeScale(1.0f);
    EXPECT_FALSE(player.status->GetBuff(Game::BuffType::Spin)) << "0.01 s is gone after one frame";
    ASSERT_TRUE(player.status->GetBuff(Game::BuffType::LootValue));
    EXPECT_NEAR(player.status->GetBuff(Game::BuffType::LootValue)->timeLeft, 9.98f, 1e-4f);
    player.status->ClearBuff(Game::BuffType::LootValue);
    EXPECT_FALSE(player.status->HasAnyBuff());
}

TEST_F(CharacterStatusTest, ShouldKillNearbyEnemiesAndBeInvulnerableAfterARevive)
{
    Character player = Make("Player", Vec3(0));
    // The enemies stand on either side of the 5 m radius, at 4 m and 6 m. The friend at 1 m is
    // well inside it, so only its type can spare it.
    Character near = Make("Enemy", Vec3(4, 0, 0));
    Character far = Make("Enemy", Vec3(6, 0, 0));
    Character friendUnit = Make("PlayerUnit", Vec3(1, 0, 0));

    player.status->Revive();
    EXPECT_EQ(player.status->Health(), 10) << "reviving the living changes nothing";
    EXPECT_FALSE(near.status->IsDead());

    // Damage equal to the full health of 10 is already lethal.
    ASSERT_TRUE(player.status->TakeDamage(10, Vec3(1, 0, 0), false, 0));
    ASSERT_TRUE(player.status->IsDead());
    int revived = 0;
    Subscription onRevived = player.status->OnRevived.Subscribe([&] { ++revived; });
    player.status->Revive();
    EXPECT_EQ(revived, 1);
    EXPECT_EQ(player.status->Health(), 10);
    EXPECT_TRUE(near.status->IsDead()) << "within 5 m";
    EXPECT_FALSE(far.status->IsDead());
    EXPECT_FALSE(friendUnit.status->IsDead());
    EXPECT_FALSE(player.status->HealthBarCreated()) << "a revived player gets a new bar";
    EXPECT_TRUE(near.movement->IsKnockedBack()) << "with a knockback";
    Steps(1);

    EXPECT_FALSE(player.status->TakeDamage(1, Vec3(0), false, 0));
    // With the frame above this makes 141 frames, 2.82 s, still inside the 3 s. The 15 after it
    // bring the total to 3.12 s, past the end.
    Steps(140); // 2.8 s
    EXPECT_FALSE(player.status->TakeDamage(1, Vec3(0), false, 0)) << "3 s of invulnerability";
    Steps(15);
    EXPECT_TRUE(player.status->TakeDamage(1, Vec3(0), false, 0));
}

TEST_F(CharacterStatusTest, ShouldSetTagsAndLayersByType)
{
    struct Case
    {
        Game::CharacterType type;
        const char* tag;
        const char* layer; // nullptr: left as is
        bool logsError;
    };
    const Case cases[] = {
        {Game::CharacterType::Player, "Player", nullptr, false},
        {Game::CharacterType::PlayerUnit, "PlayerUnit", "Minion", false},
        {Game::CharacterType::EnemyUnit, "Enemy", "Enemy", false},
        {Game::CharacterType::Minion, "Minion", nullptr, true},
        {Game::CharacterType::Pet, "Pet", nullptr, true},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that an error logged by one row is not found again in the
        // next.
        Log::ClearCapture();
        GameObject* go = GameObject::Create("Character");
        // Starting from the player's tag means the other four types have to change it to pass.
        go->SetTag("Player");
        auto* status = go->AddComponent<Game::CharacterStatus>();
        status->SetCharacterType(c.type);
        EXPECT_EQ(go->tag(), c.tag);
        // A new object is on layer 0, so that is what "left as is" compares with.
        EXPECT_EQ(go->layer(), c.layer ? Layers::NameToLayer(c.layer) : 0) << c.tag;
        EXPECT_EQ(Log::Contains("character type not implemented", LogLevel::Error), c.logsError) << c.tag;
    }
}

} // namespace
