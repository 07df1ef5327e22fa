/*
 * Turns loot taken from the player into construction stages. OnTriggerStay only books payments
 * into m_lootRequirements; OnUpdate compares that progress with the stage shown and, after a
 * delay, moves on by one stage through SetStateActive. With levels, each level's list must be paid
 * in full for the next stage, and the following list is then loaded. Without levels, the mean
 * progress of a single list picks the stage. OnCreate must come first: it collects the stages,
 * validates the setup and restores the saved record, and a site that fails validation neither
 * updates nor takes loot.
 */
#include "game/production/ConstructionTrigger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/camera/CameraMovement.h"
#include "game/characters/CharacterContext.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/LootHolder.h"
#include "game/save/SaveDataManager.h"
#include "game/save/UUID.h"
#include "game/ui/GameUIManager.h"
#include "helpers/events/EventManager.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::ConstructionTrigger, "ConstructionTrigger");

namespace
{
void SetAllActive(const std::vector<Engine::Ref<Engine::GameObject>>& objects, bool active)
{
    for (const auto& ref : objects)
    {
        if (Engine::GameObject* go = ref.Get())
        {
            go->SetActive(active);
        }
    }
}

const std::string& NoId()
{
    // ID() returns a reference, so the case without a UUID needs an empty string that outlives the
    // call.
    static const std::string empty;
    return empty;
}
} // namespace

void ConstructionTrigger::Fields(Engine::FieldVisitor& f)
{
    f("m_nameForAnalytics", m_nameForAnalytics);
    f("m_levels", m_levels);
    f("m_lootRequirements", m_lootRequirements);
    f("m_lootTargetPointOffset", m_lootTargetPointOffset);
    f("m_changeStateDelay", m_changeStateDelay, Engine::FieldRanges::Seconds);
    f("m_changeFirstStateDelay", m_changeFirstStateDelay, Engine::FieldRanges::Seconds);
    f("m_saveState", m_saveState);
    f("m_enableOnFinish", m_enableOnFinish);
    f("m_disableOnFinish", m_disableOnFinish);
    f("m_onlyBuildableIfObjectEnabled", m_onlyBuildableIfObjectEnabled);
    f("m_skinNameRVPopup", m_skinNameRVPopup);
}

const GameManagerData& ConstructionTrigger::Data() const
{
    return m_dataOverride ? *m_dataOverride : GameManager::Data();
}

// The result may be null; Restore then treats the site as one without a record.
SaveDataManager* ConstructionTrigger::Save() const
{
    return m_saveOverride ? m_saveOverride : GameManager::GetSaveDataManager();
}

const std::string& ConstructionTrigger::ID() const
{
    const UUID* uuid = gameObject()->GetComponent<UUID>();
    return uuid ? uuid->ID() : NoId();
}

// The mean of the entries' shares, as a fraction and not a percentage. Entries weigh the same
// whatever their counts: 10 of 10 wood and 0 of 90 gold give 0.5.
float ConstructionTrigger::GetProgressPercenage() const
{
    // An empty list is progress 0 (reported at creation where it is a mistake); a finished
    // site's empty list never reaches a stage test.
    if (m_lootRequirements.empty())
    {
        return 0.0f;
    }
    float sum = 0.0f;
    for (const LootRequirement& r : m_lootRequirements)
    {
        sum += r.count > 0 ? static_cast<float>(r.progressCount) / static_cast<float>(r.count) : 0.0f;
    }
    return sum / static_cast<float>(m_lootRequirements.size());
}

// Gives the first entry of the type, or null. The count getters turn null into 0, which lets the
// display ask about types the site does not need.
const LootRequirement* ConstructionTrigger::FindLootRequirement(LootType lootType) const
{
    for (const LootRequirement& r : m_lootRequirements)
    {
        if (r.type == lootType)
        {
            return &r;
        }
    }
    return nullptr;
}

int ConstructionTrigger::GetCurrentCount(LootType lootType) const
{
    const LootRequirement* r = FindLootRequirement(lootType);
    return r ? r->progressCount : 0;
}

int ConstructionTrigger::GetMaxCount(LootType lootType) const
{
    const LootRequirement* r = FindLootRequirement(lootType);
    return r ? r->count : 0;
}

int ConstructionTrigger::GetCountLeft(LootType lootType) const
{
    const LootRequirement* r = FindLootRequirement(lootType);
    return r ? r->count - r->progressCount : 0;
}

bool ConstructionTrigger::ShouldSaveState() const
{
    // An unusable site never reached Restore, so its counts do not reflect the saved progress and
    // must not replace it.
    return m_saveState && m_usable && !ID().empty();
}

