/*
 * Fills a grid of slots with units while the level is preparing. UnitGrid collects its slots once
 * in OnCreate and activates as many as the upgrade level allows, taken from the construction site
 * or from level 0 if there is none. UnitSpawner asks the grid for the first free active slot, and
 * when its timer is due it creates a unit and links it with that slot through SetUnit. The spawner
 * only reads the grid; occupancy lives in the slots.
 */
#include "game/combat/UnitGrid.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/combat/CombatLevel.h"
#include "game/level/LevelManager.h"
#include "game/production/ConstructionTrigger.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::UnitGridSlot, "UnitGridSlot");
TOLLBROOK_REGISTER_COMPONENT(Game::UnitGrid, "UnitGrid");
TOLLBROOK_REGISTER_COMPONENT(Game::UnitSpawner, "UnitSpawner");

// ---- slot -----------------------------------------------------------------------------------

void UnitGridSlot::SetUnit(CharacterStatus* unit)
{
    m_unit = unit;
    // The unit is told its slot so that the link exists on both sides. Passing null empties only
    // the slot's side; the former unit is not informed.
    if (unit)
    {
        unit->SetUnitGridSlot(this);
    }
}

// ---- grid -----------------------------------------------------------------------------------

void UnitGrid::Fields(Engine::FieldVisitor& f)
{
    f("m_constructionTrigger", m_constructionTrigger);
    f("m_gridSlotsByUpgradeLevel", m_gridSlotsByUpgradeLevel);
}

void UnitGrid::OnCreate()
{
    m_slots.clear();
    // Inactive slots are included because ApplyUpgradeLevel may switch them on later. The order
    // found here decides which slots open first and which are filled first.
    for (UnitGridSlot* slot : gameObject()->GetComponentsInChildren<UnitGridSlot>(true))
    {
        m_slots.emplace_back(slot);
    }
}

int UnitGrid::SlotCountAt(int upgradeLevel) const
{
    if (m_gridSlotsByUpgradeLevel.empty() || upgradeLevel < 0)
    {
        return 0;
    }
    // Levels past the end use the last entry: with counts 2, 4, 6, level 5 reads 6. The clamp then
    // limits that to the slots present, so a grid of 5 slots gives 5. A negative level or an empty
    // list gives 0.
    const std::size_t index =
        std::min<std::size_t>(static_cast<std::size_t>(upgradeLevel), m_gridSlotsByUpgradeLevel.size() - 1);
    return std::clamp(m_gridSlotsByUpgradeLevel[index], 0, static_cast<int>(m_slots.size()));
}

void UnitGrid::OnStart()
{
    // Applies only while no level has been set yet. With neither a site nor a count list, the
    // slots keep the activity the scene gave them.
    if (!m_constructionTrigger && !m_gridSlotsByUpgradeLevel.empty() && m_upgradeLevel < 0)
    {
        ApplyUpgradeLevel(0); // a grid of its own size, with no site to grow it
    }
    FollowSite();
}

void UnitGrid::FollowSite()
{
    if (const ConstructionTrigger* site = m_constructionTrigger.Get())
    {
        ApplyUpgradeLevel(site->UpgradeLevel());
    }
}

void UnitGrid::ApplyUpgradeLevel(int upgradeLevel)
{
    // Makes repeated calls with the same level cheap, so FollowSite may be called as often as
    // needed.
    if (upgradeLevel == m_upgradeLevel)
    {
        return;
    }
    m_upgradeLevel = upgradeLevel;
    const int n = SlotCountAt(m_upgradeLevel);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
    {
        if (UnitGridSlot* slot = m_slots[i].Get())
        {
            // The first n slots in collection order are active and the rest are not; units already
            // linked to a slot are left untouched.
            slot->gameObject()->SetActive(static_cast<int>(i) < n);
        }
    }
}

UnitGridSlot* UnitGrid::GetNextFreeSlot() const
{
    for (const Engine::Ref<UnitGridSlot>& ref : m_slots)
    {
        UnitGridSlot* slot = ref.Get();
        // Tests the whole hierarchy, so slots beyond the upgrade level and slots under an inactive
        // parent are both passed over.
        if (slot && slot->IsFree() && slot->gameObject()->activeInHierarchy())
        {
            return slot;
        }
    }
    return nullptr;
}

