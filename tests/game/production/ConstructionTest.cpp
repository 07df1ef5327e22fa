// Construction sites run in a world: payment while the player stands in the trigger, stage
// changes after their delays in both modes, the payment block, finishing (event, skin offer),
// restore from the save, the floating display, and broken configurations that stay harmless.
#include "engine/core/Template.h"
#include "engine/text/WorldText.h"
#include "game/core/GameEvents.h"
#include "game/loot/LootHolder.h"
#include "game/production/ConstructionDisplay.h"
#include "game/production/ConstructionTrigger.h"
#include "game/save/UUID.h"
#include "game/ui/GameUIManager.h"
#include "helpers/events/EventManager.h"
#include "tests/game/characters/CharacterTestSupport.h"

#include <functional>

namespace
{
using namespace CharacterTest;
using Game::ConstructionLevel;
using Game::ConstructionTrigger;
using Game::LootHolder;
using Game::LootRequirement;
using Game::LootType;

constexpr LootType WOOD = LootType::Wood;
constexpr LootType STONE = LootType::Stone;

std::vector<LootRequirement> Needs(std::initializer_list<std::pair<LootType, int>> list)
{
    std::vector<LootRequirement> out;
    for (const auto& [type, count] : list)
    {
        out.push_back({type, count, 0});
    }
    return out;
}

// Registers itself when constructed, so a test creates it before the site can finish. It keeps the
// names in order, which lets a test check both the content and the number of events.
class FinishedRecorder final : public Helpers::IEventListener
{
public:
    FinishedRecorder() { Helpers::EventManager::AddListener(this, Game::Event_ConstructionFinished::ID); }
    void OnEvent(const Helpers::BaseEvent& e) override
    {
        // The downcast holds because the listener is registered for this one event id.
        names.push_back(static_cast<const Game::Event_ConstructionFinished&>(e).name);
    }
    std::vector<std::string> names;
};

// Tests build a player and a site, put loot in the holder and let time pass. While the two
// overlap, the site takes loot during the steps, and stages follow after their delays. Table tests
// call Fresh first, since Restart replaces the world that the objects live in.
class ConstructionTest : public CharacterFixture
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        Configure();
    }
    void Configure()
    {
        data.m_lootCapacityEnabled = false;
        // Kept apart from the 0.5 s stage delays of MakeSite, so a test can tell the payment
        // block, the camera's return and the stage change from one another by time.
        data.m_constructionDelayPayAfterUpgrade = 1.0f;
        data.m_constructionDelayCameraReset = 3.0f;
        // Created again for each world, so popup requests of an earlier row are not counted.
        ui = GameObject::Create("UI")->AddComponent<Game::GameUIManager>();
    }
    // A fresh world for the next case of a table.
    void Fresh()
    {
        Restart();
        LayerCollisionMatrix::Reload();
        data = Game::GameManagerData();
        // Sites write their progress to the save. Without a new one, the next row would find the
        // record left under the same id.
        save = Game::SaveDataManager();
        save.Data().m_buffs = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        save.Data().m_statLevels = {0, 0, 0, 0, 0};
        Game::Stats row;
        row.movementSpeed = 1.0f;
        row.maxHealth = 10;
        data.m_playerStatsByLevel = {row};
        Game::ICharacterContext::SetCurrent(&context);
        Game::IUnitRegistry::SetCurrent(&units);
        // These refer to objects of the world that was just replaced, so they are cleared until
        // MakePlayer or a test sets them again.
        context.player = {};
        context.rig = {};
        Configure();
    }

    // The player, its holder on the character's root, standing at `position`.
    LootHolder* MakePlayer(Vec3 position = Vec3(0.0f))
    {
        player = Make("Player", position);
        GameObject* base = GameObject::Create("StackBase");
        base->transform()->SetParent(player.go->transform(), false);
        base->transform()->SetLocalPosition(Vec3(0, 1, -0.3f));
        holder = player.go->AddComponent<LootHolder>();
        holder->UseData(&data);
        holder->m_lootParentTrans = base->transform();
        holder->m_charStatus = player.status;
        // The context is told who the player is, which the camera test relies on when it expects
        // the camera to follow the player.
        context.player = player.status;
        return holder;
    }

    // A site of `stages` stage objects at `position` with a 4 m trigger; `configure` runs before
    // the site is created, with the children in place (child 0 "Start", then "Stage 0"...).
    ConstructionTrigger* MakeSite(int stages, const std::function<void(ConstructionTrigger&)>& configure,
                                  Vec3 position = Vec3(0.0f), const std::string& id = "site")
    {
        GameObject* go = GameObject::Create("Site");
        // Kept inactive while it is put together. The site reads its children, levels, id and save
        // record when it is activated, so all of them must be there first.
        go->SetActive(false);
        go->transform()->SetPosition(position);
        GameObject::Create("Start", go->transform());
        for (int i = 0; i < stages; ++i)
        {
            GameObject::Create("Stage " + std::to_string(i), go->transform());
        }
        auto* box = go->AddComponent<BoxCollider>();
        box->SetSize(Vec3(4, 4, 4));
        box->SetTrigger(true);
        // The id selects the save record, so a test that restores progress passes the same id it
        // stored.
        go->AddComponent<Game::UUID>()->SetID(id);
        auto* site = go->AddComponent<ConstructionTrigger>();
        site->UseData(&data);
        site->UseSaveData(&save);
        site->m_changeFirstStateDelay = 0.5f;
        site->m_changeStateDelay = 0.5f;
        // Runs after the defaults above, so a test can replace any of them, delays included.
        configure(*site);
        go->SetActive(true);
        return site;
    }

    // An empty list makes a level without requirements. A finished site rests on such a level, so
    // the tables end with one.
    static std::vector<ConstructionLevel> Levels(std::initializer_list<std::vector<LootRequirement>> lists)
    {
        std::vector<ConstructionLevel> out;
        for (const auto& list : lists)
        {
            out.emplace_back().lootRequirements = list;
        }
        return out;
    }

    static GameObject* Child(ConstructionTrigger* site, int i)
    {
        return site->transform()->GetChild(i)->gameObject();
    }
    // Which children are active: "S01" = start, stage 0, stage 1 ...
    static std::string Shown(ConstructionTrigger* site)
    {
        std::string out;
        const Transform* t = site->transform();
        for (int i = 0; i < t->childCount(); ++i)
        {
            if (t->GetChild(i)->gameObject()->activeSelf())
            {
                // Child 0 is the start object, so stage n is child n + 1. The site adds no
                // children of its own here, which keeps the string to start and stages.
                out += i == 0 ? "S" : std::to_string(i - 1);
            }
        }
        return out;
    }
    // Adding 0.5 rounds to the nearest whole step, so a quotient such as 19.99 for 0.4 s still
    // gives 20 steps.
    void Seconds(float s) { Steps(static_cast<int>(s / 0.02f + 0.5f)); }

    Character player{};
    LootHolder* holder = nullptr;
    Game::GameUIManager* ui = nullptr;
};

