// A stand-in camp's minion, made from the shipped worker template on level 0's home island, breaks
// the rock there with its pickaxe, picks up the stone and carries it home.
#include "engine/core/GameObject.h"
#include "game/combat/LootMinerStandIn.h"
#include "game/loot/LootHolder.h"
#include "game/loot/Resource.h"

#include "tests/sim/MainSceneTest.h"

#include <gtest/gtest.h>

namespace
{

class MinionSimTest : public TestSupport::MainSceneTest
{
};

TEST_F(MinionSimTest, ShouldBreakTheRockAndBringTheStoneHome)
{
    ASSERT_NE(Level(), nullptr);
    Engine::GameObject* rock = Engine::World::Current()->Find("Home Rock");
    ASSERT_NE(rock, nullptr) << "level 0's home island has a rock";
    const std::size_t pieces = rock->GetComponentsInChildren<Game::Resource>().size();

    Engine::GameObject* camp = Engine::GameObject::Create("Camp", Level()->transform());
    camp->transform()->SetPosition(rock->transform()->position() + Engine::Vec3(3.0f, 0.0f, 1.0f));
    auto* miner = camp->AddComponent<Game::LootMinerStandIn>();
    miner->m_farmLootType = Game::LootType::Stone;
    miner->m_capacity = 2; // home with more than one stone
    miner->m_minionCount = 1;
    std::string error;
    ASSERT_TRUE(miner->m_minionTemplate.Load("templates/characters/MinionWorker.json", error)) << error;

    ASSERT_TRUE(StepUntil([&] { return miner->Stored() > 0; }, 60 * 90)) << "no stone came home in 90 s";
    EXPECT_LT(rock->GetComponentsInChildren<Game::Resource>().size(), pieces) << "the rock lost a piece";
}

} // namespace
