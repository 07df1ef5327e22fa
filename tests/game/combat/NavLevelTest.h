// A world with a level manager over a 40 m ground and a separate 10 m island 30 m east of its
// centre, and the navigation mesh of both.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerCollisionMatrix.h"
#include "game/level/LevelManager.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

namespace TestSupport
{

// SetUp and BuildLevel leave levelObject and level ready for the tests. A test that restarts its
// world may call BuildLevel again to get new ones.
class NavLevelTest : public WorldTest
{
protected:
    // The island spans x from 30 to 40 and the ground ends at 20, so a 10 m gap keeps paths from
    // crossing.
    static constexpr float ISLAND_X = 35.0f;

    void SetUp() override
    {
        WorldTest::SetUp();
        BuildLevel();
    }
    void TearDown() override
    {
        // The mesh data is held statically, so it needs its own removal beside the world's.
        Engine::NavMesh::RemoveAllData();
        WorldTest::TearDown();
        Engine::LayerCollisionMatrix::Reload();
    }
    void BuildLevel()
    {
        Engine::LayerCollisionMatrix::Reload();
        levelObject = Engine::GameObject::Create("Level");
        // Centred at -0.5 and 1 m thick, both boxes have their top at y = 0. They must exist
        // before the mesh is built from levelObject.
        Box("Ground", Engine::Vec3(0, -0.5f, 0), Engine::Vec3(40, 1, 40));
        Box("Island", Engine::Vec3(ISLAND_X, -0.5f, 0), Engine::Vec3(10, 1, 10));
        ASSERT_TRUE(Engine::NavMesh::AddFromLevel(levelObject, "").valid());
        level = levelObject->AddComponent<Game::LevelManager>();
    }

    Engine::GameObject* levelObject = nullptr;
    Game::LevelManager* level = nullptr;

private:
    void Box(const char* name, const Engine::Vec3& at, const Engine::Vec3& size)
    {
        Engine::GameObject* go = Engine::GameObject::Create(name, levelObject->transform());
        go->SetLayer(Engine::Layers::NameToLayer("Ground"));
        go->transform()->SetPosition(at);
        go->AddComponent<Engine::BoxCollider>()->SetSize(size);
    }
};

} // namespace TestSupport