TEST_F(ConstructionTest, ShouldPayWhatIsNeededThenAdvanceAfterTheDelayAndBlockPayment)
{
    FinishedRecorder finished;
    MakePlayer();
    ConstructionTrigger* site =
        MakeSite(2,
                 [](ConstructionTrigger& s)
                 {
                     s.m_levels = Levels({Needs({{WOOD, 10}, {STONE, 5}}), Needs({{WOOD, 4}}), {}});
                     s.m_nameForAnalytics = "bridge";
                     s.m_skinNameRVPopup = "Pirate";
                 });
    // Taken before any loot is added, so that the next single step is the one that pays.
    Steps(1); // the player enters
    holder->AddLoot(WOOD, 7, false);
    holder->AddLoot(STONE, 9, false);
    Steps(1);
    // Each kind is taken up to its own need: all 7 wood of 10, and 5 of 9 stone, which leaves 4
    // with the player.
    EXPECT_EQ(site->GetCurrentCount(WOOD), 7);
    EXPECT_EQ(site->GetCurrentCount(STONE), 5);
    EXPECT_EQ(holder->GetLootCount(WOOD), 0);
    EXPECT_EQ(holder->GetLootCount(STONE), 4);
    // The progress is the mean of the shares, (7/10 + 5/5) / 2 = 0.85, and not the 12 of 15 units
    // paid, which would be 0.8.
    EXPECT_FLOAT_EQ(site->GetProgressPercenage(), 0.85f);
    // Four times the stage delay, so the missing stage is due to the open wood and not to time.
    Seconds(2.0f);
    EXPECT_EQ(site->CurrentStateIndex(), -1) << "p = 0.85 builds nothing";
    EXPECT_EQ(Shown(site), "S");

    holder->AddLoot(WOOD, 3, false);
    Steps(1);
    EXPECT_EQ(site->GetCountLeft(WOOD), 0);
    Seconds(0.4f);
    EXPECT_EQ(site->CurrentStateIndex(), -1) << "still inside the first-stage delay";
    // Brings the time since the last payment to about 0.6 s, past the 0.5 s delay.
    Seconds(0.2f);
    EXPECT_EQ(site->CurrentStateIndex(), 0);
    EXPECT_EQ(Shown(site), "0");
    // The upgrade level runs one ahead of the stage index: -1 goes with level 0, and stage 0 with
    // level 1.
    EXPECT_EQ(site->UpgradeLevel(), 1);
    EXPECT_EQ(site->GetMaxCount(WOOD), 4);
    EXPECT_EQ(site->GetCurrentCount(WOOD), 0) << "the next level starts at 0";

    holder->AddLoot(WOOD, 6, false);
    // The 1 s block began with the stage change, about 0.1 s before this, so at roughly 0.9 s it
    // still holds.
    Seconds(0.8f);
    EXPECT_TRUE(site->IsPaymentBlocked());
    EXPECT_EQ(holder->GetLootCount(WOOD), 6) << "nothing is taken during the block";
    // Now about 1.3 s after the stage change: the block is over and 4 of the 6 wood are taken. The
    // delay of the last stage is still running, so nothing is reported yet.
    Seconds(0.4f);
    EXPECT_EQ(holder->GetLootCount(WOOD), 2);
    EXPECT_TRUE(finished.names.empty());
    EXPECT_TRUE(ui->SkinPopupRequests().empty());
    // Lets the last 0.5 s delay pass. The finish comes with the stage change, not with the
    // payment.
    Seconds(1.0f);
    EXPECT_TRUE(site->IsFinished());
    EXPECT_EQ(Shown(site), "1");
    EXPECT_EQ(finished.names, std::vector<std::string>{"bridge"}) << "sent at once, not queued";
    EXPECT_EQ(ui->SkinPopupRequests(), std::vector<std::string>{"Pirate"});
    EXPECT_TRUE(site->CurrentRequirements().empty());
    // Long enough for another payment and stage change, which shows that neither the wood nor the
    // event count moves again.
    Seconds(2.0f);
    EXPECT_EQ(holder->GetLootCount(WOOD), 2) << "a finished site takes nothing";
    EXPECT_EQ(finished.names.size(), 1u);
}

