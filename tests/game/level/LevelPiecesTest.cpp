// The shipped player-level gate and arena sign: the gate stays closed without an experience bar
// and opens at its player level (counted from 1), swapping its objects and colliders; the sign
// shows the running number of the level being played.
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Services.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider.h"
#include "engine/text/WorldText.h"
#include "game/core/StandIns.h"
#include "game/level/LevelTriggers.h"
#include "game/save/SaveDataManager.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Tests call Build to instantiate a shipped template from the asset root, set its fields or its
// surroundings, then call Step so the components react before the checks.
class LevelPiecesTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A root given through the environment wins. The source tree's assets are the fallback
        // when the variable is not set at all.
        if (!std::getenv("TOLLBROOK_ASSETS_DIR"))
        {
            Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
        }
    }
    Engine::GameObject* Build(const std::string& path)
    {
        Engine::AssetRef<Engine::Template> t;
        std::string error;
        EXPECT_TRUE(t.Load(path, error)) << error;
        // A failed load is recorded without stopping the test and gives null, so callers assert on
        // the result before using it.
        return t ? Engine::Instantiate(*t.Get()) : nullptr;
    }
};

TEST_F(LevelPiecesTest, ShouldKeepTheGateClosedWithoutAnExperienceBarAndOpenItAtItsLevel)
{
    struct Case
    {
        int minLevel;
        int shownLevel; // -1: no experience bar
        bool open;
    };
    // The bar counts from 0 and the gate from 1. {2, 1} opens because 1 + 1 reaches 2, {2, 0}
    // stays closed because 0 + 1 does not, and {1, -1} stays closed since there is no bar to ask.
    const Case cases[] = {{2, -1, false}, {1, -1, false}, {2, 0, false},
                          {2, 1, true},   {1, 0, true},   {3, 5, true}};
    for (const Case& c : cases)
    {
        // A new world per row keeps the bar and gate of the previous row out of this one.
        Restart();
        if (c.shownLevel >= 0)
        {
            Engine::GameObject::Create("Bar")
                ->AddComponent<Game::StandIns::ExperienceBar>()
                ->m_shownPlayerLevel = c.shownLevel;
        }
        Engine::GameObject* gate = Build("templates/levels/PlayerLevelGate.json");
        ASSERT_NE(gate, nullptr);
        // Overwritten before the first Step, so both the label and the open state must come from
        // this value and not from the one in the template.
        gate->GetComponent<Game::PlayerLevelEnabler>()->m_minPlayerLevel = c.minLevel;
        Step();
        Engine::Transform* barrier = gate->transform()->Find("Barrier");
        const std::string label = "LEVEL " + std::to_string(c.minLevel);
        EXPECT_EQ(gate->transform()->Find("Label")->gameObject()->GetComponent<Engine::WorldText>()->m_text,
                  label);
        EXPECT_EQ(barrier->gameObject()->activeSelf(), !c.open) << c.minLevel << "/" << c.shownLevel;
        // The collider is checked apart from the active flag, because an open gate must also stop
        // blocking.
        EXPECT_EQ(barrier->gameObject()->GetComponent<Engine::Collider>()->enabled(), !c.open);
        EXPECT_EQ(gate->transform()->Find("Open")->gameObject()->activeSelf(), c.open);
    }
}

TEST_F(LevelPiecesTest, ShouldShowTheArenaNumberOfTheLevelBeingPlayed)
{
    Game::SaveDataManager save;
    Engine::Services::Set(&save);
    Engine::GameObject* sign = Build("templates/levels/ArenaSign.json");
    ASSERT_NE(sign, nullptr);
    auto* text = sign->GetComponent<Engine::WorldText>();
    Step();
    EXPECT_EQ(text->m_text, "ARENA 1") << "before the first completion";
    // Four completed levels mean the fifth is being played. The sign is not rebuilt, so it has to
    // read the count again during Step.
    save.Data().m_levelCount = 4;
    Step();
    EXPECT_EQ(text->m_text, "ARENA 5");
}

} // namespace
