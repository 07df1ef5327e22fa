// Loot items, the carried stack and gathering, run in a world: slots, credits, capacity,
// payments, the collect delay, items that go while held, the stack that follows its character,
// and trees that break from the bottom up.
#include "game/loot/Loot.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "game/characters/RigidbodyDisabler.h"
#include "game/loot/LootCollectedText.h"
#include "game/loot/LootHolder.h"
#include "game/loot/Resource.h"
#include "helpers/core/FakeChild.h"
#include "tests/game/characters/CharacterTestSupport.h"

#include <glm/gtx/norm.hpp>

namespace
{
using namespace CharacterTest;
using Game::Loot;
using Game::LootHolder;
using Game::LootType;

// Adds a player with a loot holder and items on the ground to the character fixture. Table tests
// call Fresh before each row, then MakeHolder and MakeLoot, because both build objects in the
// current world.
class LootTest : public CharacterFixture
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        Configure();
    }
    void Configure()
    {
        // With a multiplier of 1 and no capacity limit, a pickup credits exactly its item value.
        // The capacity of 10 matters once a test turns the limit on.
        data.m_royalLootMultiplier = 1;
        data.m_lootCapacityEnabled = false;
        data.m_playerStatsByLevel[0].lootCapacity = 10;
    }
    // A fresh world for the next case of a table, set up as SetUp left the first.
    void Fresh()
    {
        Restart();
        LayerCollisionMatrix::Reload();
        data = Game::GameManagerData();
        // Emptied slots keep a saved buff of one row from changing the amounts of the next.
        save.Data().m_buffs = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        Game::Stats row;
        row.movementSpeed = 1.0f;
        row.maxHealth = 10;
        // Configure writes to entry 0 of this list, so the row has to be in place before it is
        // called.
        data.m_playerStatsByLevel = {row};
        Game::ICharacterContext::SetCurrent(&context);
        Game::IUnitRegistry::SetCurrent(&units);
        Configure();
    }

    // The player with a holder whose stack base sits at the character's back.
    LootHolder* MakeHolder(Vec3 position = Vec3(0.0f))
    {
        player = Make("Player", position);
        GameObject* base = GameObject::Create("StackBase");
        // Parented first and then placed in local space, so the offset is measured from the player
        // wherever it stands: 1 up and 0.3 behind.
        base->transform()->SetParent(player.go->transform(), false);
        base->transform()->SetLocalPosition(Vec3(0, 1, -0.3f));
        LootHolder* holder = player.go->AddComponent<LootHolder>();
        holder->UseData(&data);
        holder->m_lootParentTrans = base->transform();
        holder->m_charStatus = player.status;
        return holder;
    }

    // An idle item lying at `position`, collectable at once.
    Loot* MakeLoot(LootType type, Vec3 position, int value = 1, float height = 0.25f, float depth = 0.3f)
    {
        GameObject* go = GameObject::Create("Loot");
        go->SetTag("Loot");
        go->transform()->SetPosition(position);
        go->AddComponent<BoxCollider>();
        go->AddComponent<Helpers::FakeChild>();
        Loot* loot = go->AddComponent<Loot>();
        loot->m_lootType = type;
        loot->m_stackHeight = height;
        loot->m_stackDepth = depth;
        // Even a delay of 0 must be exceeded, not just reached, which is why a step follows Create
        // before the item is handed out.
        loot->m_collectDelay = 0.0f;
        // Called after the fields are filled in, and again by a test that changes the rotation
        // later.
        loot->Create({}, Vec3(0.0f), value);
        Steps(1); // past its collect delay of 0
        return loot;
    }

    Character player{};
};