TEST_F(ConstructionTest, ShouldShowEachProportionalStageInTurnAfterItsDelay)
{
    MakePlayer();
    ConstructionTrigger* site = MakeSite(4,
                                         [](ConstructionTrigger& s) {
                                             // Without levels the site runs in proportional mode:
                                             // one list for the whole site, and the paid share
                                             // decides how many stages are built.
                                             s.m_lootRequirements = Needs({{WOOD, 10}, {STONE, 10}});
                                         });
    Steps(1); // the player enters
    holder->AddLoot(WOOD, 10, false);
    Steps(1);
    // Wood is fully paid and stone not at all, so (1 + 0) / 2 = 0.5. Of four stages that earns
    // two, so the last one shown is stage 1.
    EXPECT_FLOAT_EQ(site->GetProgressPercenage(), 0.5f);
    EXPECT_EQ(site->UpgradeLevel(), 0);
    std::vector<std::string> seen;
    // 80 steps are 1.6 s, room for three delays of 0.5 s, so a third stage would show up if the
    // site went too far.
    for (int i = 0; i < 80; ++i)
    {
        Steps(1);
        // Records changes only. The list therefore proves that stage 0 was shown on the way and
        // not skipped.
        if (seen.empty() || seen.back() != Shown(site))
        {
            seen.push_back(Shown(site));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"S", "0", "1"}));
    EXPECT_FALSE(site->IsFinished());
}