// The counts carry no loot types, only their position in the list. Restore matches saved counts by
// position as well, so the order of a requirement list matters to existing saves.
void ConstructionTrigger::GetProgressCounts(std::vector<int32_t>& out) const
{
    out.clear();
    for (const LootRequirement& r : m_lootRequirements)
    {
        out.push_back(r.progressCount);
    }
}

bool ConstructionTrigger::Validate()
{
    const std::string& name = gameObject()->name();
    const int n = StageCount();
    // Level i is paid while stage i - 1 stands, and the last level is the finished state. Three
    // stages therefore need levels 0 to 3.
    if (IsLevelMode() && static_cast<int>(m_levels.size()) != n + 1)
    {
        Engine::Log::Error(
            "Construction '{0}': {1} levels for {2} stage objects (needs {3}); the site is inert", name,
            m_levels.size(), n, n + 1);
        return false;
    }
    auto badCount = [](const std::vector<LootRequirement>& list)
    { return std::any_of(list.begin(), list.end(), [](const LootRequirement& r) { return r.count <= 0; }); };
    bool ok = true;
    if (IsLevelMode())
    {
        for (std::size_t i = 0; i < m_levels.size(); ++i)
        {
            // The last level asks for nothing by design, so an empty list there is not reported. A
            // bad count in it still fails the site.
            const bool last = i + 1 == m_levels.size();
            if (!last && m_levels[i].lootRequirements.empty())
            {
                Engine::Log::Error("Construction '{0}': level {1} asks for nothing; it counts as progress 0",
                                   name, i);
            }
            if (badCount(m_levels[i].lootRequirements))
            {
                Engine::Log::Error(
                    "Construction '{0}': level {1} has a requirement whose count is not above 0; "
                    "the site is inert",
                    name, i);
                ok = false;
            }
        }
    }
    else
    {
        if (m_lootRequirements.empty())
        {
            Engine::Log::Error("Construction '{0}': no loot requirements; it counts as progress 0", name);
        }
        if (badCount(m_lootRequirements))
        {
            Engine::Log::Error(
                "Construction '{0}': a requirement whose count is not above 0; the site is inert", name);
            ok = false;
        }
    }
    return ok;
}

void ConstructionTrigger::OnCreate()
{
    Engine::Transform* t = transform();
    if (t->childCount() == 0)
    {
        Engine::Log::Error("Construction has no children.");
        return;
    }
    gameObject()->SetTag(TAG);
    m_stateObjs.clear();
    // Child 0 is the start object, so stage index i is child i + 1. The stages are hidden before
    // validation, so an inert site shows none of them.
    for (int i = 1; i < t->childCount(); ++i)
    {
        Engine::GameObject* stage = t->GetChild(i)->gameObject();
        stage->SetActive(false);
        m_stateObjs.emplace_back(stage);
    }
    m_usable = Validate();
    if (!m_usable)
    {
        return;
    }
    if (IsLevelMode())
    {
        // On a new site no stage change leads into level 0, so its objects are switched here;
        // SetStateActive does this for the levels that follow.
        SetAllActive(m_levels[0].m_disableObjects, false);
        SetAllActive(m_levels[0].m_enableObjects, true);
        m_levels.back().lootRequirements.clear();
    }
    m_startObj = t->GetChild(0)->gameObject();
    m_startObj->SetActive(true);
    ShowFinishObjects(false);
    // Runs last because a saved site may hide the start object and show the finish objects, which
    // the lines above have just reset.
    Restore();
}

void ConstructionTrigger::Restore()
{
    SaveDataManager* save = m_saveState ? Save() : nullptr;
    ConstructionSaveData* record = save && !ID().empty() ? save->GetConstruction(ID()) : nullptr;
    if (!record)
    {
        SetLootRequirementsByUpgradeLevel();
        return;
    }
    int upgrade = 0;
    if (IsLevelMode())
    {
        // A saved level past the end would index outside m_levels: with 4 levels, a saved 6
        // becomes 3. The corrected value also goes back into the record below.
        upgrade = std::clamp(record->upgradeLevel, 0, static_cast<int>(m_levels.size()) - 1);
        m_upgradeLevel = upgrade;
        // Must come before the saved counts are applied, since it loads the level's list with all
        // progress at 0.
        SetLootRequirementsByUpgradeLevel();
    }
    else
    {
        m_upgradeLevel = 0;
    }
    record->upgradeLevel = upgrade;
    // An overpaid entry would lift the mean past a stage while another is unpaid.
    const std::size_t common = std::min(record->progressCounts.size(), m_lootRequirements.size());
    // Surplus saved counts are ignored, and requirements the record does not cover keep the
    // progress they have.
    for (std::size_t i = 0; i < common; ++i)
    {
        LootRequirement& r = m_lootRequirements[i];
        r.progressCount = std::clamp(static_cast<int>(record->progressCounts[i]), 0, r.count);
    }
    // This is the number of stages reached, one more than the stage index. Without levels, 4
    // stages at progress 0.5 give 2, so stage index 1 is shown; below 0.25 the result is 0 and the
    // start object stays.
    const int shown =
        IsLevelMode() ? upgrade : static_cast<int>(GetProgressPercenage() * static_cast<float>(StageCount()));
    // Set before the call below so that SetStateActive sees no change of stage. Otherwise, in
    // level mode, it would reload the requirement list, wiping the counts just restored, and start
    // the pay delay.
    m_currentStateIndex = shown - 1;
    m_startObj->SetActive(shown == 0);
    SetStateActive(m_currentStateIndex, true);
}