int UnitGrid::GetNumFreeSlots() const
{
    int n = 0;
    for (const Engine::Ref<UnitGridSlot>& ref : m_slots)
    {
        const UnitGridSlot* slot = ref.Get();
        // The same test as in GetNextFreeSlot; keep the two in step, so that a count of 0 means
        // that method returns null.
        n += slot && slot->IsFree() && slot->gameObject()->activeInHierarchy() ? 1 : 0;
    }
    return n;
}

// ---- spawner --------------------------------------------------------------------------------

void UnitSpawner::Fields(Engine::FieldVisitor& f)
{
    f("m_unitTemplate", m_unitTemplate);
    f("m_unitType", m_unitType);
    f("m_unitGrid", m_unitGrid);
    f("m_spawnPoint", m_spawnPoint);
    f("m_spawnInterval", m_spawnInterval, Engine::FieldRanges::Seconds);
}

void UnitSpawner::OnEnable()
{
    if (!m_spawnPoint)
    {
        m_spawnPoint = transform();
    }
    m_spawnTimer.Start(0.0f); // due at the next frame
}

void UnitSpawner::OnUpdate()
{
    const UnitGrid* grid = m_unitGrid.Get();
    if (!grid)
    {
        if (!m_loggedNoGrid)
        {
            m_loggedNoGrid = true;
            Engine::Log::Error("UnitSpawner '{0}': no unit grid; it spawns nothing", name());
        }
        return;
    }
    // Either a level manager or a registered ICombatLevel is enough to go on.
    if (!LevelManager::Instance() && !Engine::Services::Get<ICombatLevel>())
    {
        if (!m_loggedNoLevel)
        {
            m_loggedNoLevel = true;
            Engine::Log::Error("UnitSpawner '{0}': no level manager; it spawns nothing", name());
        }
        return;
    }
    // Returns before the timer is advanced, so the countdown pauses outside the preparing phase
    // and while the grid is inactive.
    if (!grid->gameObject()->activeInHierarchy() || CombatLevel::State() != LevelState::Preparing)
    {
        return;
    }
    m_spawnTimer.UpdateScaled();
    UnitGridSlot* slot = grid->GetNextFreeSlot();
    // With the grid full the timer is not restarted, so once it has run out, a slot that becomes
    // free is filled at the next update instead of after another interval.
    if (m_spawnTimer.Elapsed() && slot)
    {
        // Restarted before the spawn, so a failing spawn is tried again once per interval and not
        // each frame.
        m_spawnTimer.Start(m_spawnInterval);
        Spawn(slot);
    }
}

void UnitSpawner::Spawn(UnitGridSlot* slot)
{
    const Engine::Template* unitTemplate = m_unitTemplate.Get();
    if (!unitTemplate)
    {
        if (!m_loggedNoTemplate)
        {
            m_loggedNoTemplate = true;
            Engine::Log::Error("UnitSpawner '{0}': no unit template; it spawns nothing", name());
        }
        return;
    }
    Engine::Transform* point = m_spawnPoint ? m_spawnPoint.Get() : transform();
    LevelManager* level = LevelManager::Instance();
    // Without a level manager, as when only ICombatLevel is present, the unit is created with no
    // parent.
    Engine::Transform* parent = level ? level->transform() : nullptr;
    Engine::GameObject* unit =
        Engine::Instantiate(*unitTemplate, point->position(), point->rotation(), parent);
    CharacterStatus* status = unit ? unit->GetComponent<CharacterStatus>() : nullptr;
    if (!status)
    {
        Engine::Log::Error("UnitSpawner '{0}': template '{1}' has no CharacterStatus at its root", name(),
                           m_unitTemplate.Path());
        if (unit)
        {
            // An instance without a status cannot be linked to a slot, so it is removed again; the
            // slot stays free.
            Engine::Object::Destroy(unit);
        }
        return;
    }
    status->SetCharacterType(m_unitType);
    slot->SetUnit(status);
    ++m_unitsSpawned;
}

} // namespace Game