TEST_F(ConstructionTest, ShouldRestoreAFinishedSiteQuietly)
{
    FinishedRecorder finished;
    Game::ConstructionSaveData record;
    record.id = "gate";
    // Level 2 is the last of the three levels below, the empty one, so this record means a
    // finished site.
    record.upgradeLevel = 2;
    // Stored before MakeSite, because the record is read when the site is activated.
    save.Data().m_constructions.push_back(record);
    GameObject* banner = GameObject::Create("Banner");
    GameObject* fence = GameObject::Create("Fence");
    ConstructionTrigger* site = MakeSite(
        2,
        [&](ConstructionTrigger& s)
        {
            s.m_levels = Levels({Needs({{WOOD, 10}}), Needs({{WOOD, 4}}), {}});
            s.m_nameForAnalytics = "gate";
            s.m_skinNameRVPopup = "Pirate";
            s.m_enableOnFinish = {Ref<GameObject>(banner)};
            s.m_disableOnFinish = {Ref<GameObject>(fence)};
        },
        Vec3(20, 0, 0), "gate");
    Steps(5);
    EXPECT_TRUE(site->IsFinished());
    // Restoring goes straight to the last stage, with no walk through stage 0.
    EXPECT_EQ(Shown(site), "1");
    EXPECT_TRUE(banner->activeSelf());
    // The objects tied to the finish are switched on a restore too; otherwise a reloaded level
    // would show the fence again.
    EXPECT_FALSE(fence->activeSelf());
    // The event and the skin offer belong to the moment of building, so loading the save must not
    // repeat them.
    EXPECT_TRUE(finished.names.empty());
    EXPECT_TRUE(ui->SkinPopupRequests().empty());
    EXPECT_FALSE(site->IsPaymentBlocked());
}

TEST_F(ConstructionTest, ShouldTakeNothingWhileTheBuildableIfObjectIsInactive)
{
    MakePlayer();
    GameObject* gate = GameObject::Create("Gate Open");
    gate->SetActive(false);
    ConstructionTrigger* site = MakeSite(1,
                                         [&](ConstructionTrigger& s)
                                         {
                                             s.m_lootRequirements = Needs({{WOOD, 10}});
                                             s.m_onlyBuildableIfObjectEnabled = Ref<GameObject>(gate);
                                         });
    holder->AddLoot(WOOD, 5, false);
    // The player stands in the trigger with wood for ten steps, so only the inactive object can
    // hold the payment back.
    Steps(10);
    EXPECT_EQ(site->GetCurrentCount(WOOD), 0);
    // The player neither leaves nor enters again. The condition is read anew while the player
    // stays, so one step is enough.
    gate->SetActive(true);
    Steps(1);
    EXPECT_EQ(site->GetCurrentCount(WOOD), 5);
}

TEST_F(ConstructionTest, ShouldFindTheHolderFromTheCharactersRootAndSkipAColliderWithoutOne)
{
    MakePlayer();
    // A collider tagged "Player" on a child of the character, and one on a body without a holder.
    GameObject* hand = GameObject::Create("Hand", player.go->transform());
    // Both colliders carry the tag, so the tag alone cannot decide who pays; a holder has to be
    // found as well.
    hand->SetTag("Player");
    auto* handCollider = hand->AddComponent<SphereCollider>();
    GameObject* stranger = GameObject::Create("Stranger");
    stranger->SetTag("Player");
    // Gives the stranger a body of its own, so the search from its collider ends at an object
    // without a holder.
    stranger->AddComponent<Rigidbody>();
    auto* strangerCollider = stranger->AddComponent<SphereCollider>();
    ConstructionTrigger* site = MakeSite(
        1,
        [](ConstructionTrigger& s) {
            s.m_lootRequirements = Needs({{WOOD, 10}});
        },
        Vec3(30, 0, 0));
    holder->AddLoot(WOOD, 3, false);
    site->OnTriggerStay(strangerCollider);
    EXPECT_EQ(site->GetCurrentCount(WOOD), 0);
    // The hand has no holder itself; the wood comes from the one on the character's root.
    site->OnTriggerStay(handCollider);
    EXPECT_EQ(site->GetCurrentCount(WOOD), 3);
    EXPECT_EQ(holder->GetLootCount(WOOD), 0);
}

