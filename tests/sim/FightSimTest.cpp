// Level 0 fought through by running the world: the formation fills while the level is prepared,
// the fight starts from its zone, the waves come and are fought by the units, the level is not won
// before the spawner has ended and the last body is gone, then it is won and the finish zone
// completes it.
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "game/combat/EnemySpawner.h"
#include "game/combat/UnitGrid.h"
#include "game/level/LevelTriggers.h"

#include "tests/sim/MainSceneTest.h"

#include <algorithm>

namespace
{

using Game::LevelManager;
using Game::LevelState;

class FightSimTest : public TestSupport::MainSceneTest
{
protected:
    template <class T> static T* InLevel() { return Level()->gameObject()->GetComponentInChildren<T>(); }
    void MovePlayerTo(const Engine::GameObject* target)
    {
        Level()->PlayerObject()->transform()->SetPosition(target->transform()->position());
        Step(3);
    }
};

TEST_F(FightSimTest, ShouldFillTheFormationFightTheWavesAndWinOnlyWhenAllIsOver)
{
    LevelManager* level = Level();
    auto* grid = InLevel<Game::UnitGrid>();
    Game::EnemySpawner* spawner = level->GetEnemySpawner();
    auto* startFight = InLevel<Game::TriggerStartFight>();
    auto* finish = InLevel<Game::TriggerCompleteLevel>();
    ASSERT_TRUE(grid && spawner && startFight && finish);
    ASSERT_GE(spawner->WaveCount(), 2);

    ASSERT_TRUE(StepUntil([&] { return grid->GetNumFreeSlots() == 0; }, 60 * 30)) << "the formation fills";
    EXPECT_EQ(level->State(), LevelState::Preparing);

    MovePlayerTo(startFight->gameObject());
    ASSERT_TRUE(startFight->IsElementShown());
    startFight->Element()->m_buttonStartFight->onClick.Invoke();
    ASSERT_EQ(level->State(), LevelState::Fighting);

    const int waveAtStart = spawner->WaveIndex();
    int lastWave = waveAtStart;
    bool wonEarly = false;
    bool fellBack = false;
    const bool won = StepUntil(
        [&]
        {
            lastWave = std::max(lastWave, spawner->WaveIndex());
            wonEarly = wonEarly || (level->HasWon() &&
                                    (!spawner->HasEnded() || level->CountUnits(LevelManager::ENEMY_TAG) > 0));
            fellBack = fellBack || level->State() != LevelState::Fighting;
            if (Game::CharacterStatus* player = level->PlayerStatus())
            {
                player->SetHealth(player->GetStats().maxHealth); // the player only watches
            }
            return level->HasWon();
        },
        60 * 240);
    ASSERT_TRUE(won) << "wave " << spawner->WaveIndex() << " ended " << spawner->HasEnded() << " enemies "
                     << level->CountUnits(LevelManager::ENEMY_TAG) << " kills " << level->EnemyKillCount();
    EXPECT_FALSE(wonEarly);
    EXPECT_FALSE(fellBack) << "the full formation wins level 0 without losing its units";
    EXPECT_LT(waveAtStart, lastWave) << "a wave came during the fight";
    EXPECT_EQ(lastWave, spawner->WaveCount() - 1) << "every wave came";
    EXPECT_EQ(level->EnemyKillCount(), spawner->EnemiesCreated());

    MovePlayerTo(finish->gameObject());
    ASSERT_TRUE(StepUntil([&] { return level->State() == LevelState::Won; }, 600));
}

} // namespace
