// LevelManager: creation (player, spawn points, camera rig, enemy spawner), the frame step (enemy
// count, pruning, pending gold, the win test), the state changes and the next-level rule.
#include "game/level/LevelManager.h"

#include "engine/animation/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "game/core/Functions.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/loot/Loot.h"
#include "game/loot/LootHolder.h"
#include "game/loot/Resource.h"
#include "game/ui/HUD.h"
#include "helpers/events/EventManager.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::LevelManager, "LevelManager");

Engine::Signal<int> LevelManager::OnLevelStart;
Engine::Signal<int> LevelManager::OnLevelCompleted;
Engine::Signal<int> LevelManager::OnLevelFailed;
Engine::Signal<int> LevelManager::OnPlayerDeath;
Engine::Signal<int> LevelManager::OnPlayerRevived;
Engine::Signal<int> LevelManager::OnFightStarted;
Engine::Signal<int> LevelManager::OnFightWon;
Engine::Signal<int> LevelManager::OnFightFellBack;

namespace
{
// Room reserved up front, not a limit: the vectors grow past it when more is added.
constexpr std::size_t REGISTRY_CAPACITY = 100;
constexpr float PROGRESS_FULL = 0.995f;

// Walks from the back, so an erase shifts only entries already visited and the rest keep their
// order. The condition tests i before lowering it, so an empty list never enters the body.
template <class T> void DropDestroyed(std::vector<Engine::Ref<T>>& list)
{
    for (std::size_t i = list.size(); i-- > 0;)
    {
        if (!list[i])
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}
} // namespace

void LevelManager::Fields(Engine::FieldVisitor& f)
{
    SceneTemplateBase::Fields(f);
    f("m_lootTypeToDisplayInHUD", m_lootTypeToDisplayInHUD);
    f("m_nameInUI", m_nameInUI);
    f("m_iconInUI", m_iconInUI);
    f("m_goldOnWin", m_goldOnWin);
    f("m_killY", m_killY);
}

// With 4 levels, completions 0, 1 and 2 step forward by one, wrapping from index 3 to 0. From
// completions 3 on, 3 + 1 < 4 fails and the choice is random.
int LevelManager::ChooseNextLevel(int current, int completions, int count)
{
    if (count <= 1)
    {
        return 0; // one level: it follows itself
    }
    if (completions + 1 < count)
    {
        return current + 1 >= count ? 0 : current + 1;
    }
    // Uniform over every index but the current one.
    const int draw = Engine::Random::Range(0, count - 1);
    // Draws at or above the current index move up by one to skip it: with current 1 and count 4,
    // draws 0, 1 and 2 become 0, 2 and 3. This needs a Range that leaves out its upper bound; a
    // draw of 3 would give index 4.
    return draw >= current ? draw + 1 : draw;
}

// ---- lifecycle ------------------------------------------------------------------------------

void LevelManager::OnCreate()
{
    // One object is set under three service types, and OnDestroy has to clear each of them.
    Engine::Services::Set(this);
    Engine::Services::Set<IUnitRegistry>(this);
    Engine::Services::Set<ICharacterContext>(this);
    m_state = LevelState::Preparing;
    m_resources.reserve(REGISTRY_CAPACITY);
    m_loots.reserve(REGISTRY_CAPACITY);
    m_units.reserve(REGISTRY_CAPACITY);
    // Has to come before the player block below, which relies on the m_player and m_playerStatus
    // found here.
    FindLevelParts();

    if (Engine::GameObject* player = m_player.Get())
    {
        // The player sits in the unit list too, but its tag differs from the enemy and player unit
        // tags, so neither count in UpdateFight includes it.
        m_units.emplace_back(player);
        if (CharacterStatus* status = m_playerStatus.Get())
        {
            // The callbacks capture this, so the subscriptions are kept in members and reset in
            // OnDestroy.
            m_playerDeathSubscription = status->OnDeath.Subscribe([this](Engine::Vec3) { OnPlayerDied(); });
            m_playerRevivedSubscription = status->OnRevived.Subscribe([this] { OnPlayerRevivedCallback(); });
        }
    }
    else
    {
        Engine::Log::Warning(
            "LevelManager: level '{0}' has no active object tagged \"{1}\"; it is not playable", name(),
            PLAYER_TAG);
        // Typically its start area was left out for an error: without a player there is nothing to
        // play and nothing to look at, so the player is told as for a level that could not be built.
        Engine::Application::ReportBuildFailure("level '" + name() + "' has no active object tagged \"" +
                                                PLAYER_TAG + "\"; it is not playable");
    }
    Helpers::EventManager::AddListener(this, Event_PlayerExpAdded::ID);
    m_listening = true;
}

namespace
{
// Creation runs while the level is being switched on, parents before children, so "active"
// here means: this object and each of its parents up to the level root are set active.
bool IsActiveBelow(const Engine::GameObject* go, const Engine::GameObject* root)
{
    // The walk starts at the object itself and tests each object's own flag before comparing with
    // the root, so an inactive root also gives false.
    for (const Engine::Transform* t = go->transform(); t; t = t->parent())
    {
        if (!t->gameObject()->activeSelf())
        {
            return false;
        }
        if (t->gameObject() == root)
        {
            return true;
        }
    }
    // Reached only when the root is not among the parents; the whole chain up to the top was then
    // active.
    return true;
}

// Returns the first match in search order. The search is asked for inactive objects as well,
// because the level may not count as active yet during creation; IsActiveBelow then does the
// filtering.
template <class T> T* FirstActiveBelow(Engine::GameObject* from, const Engine::GameObject* root)
{
    for (T* c : from->GetComponentsInChildren<T>(true))
    {
        if (IsActiveBelow(c->gameObject(), root))
        {
            return c;
        }
    }
    return nullptr;
}
} // namespace

void LevelManager::FindLevelParts()
{
    Engine::GameObject* root = gameObject();
    root->ForEachInHierarchy(
        [this, root](Engine::GameObject* go)
        {
            // The first active object with the tag wins; later ones are ignored.
            if (!m_player && go->CompareTag(PLAYER_TAG) && IsActiveBelow(go, root))
            {
                m_player = go;
            }
        },
        true);
    if (Engine::GameObject* player = m_player.Get())
    {
        // The loot holder and pet spawner may sit on a child of the player, while the status is
        // looked up on the player object itself. Activity is tested up to the level root, not just
        // up to the player.
        m_playerLootHolder = FirstActiveBelow<LootHolder>(player, root);
        m_playerStatus = player->GetComponent<CharacterStatus>();
        m_playerTransform = player->transform();
        m_playerPetSpawner = FirstActiveBelow<PlayerPetSpawner>(player, root);
    }
    for (Helpers::PlayerSpawnPoint* point : root->GetComponentsInChildren<Helpers::PlayerSpawnPoint>(true))
    {
        if (IsActiveBelow(point->gameObject(), root))
        {
            m_spawnPoints.emplace_back(point);
        }
    }
    m_cameraMovement = FirstActiveBelow<CameraMovement>(root, root);
    m_enemySpawner = FirstActiveBelow<EnemySpawner>(root, root);
}

void LevelManager::OnStart()
{
    SceneTemplateBase::OnStart();
}

void LevelManager::OnDestroy()
{
    m_playerDeathSubscription.Reset();
    m_playerRevivedSubscription.Reset();
    if (m_listening)
    {
        Helpers::EventManager::RemoveListener(this, Event_PlayerExpAdded::ID);
        m_listening = false;
    }
    // The next level's manager was created while this one lived out its frame: leave it be.
    Engine::Services::Clear(this);
    Engine::Services::Clear<IUnitRegistry>(this);
    Engine::Services::Clear<ICharacterContext>(this);
}

void LevelManager::OnEvent(const Helpers::BaseEvent& /*baseEvent*/)
{
    // Experience gained; the level itself has nothing to do with it yet.
}

// ---- frame step -----------------------------------------------------------------------------

void LevelManager::OnUpdate()
{
    // Counted on the first frame step rather than in OnCreate, so units added through AddUnit in
    // between are included. Enemies added later don't raise this total, though their kills still
    // count.
    if (!m_initialized)
    {
        m_initialized = true;
        m_enemyCountOnStart = CountUnits(ENEMY_TAG);
    }
    // Erasing shifts later entries down, so a unit index must not be kept from one frame to the
    // next. Loose loot is not pruned here; RemoveLoot drops its destroyed entries.
    PruneRegistries();

    if (m_pendingGoldToAdd > 0)
    {
        CharacterStatus* status = m_playerStatus.Get();
        LootHolder* holder = m_playerLootHolder.Get();
        // Gold stays pending while the player is dead or has no holder, and adds up: 50 and then
        // 20 are paid together as 70. A player without a status counts as alive.
        if (holder && !(status && status->IsDead()))
        {
            holder->AddLoot(LootType::Gold, m_pendingGoldToAdd, true);
            m_pendingGoldToAdd = 0;
        }
    }

    if (m_state == LevelState::Fighting)
    {
        UpdateFight();
    }
}

void LevelManager::PruneRegistries()
{
    DropDestroyed(m_resources);
    DropDestroyed(m_units);
}

void LevelManager::UpdateFight()
{
    // Winning leaves the state at Fighting until CompleteLevel, so this flag keeps the win from
    // being raised again each frame and stops a won fight from falling back.
    if (m_hasWon)
    {
        return;
    }
    EnemySpawner* spawner = m_enemySpawner.Get();
    const bool spawnerDone = !spawner || spawner->HasEnded();
    // At least one kill is required, so a level that starts without enemies isn't won at once. A
    // missing spawner counts as finished; an existing one must have ended, or a gap between its
    // enemies would pass as a win.
    if (CountUnits(ENEMY_TAG) == 0 && m_enemyKillCount > 0 && spawnerDone)
    {
        m_hasWon = true;
        for (const Engine::Ref<Engine::GameObject>& unit : m_units)
        {
            Engine::GameObject* go = unit.Get();
            CharacterStatus* status = go ? go->GetComponent<CharacterStatus>() : nullptr;
            // Only living player units get the win animation; the player and units without a
            // status are passed over.
            if (!status || status->IsDead() || status->Type() != CharacterType::PlayerUnit)
            {
                continue;
            }
            if (Engine::Animator* animator = go->GetComponentInChildren<Engine::Animator>())
            {
                animator->SetBool(WIN_ANIM_PARAM, true);
            }
        }
        OnFightWon.Invoke(GameManager::CurrentLevelIndex());
        return;
    }
    // Tested after the win, so if the last enemy and the last player unit are gone in the same
    // frame, the win counts. The kill count is kept when the fight falls back.
    if (CountUnits(PLAYER_UNIT_TAG) == 0)
    {
        // Set before the signal, so a handler can already call StartFighting, which accepts only
        // Preparing.
        m_state = LevelState::Preparing;
        OnFightFellBack.Invoke(GameManager::CurrentLevelIndex());
    }
}

Helpers::UIJoystick* LevelManager::Joystick() const
{
    const HUD* hud = HUD::Instance();
    return hud ? hud->m_joystick.Get() : nullptr;
}

// ---- queries --------------------------------------------------------------------------------

float LevelManager::Progress() const
{
    // Avoids dividing by zero, both before the first frame step and in levels that start without
    // enemies.
    if (m_enemyCountOnStart == 0)
    {
        return 0.0f;
    }
    const float progress = static_cast<float>(m_enemyKillCount) / static_cast<float>(m_enemyCountOnStart);
    // Also caps the result, since enemies added later can push kills past the starting count: 12
    // kills of 10 give 1.2, returned as 1. A ratio of 399/400 is 0.9975 and also reads as full.
    return progress > PROGRESS_FULL ? 1.0f : progress;
}

Helpers::PlayerSpawnPoint* LevelManager::GetPlayerSpawnPoint(const std::string& id) const
{
    // Without this test, an empty id would match a spawn point whose own id was left empty.
    if (id.empty())
    {
        return nullptr;
    }
    for (const Engine::Ref<Helpers::PlayerSpawnPoint>& point : m_spawnPoints)
    {
        if (Helpers::PlayerSpawnPoint* p = point.Get(); p && p->m_id == id)
        {
            return p;
        }
    }
    return nullptr;
}

// Counts by tag alone and ignores whether a unit is dead: a dead enemy holds off the win for as
// long as it exists with its tag.
int LevelManager::CountUnits(const std::string& tag) const
{
    int count = 0;
    for (const Engine::Ref<Engine::GameObject>& unit : m_units)
    {
        if (Engine::GameObject* go = unit.Get(); go && go->CompareTag(tag))
        {
            ++count;
        }
    }
    return count;
}

// Returns nullptr for an index out of range, a destroyed unit or a unit without a status, so
// callers must test the result.
CharacterStatus* LevelManager::UnitAt(std::size_t index) const
{
    Engine::GameObject* go = index < m_units.size() ? m_units[index].Get() : nullptr;
    return go ? go->GetComponent<CharacterStatus>() : nullptr;
}

CharacterType LevelManager::UnitTypeAt(std::size_t index) const
{
    if (CharacterStatus* status = UnitAt(index))
    {
        return status->Type();
    }
    // A unit without a status still gets a type from its tag; only a bad index or a destroyed unit
    // gives None directly.
    Engine::GameObject* go = index < m_units.size() ? m_units[index].Get() : nullptr;
    return go ? Functions::GetCharacterTypeByTag(go->tag()) : CharacterType::None;
}

// ---- registries -----------------------------------------------------------------------------

LootHolder* LevelManager::PlayerLootHolder() const
{
    return m_playerLootHolder.Get();
}

void LevelManager::AddResource(Resource* resource)
{
    if (resource)
    {
        m_resources.emplace_back(resource);
    }
}

void LevelManager::AddLoot(Loot* loot)
{
    if (loot)
    {
        m_loots.emplace_back(loot);
    }
}

void LevelManager::RemoveLoot(Loot* loot)
{
    // Destroyed entries are dropped along with the given loot, so passing nullptr merely clears
    // those out.
    std::erase_if(m_loots, [loot](const Engine::Ref<Loot>& entry) { return !entry || entry.Get() == loot; });
}

// Duplicates are not filtered: a unit added twice is counted twice by CountUnits.
void LevelManager::AddUnit(Engine::GameObject* unit)
{
    if (unit)
    {
        m_units.emplace_back(unit);
    }
}

// ---- state changes --------------------------------------------------------------------------

void LevelManager::StartFighting()
{
    // Repeated calls during a fight, or calls after death or a win, neither clear the grid slots
    // nor raise the signal again.
    if (m_state != LevelState::Preparing)
    {
        return;
    }
    m_state = LevelState::Fighting;
    for (const Engine::Ref<Engine::GameObject>& unit : m_units)
    {
        Engine::GameObject* go = unit.Get();
        if (CharacterStatus* status = go ? go->GetComponent<CharacterStatus>() : nullptr)
        {
            status->ClearUnitGridSlot();
        }
    }
    OnFightStarted.Invoke(GameManager::CurrentLevelIndex());
}

void LevelManager::CompleteLevel()
{
    // Since the state is set to Won right after this test, a second call, even from a signal
    // handler, can't advance the save twice.
    if (m_state == LevelState::Dead || m_state == LevelState::Won)
    {
        return;
    }
    m_state = LevelState::Won;
    OnLevelCompleted.Invoke(GameManager::CurrentLevelIndex());

    if (LootHolder* holder = m_playerLootHolder.Get())
    {
        // Walks the level's objects rather than m_loots, so a RemoveLoot call while collecting
        // doesn't change the list being looped over.
        for (Loot* loot : gameObject()->GetComponentsInChildren<Loot>())
        {
            holder->CollectLootObject(loot);
        }
    }

    SaveDataManager* saveManager = GameManager::GetSaveDataManager();
    SceneTemplateManager* templates = GameManager::GetSceneTemplateManager();
    // Without a save or any templates there is no next level to store; the signal and the loot
    // collection above have already happened.
    if (!saveManager || !templates || templates->SceneCount() == 0)
    {
        return;
    }
    SaveData& save = saveManager->Data();
    // The saved index may lie past the template count (it is wrapped on load): use the level it
    // names, so the stored next level is always in range and never the one being left.
    const int current = templates->WrapIndex(save.m_levelIndex);
    // Has to read m_levelCount before the increment below. With 3 levels, leaving index 1 at count
    // 1 gives 2; leaving index 2 at count 2 gives a random 0 or 1.
    save.m_levelIndex = ChooseNextLevel(current, save.m_levelCount, templates->SceneCount());
    save.m_levelCount += 1;
    // A finished level stays open in the level selection.
    save.m_numCompletedLevels = std::max(save.m_numCompletedLevels, current + 1);
}

void LevelManager::OnFirstInput()
{
    OnLevelStart.Invoke(GameManager::CurrentLevelIndex());
}

void LevelManager::OnPlayerDeniedRevive()
{
    // The state stays Dead, so play doesn't resume.
    OnLevelFailed.Invoke(GameManager::CurrentLevelIndex());
}

void LevelManager::OnPlayerDied()
{
    // A death after the level was completed doesn't take the win back, and a second death signal
    // is ignored.
    if (m_state == LevelState::Dead || m_state == LevelState::Won)
    {
        return;
    }
    m_state = LevelState::Dead;
    OnPlayerDeath.Invoke(GameManager::CurrentLevelIndex());
}

void LevelManager::OnPlayerRevivedCallback()
{
    if (m_state != LevelState::Dead)
    {
        return;
    }
    // Resumes as Fighting even if the player died while preparing. If no player units are left and
    // the fight isn't won, the next UpdateFight falls back to Preparing.
    m_state = LevelState::Fighting;
    OnPlayerRevived.Invoke(GameManager::CurrentLevelIndex());
}

} // namespace Game