TEST_F(LootTest, ShouldStackInColumnsAlongMinusXOfTheStackBase)
{
    LootHolder* holder = MakeHolder();
    // Items are 0.25 high, so the slots lie at 0, 0.25, 0.5, 0.75 and 1.0. A slot at exactly the
    // maximum is still used; the next would be at 1.25 and moves to a new column.
    holder->m_maxStackHeight = 1.0f;
    EXPECT_EQ(holder->GetNextLootPos(0), Vec3(0, 0, 0));
    const float expectedY[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (float y : expectedY)
    {
        // The current stack size is the index of the next free slot, so the position is asked for
        // before the item is pushed.
        EXPECT_EQ(holder->GetNextLootPos(holder->LootStack().size()), Vec3(0, y, 0));
        Loot* loot = MakeLoot(LootType::Wood, Vec3(3, 0, 0));
        holder->PushBackLootObject(loot, holder->GetNextLootPos(holder->LootStack().size()), false, 0.0f);
    }
    // The new column is shifted by the item's stack depth of 0.3 and starts again at height 0.
    EXPECT_EQ(holder->GetNextLootPos(5), Vec3(-0.3f, 0, 0)) << "the sixth item starts the next column";
}

TEST_F(LootTest, ShouldCreditTheRoundedAmountOfAPickup)
{
    // The buff adds to the royal multiplier: 1 + 1.5 gives 2.5 for an item worth 1, and 1 + 2.5
    // gives 3.5. Halves round to the even neighbour, hence 2 and 4 and not 3 and 4.
    struct Case
    {
        const char* name;
        int royal;
        std::optional<float> lootValueBuff;
        int itemValue;
        int expected;
    } cases[] = {
        {"royal multiplier 2", 2, std::nullopt, 1, 2},
        {"2.5 goes to the even 2", 1, 1.5f, 1, 2},
        {"3.5 goes to the even 4", 1, 2.5f, 1, 4},
        {"nothing is credited at 0", 1, std::nullopt, 0, 0},
    };
    for (const Case& c : cases)
    {
        Fresh();
        data.m_royalLootMultiplier = c.royal;
        LootHolder* holder = MakeHolder();
        if (c.lootValueBuff)
        {
            player.status->SetBuff(Game::BuffType::LootValue, Game::BuffData{*c.lootValueBuff, 60.0f});
        }
        Loot* loot = MakeLoot(LootType::Wood, Vec3(0.5f, 0, 0), c.itemValue);
        holder->CollectLootObject(loot);
        EXPECT_EQ(holder->GetLootCount(LootType::Wood), c.expected) << c.name;
        // An item that credits nothing is not taken, so it must not end up in the Held state.
        EXPECT_EQ(loot->State() == Game::LootState::Held, c.expected > 0) << c.name;
    }
}

TEST_F(LootTest, ShouldClipToCapacityThenRefuseWhileGoldIsNeverLimited)
{
    data.m_lootCapacityEnabled = true;
    LootHolder* holder = MakeHolder();
    // Leaves room for a single unit below the capacity of 10, so the item worth 3 that follows has
    // to be clipped.
    EXPECT_EQ(holder->AddLoot(LootType::Wood, 9, false), 9);
    Loot* three = MakeLoot(LootType::Wood, Vec3(0.5f, 0, 0), 3);
    holder->CollectLootObject(three);
    EXPECT_EQ(holder->GetLootCount(LootType::Wood), 10);
    // The value of the item is lowered from 3 to the 1 unit that fitted, so a later use of it
    // cannot bring back more than was credited.
    EXPECT_EQ(three->m_lootValue, 1) << "the item carries what was credited";
    EXPECT_TRUE(holder->HasReachedCapacity(LootType::Wood));
    Loot* more = MakeLoot(LootType::Wood, Vec3(0.5f, 0, 0), 1);
    holder->CollectLootObject(more);
    EXPECT_EQ(more->State(), Game::LootState::Idle) << "stays on the ground";
    // The return value is the amount really credited, which is 0 at the limit. With the last
    // argument set, the same call goes past it, from 10 to 15.
    EXPECT_EQ(holder->AddLoot(LootType::Wood, 5, false), 0);
    EXPECT_EQ(holder->AddLoot(LootType::Wood, 5, false, std::nullopt, std::nullopt, true, true), 5)
        << "an ad reward ignores the limit";
    // 500 is far above the capacity of 10 while the limit is on, so gold must skip the check
    // altogether.
    Loot* gold = MakeLoot(LootType::Gold, Vec3(0.5f, 0, 0), 500);
    holder->CollectLootObject(gold);
    EXPECT_EQ(holder->GetLootCount(LootType::Gold), 500);
    EXPECT_FALSE(holder->HasReachedCapacity(LootType::Gold));
}

TEST_F(LootTest, ShouldPayVisibleItemsOnlyWhenTheHiddenUnitsDoNotCover)
{
    // The first 15 units are visible items and the rest are hidden. Owning 20 leaves 5 hidden, so
    // paying 10 takes those 5 and 5 items, and 10 items stay. Owning 40 leaves 25 hidden, enough
    // to keep all 15 items. Paying 20 out of 15 empties both and stops at 0.
    struct Case
    {
        int owned;
        int pay;
        std::size_t visibleLeft;
        int countLeft;
    } cases[] = {{20, 10, 10, 10}, {40, 10, 15, 30}, {15, 20, 0, 0}};
    for (const Case& c : cases)
    {
        Fresh();
        LootHolder* holder = MakeHolder();
        holder->m_maxLootCount = 20;
        for (int i = 0; i < 15; ++i)
        {
            // Pushing puts an item on the stack without changing the count; the units are credited
            // by the AddLoot call after the loop.
            holder->PushBackLootObject(MakeLoot(LootType::Wood, Vec3(2, 0, 0)),
                                       holder->GetNextLootPos(holder->LootStack().size()), false, 0.0f);
        }
        // The last argument keeps AddLoot from adding visible items of its own, so the stack stays
        // at the 15 pushed above.
        holder->AddLoot(LootType::Wood, c.owned, false, std::nullopt, std::nullopt, false);
        holder->RemoveLoot(LootType::Wood, c.pay, Vec3(10, 0, 0), nullptr);
        EXPECT_EQ(holder->LootStack().size(), c.visibleLeft) << c.owned << " paying " << c.pay;
        EXPECT_EQ(holder->GetLootCount(LootType::Wood), c.countLeft) << c.owned << " paying " << c.pay;
    }
}

TEST_F(LootTest, ShouldNotBeCollectableAtExactlyItsCollectDelay)
{
    Loot* loot = MakeLoot(LootType::Wood, Vec3(0, 0, 0));
    loot->m_collectDelay = 1.0f;
    loot->SetStateIdle(); // the delay counts from now
    // 0.25 has an exact binary value, so four steps add up to 1.0 without rounding. That lets the
    // test tell "more than the delay" from "at least the delay".
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(loot->CanBeCollectedNow());
        world->Step(0.25, m_realtime += 0.25);
    }
    EXPECT_FALSE(loot->CanBeCollectedNow()) << "at exactly 1.0 s";
    world->Step(0.02, m_realtime += 0.02);
    EXPECT_TRUE(loot->CanBeCollectedNow());
}

