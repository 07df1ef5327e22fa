// A broken resource piece on level 0 drops a buff pickup (every chance set to 1) only while the
// player has no buff running: with any one of them active it drops none.
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "game/characters/CharacterStatus.h"
#include "game/loot/Resource.h"

#include "tests/sim/MainSceneTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace
{

using Game::BuffType;

class BuffDropSimTest : public TestSupport::MainSceneTest
{
protected:
    void SetUp() override
    {
        MainSceneTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before the game manager is used.
        if (HasFatalFailure())
        {
            return;
        }
        // Works on a copy of the current data, so the chances and templates set below do not alter
        // the original.
        auto data = std::make_shared<Game::GameManagerData>(Game::GameManager::Data());
        // A bare object with nothing but a name, which is what Pickups() counts by.
        const auto pickup = Engine::Template::FromJson({{"name", "BuffPickup"}}, "inline:BuffPickup");
        data->m_buffChances.assign(4, 1.0f);
        data->m_buffTriggerTemplates.assign(4,
                                            Engine::AssetRef<Engine::Template>(pickup, "inline:BuffPickup"));
        Game::GameManager::Instance()->UseData(data);
    }
    // Pickups lying in the level.
    int Pickups() const
    {
        int n = 0;
        Level()->gameObject()->ForEachInHierarchy([&](Engine::GameObject* go)
                                                  { n += go->name().rfind("BuffPickup", 0) == 0; });
        return n;
    }
    // A grounded piece of the level not broken yet.
    Game::Resource* GroundedPiece() const
    {
        for (Game::Resource* piece : Level()->gameObject()->GetComponentsInChildren<Game::Resource>())
        {
            if (piece->IsGrounded() && !broken.count(piece))
            {
                return piece;
            }
        }
        return nullptr;
    }
    // Pointers kept for comparison only; a piece may be gone after it is broken, so they must not
    // be dereferenced.
    std::set<const Game::Resource*> broken;
};

TEST_F(BuffDropSimTest, ShouldDropNoPickupWhileABuffIsActive)
{
    Game::CharacterStatus* player = Level()->PlayerStatus();
    ASSERT_NE(player, nullptr);
    const std::optional<BuffType> cases[] = {std::nullopt, BuffType::MovementSpeed, BuffType::LootValue,
                                             BuffType::InstantKill, BuffType::Spin};
    for (const std::optional<BuffType>& active : cases)
    {
        // Clears all four buffs, or the one set in the round before could still be running and
        // block the drop.
        for (BuffType each :
             {BuffType::MovementSpeed, BuffType::LootValue, BuffType::InstantKill, BuffType::Spin})
        {
            player->ClearBuff(each);
        }
        if (active)
        {
            player->SetBuff(*active, Game::BuffData{0.5f, 30.0f});
        }
        Game::Resource* piece = GroundedPiece();
        ASSERT_NE(piece, nullptr) << "level 0 has grounded pieces to break";
        broken.insert(piece);
        // The difference is checked, not the total: a pickup from the first round may still lie in
        // the level and would be in both counts.
        const int before = Pickups();
        piece->DestroyMeAndSpawnLoot(piece->transform()->position() + Engine::Vec3(1, 0, 0));
        Step();
        EXPECT_EQ(Pickups() - before, active ? 0 : 1)
            << (active ? Engine::EnumName(*active) : "no buff") << " active";
    }
}

} // namespace
