// The walkable set follows the world: on level 0's real scene there is no way from the home island
// to the grove until the bridge is finished; at the end of the frame that finishes it the level's
// navigation mesh is built again and a path across is found. A finished bridge restored from the
// save opens the way as well.
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "game/loot/LootHolder.h"
#include "game/production/ConstructionTrigger.h"
#include "game/save/SaveDataManager.h"

#include "tests/sim/MainSceneTest.h"

namespace
{

using Game::LootType;

class NavigationSimTest : public TestSupport::MainSceneTest
{
protected:
    static Game::ConstructionTrigger* Bridge() { return TestSupport::FindSite("level0-bridge"); }
    // From the home side of the bridge to the grove side, 4 m either way of where it stands.
    static bool PathAcross(const Game::ConstructionTrigger& bridge)
    {
        const Engine::Vec3 at = bridge.transform()->parent()->position();
        Engine::NavMeshPath path;
        return Engine::NavMesh::CalculatePath(at + Engine::Vec3(0, 0, -4), at + Engine::Vec3(0, 0, 5),
                                              Engine::NavMesh::ALL_AREAS, path) &&
               path.status == Engine::NavMeshPathStatus::PathComplete;
    }
};

TEST_F(NavigationSimTest, ShouldFindAPathOverTheBridgeOnceItIsFinished)
{
    Game::ConstructionTrigger* bridge = Bridge();
    ASSERT_NE(bridge, nullptr);
    ASSERT_FALSE(bridge->IsFinished());
    EXPECT_FALSE(PathAcross(*bridge)) << "the fences close the gap while the bridge is a site";

    // The player stands in the site with what every stage asks for.
    Game::LootHolder* holder = Level()->PlayerLootHolder();
    Level()->PlayerObject()->transform()->SetPosition(bridge->transform()->position());
    ASSERT_TRUE(StepUntil(
        [&]
        {
            for (LootType type : {LootType::Wood, LootType::Stone})
                if (bridge->GetCountLeft(type) > holder->GetLootCount(type)) holder->AddLoot(type, 4, false);
            return bridge->IsFinished();
        },
        1200));
    EXPECT_FALSE(Engine::NavMesh::IsDirty()) << "the frame that finished it built the mesh again";
    EXPECT_TRUE(PathAcross(*bridge));
    Game::GameManager::GetSaveDataManager()->Save();

    // A new launch on the same data folder: the restored bridge is walkable from its first frames.
    Relaunch();
    ASSERT_FALSE(HasFatalFailure());
    Game::ConstructionTrigger* restored = Bridge();
    ASSERT_NE(restored, nullptr);
    ASSERT_TRUE(restored->IsFinished());
    EXPECT_TRUE(PathAcross(*restored));
}

} // namespace