TEST_F(LootTest, ShouldLeaveTheStackWhenDestroyedWhileHeld)
{
    LootHolder* holder = MakeHolder();
    Loot* a = MakeLoot(LootType::Stone, Vec3(1, 0, 0));
    Loot* b = MakeLoot(LootType::Stone, Vec3(1, 0, 0));
    holder->PushBackLootObject(a, holder->GetNextLootPos(0), false, 0.0f);
    holder->PushBackLootObject(b, holder->GetNextLootPos(1), false, 0.0f);
    // The item has to take itself out of its holder's stack; otherwise the stack would keep an
    // entry for a destroyed object.
    a->DestroyMe();
    a->DestroyMe(); // once only
    ASSERT_EQ(holder->LootStack().size(), 1u);
    // The second DestroyMe must not remove another entry, so the item left over has to be b.
    EXPECT_EQ(holder->LootStack()[0].Get(), b);
}

TEST_F(LootTest, ShouldSettleARotatedItemExactlyOnItsSlotOfARotatedMovingStack)
{
    // The player is off the origin and turned, and the stack base is turned again below, so a slot
    // worked out in world space or without the parent's rotation would miss.
    LootHolder* holder = MakeHolder(Vec3(2, 0, 3));
    player.go->transform()->SetRotation(Math::Euler(Vec3(0, 70, 0)));
    holder->LootParent()->SetLocalRotation(Math::Euler(Vec3(0, -90, 0)));
    Loot* loot = MakeLoot(LootType::Wood, Vec3(4, 0, 1));
    loot->transform()->SetRotation(Math::Euler(Vec3(0, 35, 0)));
    // MakeLoot already called Create while the item was unrotated. Calling it again makes the item
    // remember the 35 degrees, and the step below takes it past its collect delay once more.
    loot->Create({}, Vec3(0.0f), 1); // keeps the rotation it was created with
    const Quat created = loot->transform()->localRotation();
    Steps(1);
    holder->CollectLootObject(loot);
    for (int i = 0; i < 200; ++i)
    {
        // Set again for every step so the player keeps moving. The item must chase a moving slot,
        // not a point fixed at the time of the pickup.
        player.body->SetVelocity(Vec3(1.0f, 0, 0.5f)); // the player walks on
        Steps();
    }
    const Transform* base = holder->LootParent();
    // The item comes to rest half its height above the base, so its lower face touches the slot.
    const Vec3 slot = base->TransformPoint(Vec3(0, loot->GetHeight() * 0.5f, 0));
    EXPECT_LT(glm::distance(loot->Position(), slot), 1e-3f);
    const Quat expected = base->rotation() * created;
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_GT(std::abs(glm::dot(loot->transform()->rotation(), expected)), 0.99999f);
}

