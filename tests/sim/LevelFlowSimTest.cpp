// A level played through by running the world on the real main scene and level templates: the
// start-fight button in its zone, the fight with a stand-in fighting unit and enemy, the win once
// the spawner has ended, the finish zone completing the level and storing the next one, a switch
// to a spawn point, and the level selection's locks.
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "game/combat/EnemySpawner.h"
#include "game/combat/UnitGrid.h"
#include "game/combat/UnitInput.h"
#include "game/core/GameManager.h"
#include "game/core/StandIns.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelTriggers.h"
#include "game/level/UILevelSelection.h"
#include "game/ui/GameUIManager.h"
#include "game/ui/HUD.h"
#include "helpers/core/TimeScaleManager.h"
#include "helpers/events/EventManager.h"
#include "sdk/ads/AdMediationSdk.h"

#include "tests/sim/MainSceneTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

using Game::GameManager;
using Game::LevelManager;
using Game::LevelState;

class LevelFlowSimTest : public TestSupport::MainSceneTest
{
protected:
    static Engine::GameObject* Player() { return Level()->PlayerObject(); }
    template <class T> static T* InLevel() { return Level()->gameObject()->GetComponentInChildren<T>(); }
    // Puts the player (and its body) at the centre of that object on the ground.
    void MovePlayerTo(const Engine::GameObject* target)
    {
        Player()->transform()->SetPosition(target->transform()->position());
        Step(3);
    }
    void MovePlayerToStart() { MovePlayerTo(Level()->GetPlayerSpawnPoint("Start")->gameObject()); }

    Engine::GameObject* AddUnit(const char* tag)
    {
        Engine::GameObject* unit = Engine::GameObject::Create(tag, Level()->transform());
        unit->SetTag(tag);
        Level()->AddUnit(unit);
        return unit;
    }
};

TEST_F(LevelFlowSimTest, ShouldPlayALevelFromTheStartFightZoneToTheFinish)
{
    ASSERT_NE(Player(), nullptr);
    // The level's own fighters go, so that this test decides which units there are.
    for (auto* placed : Level()->gameObject()->GetComponentsInChildren<Game::UnitInput>())
    {
        Engine::Object::Destroy(placed->gameObject());
    }
    if (auto* formation = InLevel<Game::UnitGrid>())
    {
        Engine::Object::Destroy(formation->gameObject()); // with its unit spawner
    }
    Level()->GetEnemySpawner()->m_waves.clear(); // a script without waves
    Step();
    auto* startFight = InLevel<Game::TriggerStartFight>();
    auto* finish = InLevel<Game::TriggerCompleteLevel>();
    ASSERT_TRUE(startFight && finish);
    EXPECT_EQ(Level()->State(), LevelState::Preparing);

    // The finish zone before the fight is won does nothing.
    MovePlayerTo(finish->gameObject());
    Step(60);
    EXPECT_EQ(Level()->State(), LevelState::Preparing);
    EXPECT_FALSE(finish->IsArmed());

    MovePlayerTo(startFight->gameObject());
    ASSERT_TRUE(startFight->IsElementShown()) << "the button is offered in the zone";
    Engine::GameObject* unit = AddUnit("PlayerUnit");
    Engine::GameObject* enemy = AddUnit("Enemy");
    startFight->Element()->m_buttonStartFight->onClick.Invoke();
    EXPECT_EQ(Level()->State(), LevelState::Fighting);
    Step();
    EXPECT_FALSE(startFight->IsElementShown()) << "hidden during the fight";
    MovePlayerToStart();
    MovePlayerTo(startFight->gameObject());
    EXPECT_FALSE(startFight->IsElementShown()) << "entering during a fight shows nothing";

    // All player units lost: back to preparing, and the zone offers the button again.
    Engine::Object::Destroy(unit);
    Step(2);
    EXPECT_EQ(Level()->State(), LevelState::Preparing);
    MovePlayerToStart();
    Step(20); // the element's closing
    MovePlayerTo(startFight->gameObject());
    EXPECT_TRUE(startFight->IsElementShown()) << "offered again after the fallback";
    AddUnit("PlayerUnit");
    startFight->Element()->m_buttonStartFight->onClick.Invoke();
    ASSERT_EQ(Level()->State(), LevelState::Fighting);

    // The player waits in the finish zone while the fight is still on: nothing yet.
    MovePlayerTo(finish->gameObject());
    Step(30);
    EXPECT_FALSE(finish->IsArmed());

    // The enemy killed and the spawner ended: won, and the finish arms while the player stays.
    Engine::Object::Destroy(enemy);
    Level()->AddEnemyKill();
    Step(2);
    EXPECT_FALSE(Level()->HasWon()) << "the spawner has not ended";
    ASSERT_TRUE(StepUntil([] { return Level()->GetEnemySpawner()->HasEnded(); }, 1200));
    Step(2);
    ASSERT_TRUE(Level()->HasWon());
    EXPECT_TRUE(finish->IsArmed());
    ASSERT_TRUE(StepUntil([] { return Level()->State() == LevelState::Won; }, 120));
    EXPECT_EQ(GameManager::GetSaveDataManager()->Data().m_levelIndex, 1);
    EXPECT_EQ(GameManager::GetSaveDataManager()->Data().m_levelCount, 1);
    EXPECT_EQ(GameManager::GetSaveDataManager()->Data().m_numCompletedLevels, 1);
}