TEST_F(ConstructionTest, ShouldAdvanceALevelOnlyWhenEveryRequirementIsFullyPaid)
{
    MakePlayer();
    ConstructionTrigger* site = MakeSite(1,
                                         [](ConstructionTrigger& s) {
                                             s.m_levels = Levels({Needs({{LootType::Gold, 2000}}), {}});
                                         });
    // 1999 of 2000 is a share of 0.9995. A comparison with some tolerance, or a rounded
    // percentage, would already count it as paid.
    holder->AddLoot(LootType::Gold, 1999, false);
    Seconds(2.0f);
    EXPECT_GT(site->GetProgressPercenage(), 0.999f);
    EXPECT_EQ(site->CurrentStateIndex(), -1) << "one unit short";
    holder->AddLoot(LootType::Gold, 1, false);
    // The last unit completes the level, and 1 s covers the payment and the 0.5 s stage delay.
    Seconds(1.0f);
    EXPECT_TRUE(site->IsFinished());
}

TEST_F(ConstructionTest, ShouldRestoreClampedProgress)
{
    // Entries are clamped one by one: {50, 0} becomes {10, 0}, so the extra 40 wood does not pay
    // for stone. Level 9 falls back to 2, the last one. In proportional mode {5, 0} is a share of
    // 0.25, which is one of four stages, so stage 0 shows.
    struct Case
    {
        const char* name;
        bool levelMode;
        int savedUpgrade;
        std::vector<int32_t> saved;
        std::vector<int> expected; // restored progress per requirement
        int upgrade;               // restored, and written back
        std::string shown;
    } cases[] = {
        {"an overpaid entry does not lift an unpaid one", true, 0, {50, 0}, {10, 0}, 0, "S"},
        {"a negative entry", true, 0, {-4, 3}, {0, 3}, 0, "S"},
        {"level past the end", true, 9, {}, {}, 2, "1"},
        {"fewer entries than requirements", true, 1, {2}, {2}, 1, "0"},
        {"proportional: overpaid stays within the last stage", false, 0, {99, 99}, {10, 10}, 0, "3"},
        {"proportional: the upgrade level is 0", false, 3, {5, 0}, {5, 0}, 0, "0"},
    };
    for (const Case& c : cases)
    {
        Fresh();
        Game::ConstructionSaveData record;
        record.id = "site";
        record.upgradeLevel = c.savedUpgrade;
        record.progressCounts.assign(c.saved.begin(), c.saved.end());
        // No player is made in this test, so what the site shows comes from this record alone.
        save.Data().m_constructions.push_back(record);
        ConstructionTrigger* site =
            MakeSite(c.levelMode ? 2 : 4,
                     [&](ConstructionTrigger& s)
                     {
                         if (c.levelMode)
                         {
                             s.m_levels = Levels(
                                 {Needs({{WOOD, 10}, {STONE, 5}}), Needs({{WOOD, 4}, {STONE, 4}}), {}});
                         }
                         else
                         {
                             s.m_lootRequirements = Needs({{WOOD, 10}, {STONE, 10}});
                         }
                     });
        std::vector<int32_t> progress;
        site->GetProgressCounts(progress);
        // Compares as many entries as the row lists; a finished site, for example, expects none.
        progress.resize(c.expected.size());
        EXPECT_EQ(std::vector<int>(progress.begin(), progress.end()), c.expected) << c.name;
        EXPECT_EQ(site->UpgradeLevel(), c.upgrade) << c.name;
        // The corrected level is back in the save right after creation, before any step has run.
        EXPECT_EQ(save.GetConstruction("site")->upgradeLevel, c.upgrade) << c.name;
        EXPECT_EQ(Shown(site), c.shown) << c.name;
        // Four times the stage delay, so a change left pending by the restore would have shown
        // itself.
        Seconds(2.0f);
        EXPECT_EQ(Shown(site), c.shown) << c.name << ": nothing advances on its own";
    }
}

