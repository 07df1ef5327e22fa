// The health bars and the death window on the real main scene and level 0: a bar for every shown
// character, none for minions or hidden ones, gone at death and with its character, back after a
// revive, none left after a level switch, and a fill that never overshoots on a long frame; the
// death window's revive (watched, not watched, no ads) and decline (once, then the level reloads).
#include "engine/core/GameObject.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/ui/Selectable.h"
#include "game/combat/UnitUI.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameUIManager.h"
#include "game/ui/RewardedAdButtonStandIn.h"

#include "tests/sim/MainSceneTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

using Game::CharacterStatus;
using Game::GameManager;
using Game::LevelManager;
using Game::LevelState;

// Kills, revives and replaces characters in the running main scene and checks what the health bars
// and the death window make of it. Bars are looked up again from the character after each change,
// because a death or a revive can remove or remake them. Most changes show only after a few
// frames, so the tests step the world between an action and its check; where they do not, the
// missing step is the point of the check.
class CombatUISimTest : public TestSupport::MainSceneTest
{
protected:
    static CharacterStatus* Player() { return Level()->PlayerStatus(); }
    // Gives null for a null character as well as for one without a bar, so callers can pass on a
    // failed lookup.
    static Game::UIHealthBar* BarOf(const CharacterStatus* c)
    {
        return c && c->HealthBar() ? c->HealthBar()->gameObject()->GetComponent<Game::UIHealthBar>()
                                   : nullptr;
    }
    static int BarCount()
    {
        return static_cast<int>(Engine::World::Current()->FindObjectsOfType<Game::UIHealthBar>().size());
    }

    // Builds the character from inline JSON under the level, with a maximum health of 10. Callers
    // step the world before they look for its bar.
    CharacterStatus* MakeCharacter(const char* tag, bool shown)
    {
        const nlohmann::json json = {
            {"name", tag},
            {"tag", tag},
            {"components",
             {{{"type", "CharacterStatus"}, {"m_showHealthbar", shown}, {"m_stats", {{"maxHealth", 10}}}}}}};
        Engine::GameObject* go =
            Engine::Instantiate(*Engine::Template::FromJson(json, "inline:Character"), Level()->transform());
        return go->GetComponent<CharacterStatus>();
    }

    Game::UIDeath* DeathWindow() const { return Engine::World::Current()->FindObjectOfType<Game::UIDeath>(); }
    // Waits up to 600 frames for invulnerability to end, since the blow has to land. The two
    // frames afterwards give the death time to reach the bar and the window.
    void KillPlayer()
    {
        ASSERT_TRUE(StepUntil([] { return !Player()->IsInvulnerable(); }, 600)); // after a revive
        Player()->TakeDamage(100000, Player()->transform()->position(), false, 0);
        Step(2);
    }
};

TEST_F(CombatUISimTest, ShouldKeepABarForEachShownCharacterForExactlyItsLife)
{
    ASSERT_NE(BarOf(Player()), nullptr) << "made at start";
    EXPECT_EQ(BarOf(Player())->Character(), Player());

    CharacterStatus* enemy = MakeCharacter("Enemy", true);
    CharacterStatus* hidden = MakeCharacter("Enemy", false);
    CharacterStatus* minion = MakeCharacter("Minion", true);
    Step(2);
    EXPECT_NE(BarOf(enemy), nullptr);
    EXPECT_EQ(BarOf(hidden), nullptr) << "m_showHealthbar false: never";
    EXPECT_EQ(BarOf(minion), nullptr) << "minions have none";
    // This reference turns false once its object is destroyed; a plain pointer could not be asked
    // that.
    const Engine::Ref<Game::UIHealthBar> enemyBar(BarOf(enemy));
    Engine::Object::Destroy(enemy->gameObject());
    Step(2);
    EXPECT_FALSE(enemyBar) << "gone with its character";

    KillPlayer();
    EXPECT_EQ(BarOf(Player()), nullptr) << "gone at death";
    Player()->Revive();
    Step(2);
    EXPECT_NE(BarOf(Player()), nullptr) << "back after the revive";

    GameManager::Instance()->SwitchLevel(1, "", false);
    ASSERT_TRUE(StepUntil([] { return !GameManager::Instance()->IsSwitchingLevel(); }, 600));
    Step(3);
    // Without this the loop below would also pass on an empty list.
    ASSERT_GE(BarCount(), 1);
    for (Game::UIHealthBar* bar : Engine::World::Current()->FindObjectsOfType<Game::UIHealthBar>())
    {
        ASSERT_NE(bar->Character(), nullptr);
        EXPECT_EQ(bar->Character()->gameObject()->transform()->root(), Level()->transform()->root())
            << "only the new level's characters have one";
    }
    (void)hidden;
    (void)minion;
}