void ConstructionTrigger::SetLootRequirementsByUpgradeLevel()
{
    if (!IsLevelMode())
    {
        return;
    }
    // A copy, so payments change m_lootRequirements and leave the level's own list alone.
    // progressCount is copied along with the rest and therefore reset.
    m_lootRequirements = m_levels[static_cast<std::size_t>(m_upgradeLevel)].lootRequirements;
    for (LootRequirement& r : m_lootRequirements)
    {
        r.progressCount = 0;
    }
}

void ConstructionTrigger::ShowFinishObjects(bool finished)
{
    // Both lists are set on each call, so passing false fully undoes an earlier true.
    SetAllActive(m_enableOnFinish, finished);
    SetAllActive(m_disableOnFinish, !finished);
}

// Shows stage idx alone; -1 shows none. A restored state skips the popup and the finish event,
// which belong to the moment of completion and not to loading a level.
void ConstructionTrigger::SetStateActive(int idx, bool isRestoredSaveState)
{
    for (int i = 0; i < StageCount(); ++i)
    {
        if (Engine::GameObject* stage = m_stateObjs[static_cast<std::size_t>(i)].Get())
        {
            stage->SetActive(i == idx);
        }
    }
    const auto next = static_cast<std::size_t>(idx + 1);
    if (IsLevelMode() && next < m_levels.size())
    {
        SetAllActive(m_levels[next].m_disableObjects, false);
        SetAllActive(m_levels[next].m_enableObjects, true);
    }
    // Without the first test, a site with only a start object would count as finished at idx -1,
    // because -1 + 1 equals its stage count of 0.
    const bool finished = StageCount() > 0 && idx + 1 == StageCount();
    if (idx >= 0 && isRestoredSaveState)
    {
        m_walkableChanged = true; // the level's mesh is made after its sites
    }
    else if (idx >= 0)
    {
        Engine::NavMesh::MarkDirty(gameObject());
    }
    if (idx != m_currentStateIndex)
    {
        m_currentStateIndex = idx;
        if (IsLevelMode())
        {
            m_upgradeLevel = idx + 1;
            SetLootRequirementsByUpgradeLevel();
            // CanTakeLoot refuses payment while this timer runs, so a player standing on the site
            // does not pay into the new level at once.
            m_timerDelayLootPay.Start(Data().m_constructionDelayPayAfterUpgrade);
        }
        if (finished && !isRestoredSaveState)
        {
            if (!m_skinNameRVPopup.empty())
            {
                if (GameUIManager* ui = GameUIManager::Instance())
                {
                    ui->OpenSkinPopupWindow(m_skinNameRVPopup);
                }
            }
            if (!m_nameForAnalytics.empty())
            {
                Helpers::EventManager::ProcessEventNow(Event_ConstructionFinished(m_nameForAnalytics));
            }
        }
    }
    ShowFinishObjects(finished);
}

bool ConstructionTrigger::CurrentLevelPaid() const
{
    // all_of is true for an empty list, so without this test a level that asks for nothing would
    // count as paid.
    return !m_lootRequirements.empty() &&
           std::all_of(m_lootRequirements.begin(), m_lootRequirements.end(),
                       [](const LootRequirement& r) { return r.progressCount >= r.count; });
}

void ConstructionTrigger::StartCameraMove()
{
    if (!IsLevelMode())
    {
        return;
    }
    // The camera point belongs to the level about to be entered. m_upgradeLevel still holds the
    // old one, because SetStateActive raises it only after the delay.
    const auto next = static_cast<std::size_t>(m_upgradeLevel + 1);
    if (next >= m_levels.size() || !m_levels[next].m_cameraTargetPoint)
    {
        return;
    }
    const ICharacterContext* context = ICharacterContext::Current();
    if (CameraMovement* camera = context ? context->CameraRig() : nullptr)
    {
        camera->SetTarget(m_levels[next].m_cameraTargetPoint.Get(), m_levels[next].m_cameraSmoothTime);
    }
}

