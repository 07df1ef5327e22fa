/*
 * Creates minions around a walk-target point and gathers what they bring back. OnStart
 * instantiates them and AddMinion links each to this miner; OnUpdate then checks who is within
 * delivery range and empties their holders through TakeDelivery. Deliveries raise m_stored up to
 * m_capacity, at which point IsFull makes the minions stand still until Empty resets the store.
 */
#include "game/combat/LootMinerStandIn.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/characters/CharacterStatus.h"
#include "game/level/LevelManager.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::LootMinerStandIn, "LootMinerStandIn");
TOLLBROOK_REGISTER_STAND_IN(Game::LootMinerStandIn, "LootMiner");

void LootMinerStandIn::Fields(Engine::FieldVisitor& f)
{
    f("m_farmLootType", m_farmLootType);
    f("m_capacity", m_capacity, Engine::FieldRanges::Count);
    f("m_minionLootValueAdd", m_minionLootValueAdd);
    f("m_minionWalkTargetPoint", m_minionWalkTargetPoint);
    f("m_minionTemplate", m_minionTemplate);
    f("m_minionCount", m_minionCount, Engine::FieldRanges::Count);
    f("m_deliveryRange", m_deliveryRange);
}

Engine::Vec3 LootMinerStandIn::MinionWalkTargetPoint() const
{
    const Engine::Transform* point = m_minionWalkTargetPoint.Get();
    return point ? point->position() : transform()->position();
}

void LootMinerStandIn::AddMinion(MinionInput* minion)
{
    if (minion)
    {
        minion->Create(this);
        m_minions.emplace_back(minion);
    }
}

void LootMinerStandIn::OnStart()
{
    const Engine::Template* minionTemplate = m_minionTemplate.Get();
    // A count of 0 without a template is a valid setup for a miner whose minions are added by
    // hand, so it logs nothing.
    if (m_minionCount > 0 && !minionTemplate)
    {
        Engine::Log::Error("LootMinerStandIn '{0}': no minion template; it makes no minions", name());
        return;
    }
    LevelManager* level = LevelManager::Instance();
    Engine::Transform* parent = level ? level->transform() : transform()->parent();
    for (int i = 0; i < m_minionCount; ++i)
    {
        // Places minions alternately on both sides, with integer division widening the gap per
        // pair: i = 0, 1, 2, 3 gives 0.6, -0.6, 1.0, -1.0 along world x.
        const float side =
            static_cast<float>(i % 2 == 0 ? 1 : -1) * (0.6f + 0.4f * static_cast<float>(i / 2));
        Engine::GameObject* go =
            Engine::Instantiate(*minionTemplate, MinionWalkTargetPoint() + Engine::Vec3(side, 0, 0),
                                transform()->rotation(), parent);
        MinionInput* minion = go ? go->GetComponent<MinionInput>() : nullptr;
        if (!minion)
        {
            Engine::Log::Error("LootMinerStandIn '{0}': template '{1}' has no MinionInput", name(),
                               m_minionTemplate.Path());
            if (go)
            {
                Engine::Object::Destroy(go);
            }
            // Gives up entirely instead of trying the next one, because every further instance
            // would come from the same template.
            return;
        }
        if (CharacterStatus* status = go->GetComponent<CharacterStatus>())
        {
            // The kind is set on the instance, overriding whatever the template carries; a
            // template without a status still makes a minion.
            status->SetCharacterType(CharacterType::Minion);
        }
        AddMinion(minion);
    }
}

int LootMinerStandIn::TakeDelivery(LootHolder& holder)
{
    const int carried = holder.GetLootCount(m_farmLootType);
    // With capacity 10, 8 stored and 5 carried, 2 are taken and the holder keeps 3. The inner max
    // keeps the free space at 0 if the capacity is set below the stored amount.
    const int taken = std::min(carried, std::max(0, m_capacity - m_stored));
    if (taken > 0)
    {
        holder.RemoveLoot(m_farmLootType, taken, MinionWalkTargetPoint(), nullptr);
        m_stored += taken;
    }
    return taken;
}

void LootMinerStandIn::OnUpdate()
{
    // Has to come before the loop, which dereferences each minion without checking it.
    std::erase_if(m_minions, [](const Engine::Ref<MinionInput>& m) { return !m; });
    const Engine::Vec3 home = MinionWalkTargetPoint();
    for (const Engine::Ref<MinionInput>& ref : m_minions)
    {
        MinionInput* minion = ref.Get();
        if (glm::distance(minion->transform()->position(), home) > m_deliveryRange)
        {
            continue;
        }
        if (LootHolder* holder = minion->gameObject()->GetComponentInChildren<LootHolder>(true))
        {
            TakeDelivery(*holder);
        }
    }
}

} // namespace Game
