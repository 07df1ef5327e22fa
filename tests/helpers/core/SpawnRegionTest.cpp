// SpawnRegion: in order it cycles back to the first template; at its limit its clock stands while
// that many live and resumes, with the time already counted, when one is removed.
#include "helpers/core/SpawnRegion.h"

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace
{

class SpawnRegionTest : public TestSupport::WorldTest
{
protected:
    Helpers::SpawnRegion* Make(int templates, float delay)
    {
        Engine::GameObject* go = Engine::GameObject::Create("Region");
        go->AddComponent<Engine::BoxCollider>()->SetSize(Engine::Vec3(4, 1, 4));
        auto* region = go->AddComponent<Helpers::SpawnRegion>();
        for (int i = 0; i < templates; ++i)
        {
            std::string name = "T";
            name += std::to_string(i);
            region->m_templates.emplace_back(Engine::Template::FromJson({{"name", name}}, name), name);
        }
        region->m_firstSpawnDelayMin = region->m_firstSpawnDelayMax = delay;
        region->m_spawnDelayMin = region->m_spawnDelayMax = delay;
        region->OnCreate(); // the box was added before it
        return region;
    }
};

TEST_F(SpawnRegionTest, ShouldCycleBackToTheFirstTemplateInOrder)
{
    Helpers::SpawnRegion* region = Make(2, 0.1f);
    region->m_order = Helpers::SpawnOrderType::InOrder;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i)
    {
        const std::size_t before = region->LivingCount();
        ASSERT_TRUE(StepUntil([&] { return region->LivingCount() > before; }, 30));
        order.push_back(region->LastSpawnedTemplateIndex());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 0, 1, 0}));
    for (Engine::Transform* child : region->transform()->Children())
    {
        EXPECT_LE(std::abs(child->position().x), 2.0f) << "inside the box";
        EXPECT_LE(std::abs(child->position().z), 2.0f);
    }
}

TEST_F(SpawnRegionTest, ShouldStopItsClockAtTheLimitAndResumeWithoutLosingTime)
{
    Helpers::SpawnRegion* region = Make(1, 1.0f);
    region->m_objectLimit = 3;
    ASSERT_TRUE(StepUntil([&] { return region->LivingCount() == 2; }, 200));
    Step(30); // half of the next delay counted
    // The limit lowered to what lives: reached with half a delay on the clock.
    region->m_objectLimit = 2;
    Step();
    const float counted = region->SpawnTimer().TimeSpent();
    EXPECT_NEAR(counted, 0.5f, 0.05f);
    Step(600);
    EXPECT_EQ(region->LivingCount(), 2u);
    EXPECT_EQ(region->SpawnTimer().State(), Helpers::TimerState::Paused);
    EXPECT_FLOAT_EQ(region->SpawnTimer().TimeSpent(), counted) << "the clock stands";

    Engine::Object::Destroy(region->transform()->Children().front()->gameObject());
    Step(2);
    EXPECT_EQ(region->LivingCount(), 1u);
    Step(20);
    EXPECT_EQ(region->LivingCount(), 1u);
    // The half second left, not a whole new delay.
    ASSERT_TRUE(StepUntil([&] { return region->LivingCount() == 2; }, 15));
}

} // namespace