void ConstructionTrigger::ResetCamera(float delay)
{
    m_cameraResetTimer.Start(delay);
}

void ConstructionTrigger::OnUpdate()
{
    if (!m_usable)
    {
        return;
    }
    if (m_walkableChanged)
    {
        m_walkableChanged = false;
        Engine::NavMesh::MarkDirty(gameObject());
    }
    m_timer.UpdateUnscaled();
    m_timerDelayLootPay.UpdateUnscaled();
    m_cameraResetTimer.UpdateScaled();
    if (m_cameraResetTimer.Elapsed())
    {
        m_cameraResetTimer.Stop();
        const ICharacterContext* context = ICharacterContext::Current();
        if (CameraMovement* camera = context ? context->CameraRig() : nullptr)
        {
            camera->SetTargetToPlayer();
        }
    }

    const int n = StageCount();
    int target = 0;
    if (IsLevelMode())
    {
        // With levels the target is at most one stage ahead, and the bound n - 1 keeps a finished
        // site where it is.
        target = m_currentStateIndex + (CurrentLevelPaid() && m_currentStateIndex < n - 1 ? 1 : 0);
    }
    else
    {
        // Here the target may be several stages ahead: 4 stages at progress 0.75 give 2. The
        // switch below still advances one stage per delay, so the stages in between are shown in
        // turn.
        target = static_cast<int>(GetProgressPercenage() * static_cast<float>(n)) - 1;
    }
    if (target == -1 && m_startObj)
    {
        m_startObj->SetActive(true);
    }
    if (m_currentStateIndex >= target)
    {
        return;
    }
    // Starts the delay and the camera move once per stage; later updates find the timer already in
    // use. The first-stage delay applies only if the target is stage 0, so a large payment that
    // aims straight at stage 1 waits the normal delay.
    if (m_timer.State() == Helpers::TimerState::Disabled)
    {
        m_timer.Start(target == 0 ? m_changeFirstStateDelay : m_changeStateDelay);
        StartCameraMove();
    }
    if (m_timer.Elapsed())
    {
        if (m_startObj)
        {
            m_startObj->SetActive(false);
        }
        SetStateActive(m_currentStateIndex + 1, false);
        // Freed for the next stage, which needs a delay of its own if the target is still ahead.
        m_timer.Stop();
        const ICharacterContext* context = ICharacterContext::Current();
        const CameraMovement* camera = context ? context->CameraRig() : nullptr;
        // The camera may never have left the player, for example when the level has no camera
        // point. No return is scheduled then.
        if (camera && !camera->TargetIsPlayer())
        {
            ResetCamera(Data().m_constructionDelayCameraReset);
        }
    }
}

bool ConstructionTrigger::CanTakeLoot() const
{
    if (!m_usable || m_timerDelayLootPay.IsRunning())
    {
        return false;
    }
    const Engine::GameObject* gate = m_onlyBuildableIfObjectEnabled.Get();
    // A site without a gate object is open. A gate counts as closed when it or one of its parents
    // is inactive.
    return !gate || gate->activeInHierarchy();
}

int ConstructionTrigger::TakeLootFrom(LootHolder& holder)
{
    int taken = 0;
    for (LootRequirement& r : m_lootRequirements)
    {
        // With 12 of 30 paid and 50 held, need is 18 and 18 are taken; with 5 held, 5 are taken.
        // The smaller amount keeps progress from passing the count and the holder from being asked
        // for more than it has. Paid types are skipped.
        const int need = r.count - r.progressCount;
        const int have = holder.GetLootCount(r.type);
        if (need > 0 && have > 0)
        {
            const int take = std::min(need, have);
            holder.RemoveLoot(r.type, take, m_lootTargetPointOffset, transform());
            r.progressCount += take;
            taken += take;
        }
    }
    return taken;
}

// Called while the contact lasts, so loot refused during the pay delay, or gained while standing
// here, is taken by a later call.
void ConstructionTrigger::OnTriggerStay(Engine::Collider* other)
{
    if (!other || !other->gameObject()->CompareTag(LevelManager::PLAYER_TAG) || !CanTakeLoot())
    {
        return;
    }
    // The holder sits below the character's root, which a collider on a child reaches through
    // its body.
    const Engine::Rigidbody* body = other->attachedRigidbody();
    Engine::GameObject* root = body ? body->gameObject() : other->gameObject();
    if (LootHolder* holder = root->GetComponentInChildren<LootHolder>())
    {
        TakeLootFrom(*holder);
    }
}

} // namespace Game