TEST_F(ConstructionTest, ShouldStayHarmlessWithABrokenConfiguration)
{
    // An unusable site takes nothing and is not saved. A usable one with odd data goes as far as
    // it can: in the last row the first level takes the 1 wood and builds stage 0, then the site
    // stays on the level that asks for nothing.
    struct Case
    {
        const char* name;
        std::function<void(ConstructionTrigger&)> configure;
        const char* error;
        bool usable;
        int woodLeft;
        int stateIndex;
    } cases[] = {
        {"levels are not stages + 1",
         [](ConstructionTrigger& s) {
             s.m_levels = Levels({Needs({{WOOD, 1}}), {}});
         },
         "2 levels for 2 stage objects", false, 1, -1},
        {"a count of 0",
         [](ConstructionTrigger& s) {
             s.m_lootRequirements = Needs({{WOOD, 0}});
         },
         "count is not above 0", false, 1, -1},
        {"proportional without requirements", [](ConstructionTrigger&) {}, "no loot requirements", true, 1,
         -1},
        {"a middle level that asks for nothing",
         [](ConstructionTrigger& s) {
             s.m_levels = Levels({Needs({{WOOD, 1}}), {}, {}});
         },
         "level 1 asks for nothing", true, 0, 0},
    };
    for (const Case& c : cases)
    {
        Fresh();
        // Cleared before the site is created, so the expected error has to come from this row.
        Log::ClearCapture();
        MakePlayer();
        holder->AddLoot(WOOD, 1, false);
        ConstructionTrigger* site = MakeSite(2, c.configure);
        EXPECT_TRUE(Log::Contains(c.error, LogLevel::Error)) << c.name;
        EXPECT_EQ(site->IsUsable(), c.usable) << c.name;
        Seconds(3.0f);
        // A division by a count of 0 or by an empty list would give NaN, so this is checked by
        // name before the comparison with 0.
        EXPECT_FALSE(std::isnan(site->GetProgressPercenage())) << c.name;
        EXPECT_EQ(site->GetProgressPercenage(), 0.0f) << c.name;
        EXPECT_EQ(holder->GetLootCount(WOOD), c.woodLeft) << c.name;
        EXPECT_EQ(site->CurrentStateIndex(), c.stateIndex) << c.name;
        // Keeping an unusable site out of the save leaves an earlier good record as it was.
        EXPECT_EQ(site->ShouldSaveState(), c.usable) << c.name;
    }
    Fresh();
    Log::ClearCapture();
    GameObject* bare = GameObject::Create("Bare");
    // The object is active and has no children, so the error is logged while the component is
    // being added.
    bare->AddComponent<ConstructionTrigger>();
    EXPECT_TRUE(Log::Contains("Construction has no children.", LogLevel::Error));
}

TEST_F(ConstructionTest, ShouldSendTheCameraToTheNextStageAndBack)
{
    MakePlayer();
    GameObject* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition(Vec3(0, 10, -10));
    auto* camera = camGo->AddComponent<Game::CameraMovement>();
    context.rig = camera;
    GameObject* point = GameObject::Create("Look Here");
    ConstructionTrigger* site = MakeSite(1,
                                         [&](ConstructionTrigger& s)
                                         {
                                             s.m_levels = Levels({Needs({{WOOD, 2}}), {}});
                                             // The target belongs to the level being reached, so
                                             // paying for level 0 uses the point stored in level
                                             // 1.
                                             s.m_levels[1].m_cameraTargetPoint =
                                                 Ref<Transform>(point->transform());
                                             s.m_levels[1].m_cameraSmoothTime = 0.5f;
                                         });
    Steps(2);
    EXPECT_TRUE(camera->TargetIsPlayer());
    holder->AddLoot(WOOD, 2, false);
    // The camera turns to the point as soon as the payment is complete, before the 0.5 s stage
    // delay is over, so it is there when the stage appears.
    Steps(2);
    EXPECT_EQ(camera->GetTarget(), point->transform());
    Seconds(0.6f);
    EXPECT_TRUE(site->IsFinished());
    // About 3.4 s after the payment but only 2.9 s after the stage change. The 3 s count from the
    // stage change, so the camera has not returned yet.
    Seconds(2.8f);
    EXPECT_FALSE(camera->TargetIsPlayer()) << "the camera stays a while";
    Seconds(0.4f);
    EXPECT_TRUE(camera->TargetIsPlayer());
}