TEST_F(LevelFlowSimTest, ShouldPutThePlayerAndCameraAtTheSpawnPointOfASwitch)
{
    const Engine::Vec3 startOffset =
        Level()->CameraRig()->transform()->position() - Player()->transform()->position();
    GameManager::Instance()->SwitchLevel(0, "Bridge", false);
    ASSERT_TRUE(StepUntil([] { return !GameManager::Instance()->IsSwitchingLevel(); }));
    Engine::GameObject* point = Level()->GetPlayerSpawnPoint("Bridge")->gameObject();
    const Engine::Vec3 at = Player()->transform()->position();
    EXPECT_NEAR(at.x, point->transform()->position().x, 0.05f);
    EXPECT_NEAR(at.z, point->transform()->position().z, 0.05f);
    EXPECT_NEAR(at.y, 0.0f, 0.2f) << "standing on the ground";
    // The camera keeps the offset the level's start gave it.
    const Engine::Vec3 offset = Level()->CameraRig()->transform()->position() - at;
    EXPECT_NEAR(offset.x, startOffset.x, 0.1f);
    EXPECT_NEAR(offset.z, startOffset.z, 0.1f);
}

TEST_F(LevelFlowSimTest, ShouldOpenLevelsInTheSelectionByTheCompletedCount)
{
    struct Case
    {
        int completed;
        bool unlocked[3];
    };
    for (const Case c : {Case{0, {true, false, false}}, Case{2, {true, true, true}}})
    {
        GameManager::GetSaveDataManager()->Data().m_numCompletedLevels = c.completed;
        Game::HUD::Instance()->OnButtonLevelSelection();
        Step(30);
        auto* window = Game::GameUIManager::Instance()->GetUIElement("LevelSelection");
        auto* selection = dynamic_cast<Game::UILevelSelection*>(window);
        ASSERT_NE(selection, nullptr);
        ASSERT_EQ(selection->Elements().size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            Game::UILevelElement* element = selection->Elements()[static_cast<std::size_t>(i)].Get();
            EXPECT_EQ(element->Unlocked, c.unlocked[i]) << c.completed << " completed, level " << i;
            EXPECT_EQ(element->m_lockObj->activeSelf(), !c.unlocked[i]);
            EXPECT_EQ(element->m_currentHighlight->activeSelf(), i == 0);
        }
        EXPECT_EQ(selection->Elements()[1]->m_textName->text(), "Walled Yard") << "read from the template";
        // A locked level and the current one do nothing; an open one switches.
        selection->OnElementClicked(selection->Elements()[2].Get());
        EXPECT_EQ(GameManager::Instance()->IsSwitchingLevel(), c.unlocked[2]);
        selection->OnElementClicked(selection->Elements()[0].Get());
        ASSERT_TRUE(StepUntil([] { return !GameManager::Instance()->IsSwitchingLevel(); }));
        EXPECT_EQ(GameManager::CurrentLevelIndex(), c.unlocked[2] ? 2 : 0);
        GameManager::Instance()->SwitchLevel(0, "", false);
        ASSERT_TRUE(StepUntil([] { return !GameManager::Instance()->IsSwitchingLevel(); }));
        Step(30);
    }
}

TEST_F(LevelFlowSimTest, ShouldFindPathsOnTheGroundButNotAcrossTheFencedBridgeGap)
{
    // Level 0: the home island and the grove island, the gap between them fenced.
    const Engine::Vec3 start = Player()->transform()->position();
    const Engine::Vec3 finish = InLevel<Game::TriggerCompleteLevel>()->transform()->position();
    const Engine::Vec3 grove{0.0f, 0.0f, 6.0f};
    Engine::NavMeshHit hit;
    ASSERT_TRUE(Engine::NavMesh::SamplePosition(start, hit, 1.0f)) << "the start stands on the mesh";
    Engine::NavMeshPath path;
    ASSERT_TRUE(Engine::NavMesh::CalculatePath(start, finish, Engine::NavMesh::ALL_AREAS, path));
    EXPECT_EQ(path.status, Engine::NavMeshPathStatus::PathComplete);
    ASSERT_TRUE(Engine::NavMesh::SamplePosition(grove, hit, 1.0f)) << "the far island is walkable too";
    Engine::NavMesh::CalculatePath(start, grove, Engine::NavMesh::ALL_AREAS, path);
    EXPECT_NE(path.status, Engine::NavMeshPathStatus::PathComplete) << "no way over the gap until a bridge";
}

TEST_F(LevelFlowSimTest, ShouldStartTheLevelAtTheFirstPressAndAgainAfterEachLoad)
{
    std::vector<int> started;
    Engine::Subscription sub = LevelManager::OnLevelStart.Subscribe([&](int i) { started.push_back(i); });
    const auto press = [this]
    {
        // A press in the middle of the screen, clear of the HUD's buttons.
        Engine::Input::BeginFrame({{Engine::PointerEvent::Type::Down, 0, {270, 300}}}, false);
        Step();
        Engine::Input::BeginFrame({{Engine::PointerEvent::Type::Up, 0, {270, 300}}}, false);
        Step();
    };
    Engine::GameObject* hint = Game::HUD::Instance()->m_objDisableOnFirstInput.Get();
    ASSERT_TRUE(hint && hint->activeSelf());
    press();
    press();
    EXPECT_EQ(started, std::vector<int>{0}) << "once per loaded level";
    EXPECT_FALSE(hint->activeSelf());
    GameManager::Instance()->SwitchLevel(1, "", false);
    ASSERT_TRUE(StepUntil([] { return !GameManager::Instance()->IsSwitchingLevel(); }));
    EXPECT_TRUE(hint->activeSelf()) << "shown again for the new level";
    press();
    EXPECT_EQ(started, (std::vector<int>{0, 1}));
}

} // namespace