TEST_F(CombatUISimTest, ShouldFillByTheHealthShareWithoutOvershootingOnALongFrame)
{
    struct Case
    {
        int health, maxHealth;
        float share;
    };
    // The last four cases are the edges: a maximum of zero gives 0 instead of a division by zero,
    // -2 of 10 is held at 0 and 12 of 10 at 1.
    for (const Case& c : {Case{5, 10, 0.5f}, Case{3, 7, 3.0f / 7.0f}, Case{9, 10, 0.9f}, Case{0, 0, 0.0f},
                          Case{5, 0, 0.0f}, Case{-2, 10, 0.0f}, Case{12, 10, 1.0f}})
    {
        EXPECT_FLOAT_EQ(Game::UIHealthBar::HealthFraction(c.health, c.maxHealth), c.share)
            << c.health << " of " << c.maxHealth;
    }

    Game::UIHealthBar* bar = BarOf(Player());
    ASSERT_NE(bar, nullptr);
    const int max = Player()->GetStats().maxHealth;
    ASSERT_GT(max, 1);
    // The target repeats this integer halving: a maximum of 25 sets health 12 and expects 12 / 25
    // = 0.48. A maximum above 1 keeps the halved health above zero and below full.
    Player()->SetHealth(max / 2);
    const float target = static_cast<float>(max / 2) / static_cast<float>(max);
    // The test's own clock moves by the same half second as the world, so later steps go on from
    // the right time.
    realtime += 0.5;
    world->Step(0.5, realtime); // a hitch
    EXPECT_NEAR(bar->Fill(), target, 1e-4) << "a long frame reaches the target, never passes it";
    Player()->SetHealth(max);
    // One normal frame after the refill must leave the bar strictly between the old share and
    // full.
    Step();
    EXPECT_GT(bar->Fill(), target);
    EXPECT_LT(bar->Fill(), 1.0f) << "it glides";
}

TEST_F(CombatUISimTest, ShouldReviveOnAWatchedAdAndDeclineOnceIntoAReload)
{
    // The revive has to lead back to Fighting, so the fight is started before the kill.
    Level()->StartFighting();
    KillPlayer();
    ASSERT_EQ(Level()->State(), LevelState::Dead);
    Game::UIDeath* window = DeathWindow();
    ASSERT_NE(window, nullptr) << "the death handler opens it";

    window->OnRVClosed(false);
    Step(2);
    EXPECT_EQ(Level()->State(), LevelState::Dead) << "not watched: nothing changes";
    EXPECT_EQ(DeathWindow(), window);

    Game::GameRewardedAdButtonStandIn* revive = window->m_rvButtonRevive.Get();
    ASSERT_NE(revive, nullptr);
    ASSERT_TRUE(revive->IsInteractable());
    revive->Click();
    EXPECT_TRUE(Player()->IsDead()) << "the ad closes the frame after the click";
    Step(2);
    EXPECT_FALSE(Player()->IsDead());
    EXPECT_EQ(Level()->State(), LevelState::Fighting) << "revived into the fight";
    Step(30);
    EXPECT_EQ(DeathWindow(), nullptr) << "closed";

    // Declined: the level-failed notification once, then the level is loaded again.
    KillPlayer();
    window = DeathWindow();
    ASSERT_NE(window, nullptr);
    int failed = 0;
    Engine::Subscription sub = LevelManager::OnLevelFailed.Subscribe([&](int) { ++failed; });
    // Kept for comparison only: the reload replaces the old level, so it must not be read through
    // this pointer afterwards.
    const LevelManager* before = Level();
    // No frame runs between these three calls, so they all reach the same window while it is
    // closing.
    window->m_buttonClose->onClick.Invoke();
    window->m_buttonClose->onClick.Invoke();
    window->OnClickedClose();
    EXPECT_EQ(failed, 1) << "a second click while closing does nothing";
    ASSERT_TRUE(StepUntil(
        [&] { return Level() && Level() != before && !GameManager::Instance()->IsSwitchingLevel(); }, 600));
    EXPECT_EQ(Level()->State(), LevelState::Preparing);
    EXPECT_FALSE(Player()->IsDead());
}

TEST_F(CombatUISimTest, ShouldOfferNoReviveWhenTheRunHasNoAds)
{
    for (const char* ads : {"never", "fail"})
    {
        // Set before the kill, so that the window already opens under this option.
        Engine::LaunchOptions::Set("ads", ads);
        KillPlayer();
        Game::UIDeath* window = DeathWindow();
        ASSERT_NE(window, nullptr) << ads;
        Game::GameRewardedAdButtonStandIn* revive = window->m_rvButtonRevive.Get();
        ASSERT_NE(revive, nullptr);
        EXPECT_FALSE(revive->IsInteractable()) << ads;
        revive->Click();
        Step(3);
        EXPECT_TRUE(Player()->IsDead()) << ads;
        window->OnRVClosed(true); // what a watched ad would do
        Step(30);
        // The options are static; cleared here, they do not leak into whatever runs next.
        Engine::LaunchOptions::Clear();
    }
}

} // namespace