// Puts a floating display next to a site and reads its rows. The display follows the site by
// itself during the steps; tests pay the site and never set a row directly.
class ConstructionDisplayTest : public ConstructionTest
{
protected:
    Game::ConstructionDisplay* MakeDisplay(ConstructionTrigger* site)
    {
        std::string error;
        // The row is built from JSON in memory, so the test needs no asset file. The element's
        // text field names the child "Count" that carries the WorldText.
        rowTemplate = Template::FromJson(
            {{"name", "Row"},
             {"components", {{{"type", "ConstructionDisplayElement"}, {"m_textCountLeft", "Count"}}}},
             {"children", {{{"name", "Count"}, {"components", {{{"type", "WorldText"}}}}}}}},
            "row");
        GameObject* go = GameObject::Create("Display");
        // Inactive until the site, row template and parents are set, for the same reason as in
        // MakeSite: they are needed once the display starts.
        go->SetActive(false);
        GameObject* rows = GameObject::Create("Rows", go->transform());
        GameObject* bar = GameObject::Create("Bar", go->transform());
        bar->transform()->SetLocalScale(Vec3(2, 1, 1));
        auto* display = go->AddComponent<Game::ConstructionDisplay>();
        display->UseData(&data);
        display->m_constructionTrigger = site;
        display->m_elementTemplate = AssetRef<Template>(rowTemplate, "row");
        display->m_elementParent = rows->transform();
        display->m_progressImage = bar->transform();
        display->m_textAnimDuration = 0.5f;
        go->SetActive(true);
        return display;
    }
    Game::ConstructionDisplayElement* Row(Game::ConstructionDisplay* d, LootType type)
    {
        // Rows are stored by the numeric value of the loot type, so the index is the type itself
        // and not its place among the site's requirements.
        return d->Elements()[static_cast<std::size_t>(type)].Get();
    }
    std::shared_ptr<Template> rowTemplate;
};

TEST_F(ConstructionDisplayTest, ShouldShowWhatIsLeftAndJumpUpWhenANewLevelAsksForMore)
{
    MakePlayer();
    ConstructionTrigger* site =
        MakeSite(2,
                 [](ConstructionTrigger& s) {
                     s.m_levels = Levels({Needs({{WOOD, 4}}), Needs({{WOOD, 30}}), {}});
                 });
    Game::ConstructionDisplay* display = MakeDisplay(site);
    Steps(1);
    // There is a row for each of four loot types, although the site asks for wood only. Rows that
    // are not needed are switched off, not left out.
    ASSERT_EQ(display->Elements().size(), 4u);
    EXPECT_TRUE(Row(display, WOOD)->gameObject()->activeSelf());
    EXPECT_FALSE(Row(display, STONE)->gameObject()->activeSelf()) << "the site needs no stone";
    EXPECT_EQ(Row(display, WOOD)->Text(), "4");
    EXPECT_FLOAT_EQ(display->FillAmount(), 0.0f);

    holder->AddLoot(WOOD, 2, false);
    Steps(2);
    // The wood is paid within these two steps, but the number takes 0.5 s from 4 to 2, so it must
    // still be above 2.
    EXPECT_GT(Row(display, WOOD)->AnimatedValue(), 2.0) << "glides down";
    Seconds(1.0f);
    EXPECT_EQ(Row(display, WOOD)->Text(), "2");
    // 2 of 4 wood are paid, so the bar stands at half once the glide is over.
    EXPECT_FLOAT_EQ(display->FillAmount(), 0.5f);

    holder->AddLoot(WOOD, 2, false);
    Seconds(0.7f); // paid, then the first stage after its delay
    ASSERT_EQ(site->UpgradeLevel(), 1);
    Steps(1);
    // The new level began about 0.2 s ago. A rise over 0.5 s would still be short of 30, so the
    // number must have been set directly.
    EXPECT_EQ(Row(display, WOOD)->Text(), "30") << "jumps up at once";

    // The finished site asks for nothing: the bar is full and the display goes.
    holder->AddLoot(WOOD, 30, false);
    // Covers the rest of the 1 s payment block, the payment of all 30 wood and the 0.5 s delay of
    // the last stage.
    Seconds(3.0f);
    ASSERT_TRUE(site->IsFinished());
    // With no requirements left there is no share to work out, so a finished site has to count as
    // full and not as 0.
    EXPECT_FLOAT_EQ(display->FillAmount(), 1.0f);
    // Child 0 holds the rows and child 1 is the bar. Both are switched off, while the display
    // component sits on their parent.
    EXPECT_FALSE(display->transform()->GetChild(0)->gameObject()->activeSelf());
    EXPECT_FALSE(display->transform()->GetChild(1)->gameObject()->activeSelf());
}

} // namespace