TEST_F(LootTest, ShouldWriteTheCollectedTexts)
{
    // The first number of a pair is the kind of gain and the second the amount. A loss shows its
    // own minus without a plus, and 1500 is shortened to 1.5K.
    const std::pair<std::pair<int, int>, const char*> cases[] = {
        {{0, 3}, "+3"},
        {{1, -2}, "-2"},
        {{Game::LootCollectedText::EXPERIENCE, 5}, "+5 EXP"},
        {{2, 1500}, "+1.5K"}};
    for (const auto& [input, text] : cases)
    {
        EXPECT_EQ(Game::LootCollectedText::FormatText(input.first, input.second), text);
    }
}

// Trees of stacked segments break from the bottom; an instant kill takes one whole tree.
class TreeTest : public LootTest
{
protected:
    GameObject* Tree(Vec3 at)
    {
        std::string error;
        auto t = Template::LoadAsset("templates/resources/Tree.json", error);
        EXPECT_TRUE(t) << error;
        GameObject* tree = Instantiate(*t, at, Quat(1, 0, 0, 0));
        return tree;
    }
    // Looks the segments up anew on each call, so broken ones drop out of the count while a list
    // taken earlier keeps its order.
    static std::vector<Game::Resource*> Segments(GameObject* tree)
    {
        return tree->GetComponentsInChildren<Game::Resource>();
    }
};

TEST_F(TreeTest, ShouldBreakOnlyAGroundedSegmentAndUnderInstantKillTheWholeTree)
{
    Ground();
    // Called for its side effect: it creates the player, whose status is passed with every hit
    // below.
    LootHolder* holder = MakeHolder(Vec3(1, 0, 0));
    (void)holder;
    GameObject* a = Tree(Vec3(0, 0, 0));
    GameObject* b = Tree(Vec3(4, 0, 0));
    // 150 steps of 0.02 s are 3 s, enough for the segments to come to rest so that the bottom one
    // counts as grounded.
    Steps(150); // held still for a second, then settled
    std::vector<Game::Resource*> segments = Segments(a);
    // The indices up to 2 are used below. Index 0 is the bottom segment.
    ASSERT_EQ(segments.size(), 3u);
    Game::Resource::HitByWeapon(segments[1], player.status, Vec3(1, 0, 0));
    Steps(1);
    EXPECT_EQ(Segments(a).size(), 3u) << "the second segment does not rest on the ground";
    Game::Resource::HitByWeapon(segments[0], player.status, Vec3(1, 0, 0));
    Steps(1);
    EXPECT_EQ(Segments(a).size(), 2u) << "the bottom segment breaks";

    player.status->SetBuff(Game::BuffType::InstantKill, Game::BuffData{1.0f, 60.0f});
    // Index 2 is the top segment, which does not rest on the ground, so the buff has to lift the
    // grounded rule as well.
    Game::Resource::HitByWeapon(Segments(b)[2], player.status, Vec3(1, 0, 0));
    Steps(1);
    EXPECT_TRUE(Segments(b).empty()) << "one hit takes the whole tree";
    EXPECT_EQ(Segments(a).size(), 2u) << "and only that tree";
}

TEST(LootRandomTest, ShouldDrawChancesHalfOpen)
{
    // A fixed seed makes the draws the same on every run, so the tolerance below cannot fail by
    // chance now and then.
    RandomSource source(7);
    int met = 0;
    constexpr int N = 20000;
    for (int i = 0; i < N; ++i)
    {
        const float r = source.ValueHalfOpen();
        // With 1 excluded, a chance of 1 is met by every draw under the same r < chance test; with
        // 0 included, a chance of 0 is met by none.
        ASSERT_LT(r, 1.0f);
        ASSERT_GE(r, 0.0f);
        EXPECT_FALSE(r < 0.0f) << "a chance of 0 is never met";
        met += r < 0.1f;
    }
    // About 2000 of 20000 draws should fall below 0.1. The spread of that share is near 0.002, so
    // 0.01 leaves ample room.
    EXPECT_NEAR(met / double(N), 0.1, 0.01);
}

} // namespace
