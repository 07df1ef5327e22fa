// LootHolder: the counts of the loot a character carries and the stack on its back that shows them.
//
// Sections:
//   helpers: loot type checks, a type's template, taking loot from its pool
//   fields and lifecycle: Fields, OnCreate, OnDestroy, whether the owner is dead
//   counts: Capacity, GetLootCount, GetLootCountOnStack, HasReachedCapacity
//   the stack: the next slot's position, pushing, removing and pruning loot objects, collecting one
//   adding and removing loot: AddLoot, RemoveLoot (the counts, feedback, the stack and the UI flyer)
//   save host: counts and stack types by number, for the save data
//   frame step: the first frame, restoring the saved stack, the minion farm sweep, OnUpdate,
//     collecting loot that enters or stays in the trigger
#include "game/loot/LootHolder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Services.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/Loot.h"
#include "game/loot/LootCollectedText.h"
#include "game/save/SaveDataManager.h"
#include "game/ui/GameUIManager.h"
#include "helpers/core/FakeChild.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::LootHolder, "LootHolder");

namespace
{
constexpr Engine::Quat IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

// Saved numbers and plain ints are cast to LootType unchecked, so this test has to come before
// Index. Count itself is not a valid type.
bool ValidType(LootType type)
{
    return static_cast<int>(type) >= 0 && static_cast<int>(type) < static_cast<int>(LootType::Count);
}

std::size_t Index(LootType type)
{
    return static_cast<std::size_t>(type);
}

// What a holder reads of a type's template item, without building it.
struct LootTemplateInfo
{
    bool visibleInLootStack = true;
    bool flyToUI = false;
};

// The type's template item, when configured (read once per template asset).
std::optional<LootTemplateInfo> TemplateLoot(const GameManagerData& data, LootType type)
{
    // A type out of range or without a template gives no info; callers then keep the count and
    // show no item.
    if (!ValidType(type) || Index(type) >= data.m_lootTemplatesByType.size())
    {
        return std::nullopt;
    }
    const Engine::Template* t = data.m_lootTemplatesByType[Index(type)].Get();
    if (!t)
    {
        return std::nullopt;
    }
    // Keyed by path and kept for the whole run. A failed read is stored as well, so a broken
    // template logs its error once and not on every call.
    static std::map<std::string, std::optional<LootTemplateInfo>> s_cache;
    auto it = s_cache.find(t->Path());
    if (it == s_cache.end())
    {
        Loot probe;
        std::string error;
        std::optional<LootTemplateInfo> info;
        if (Engine::ReadRootComponent(*t, "Loot", probe, error))
        {
            info = LootTemplateInfo{probe.m_visibleInLootStack, probe.m_flyToUI};
        }
        else
        {
            Engine::Log::Error("LootHolder: {0}", error);
        }
        it = s_cache.emplace(t->Path(), info).first;
    }
    return it->second;
}

// Takes an item of that type from its pool at `pos`, rotated, and starts it idle with value 1.
Loot* AcquireLoot(LootType type, const Engine::Vec3& pos, const Engine::Quat& rotation)
{
    Helpers::ObjectHandle handle = GameManager::AcquireNewLoot(type, pos);
    Engine::GameObject* go = handle.obj.Get();
    Loot* loot = go ? go->GetComponent<Loot>() : nullptr;
    if (!loot)
    {
        return nullptr;
    }
    go->transform()->SetRotation(rotation);
    loot->Create(handle, Engine::Vec3(0.0f), 1);
    return loot;
}
} // namespace

void LootHolder::Fields(Engine::FieldVisitor& f)
{
    f("m_maxStackHeight", m_maxStackHeight);
    f("m_maxLootCount", m_maxLootCount, Engine::FieldRanges::Count);
    f("m_removeLootDelay", m_removeLootDelay, Engine::FieldRanges::Seconds);
    f("m_maxLootToSpawnOnRemove", m_maxLootToSpawnOnRemove);
    f("m_lootParentTrans", m_lootParentTrans);
    f("m_charStatus", m_charStatus);
    f("m_inventoryFullIndicator", m_inventoryFullIndicator);
}

// An override, when set, replaces the game manager's data, so code in this class has to read its
// settings through here to honour it.
const GameManagerData& LootHolder::Data() const
{
    return m_dataOverride ? *m_dataOverride : GameManager::Data();
}

// Editor-set references win over the fallbacks. The player tag is read from the owner when there
// is one, since the holder may sit on a child of the tagged character. Counts start at 0 here;
// FirstFrame restores the player's.
void LootHolder::OnCreate()
{
    if (!m_charStatus)
    {
        m_charStatus = gameObject()->GetComponentInParent<CharacterStatus>();
    }
    const CharacterStatus* owner = m_charStatus.Get();
    m_isPlayer = owner ? owner->gameObject()->CompareTag(LevelManager::PLAYER_TAG)
                       : gameObject()->CompareTag(LevelManager::PLAYER_TAG);
    if (!m_lootParentTrans)
    {
        m_lootParentTrans = transform();
    }
    m_lootStack.clear();
    m_lootTypeCounts.fill(0);
}

void LootHolder::OnDestroy()
{
    Engine::Services::Clear<ISavePlayerLootHolder>(this);
}

// A holder without an owner counts as alive and can go on collecting.
bool LootHolder::OwnerDead() const
{
    const CharacterStatus* owner = m_charStatus.Get();
    return owner && owner->IsDead();
}

// Without an owner this is 0, so with capacity switched on such a holder is at its limit from the
// start for every type but gold.
int LootHolder::Capacity() const
{
    const CharacterStatus* owner = m_charStatus.Get();
    return owner ? owner->GetStats().lootCapacity : 0;
}

int LootHolder::GetLootCount(LootType lootType) const
{
    return ValidType(lootType) ? m_lootTypeCounts[Index(lootType)] : 0;
}

// Counts objects, not owned units: a picked-up item worth 3 adds 3 to the count but only one here,
// and units without an object are missing from it.
int LootHolder::GetLootCountOnStack(LootType lootType) const
{
    int n = 0;
    for (const auto& ref : m_lootStack)
    {
        if (const Loot* loot = ref.Get(); loot && loot->m_lootType == lootType)
        {
            ++n;
        }
    }
    return n;
}

// The limit applies to each type by itself: with a capacity of 10, ten of one type leave room for
// ten of another.
bool LootHolder::HasReachedCapacity(LootType lootType) const
{
    return Data().m_lootCapacityEnabled && lootType != LootType::Gold && GetLootCount(lootType) >= Capacity();
}

// Adds up the heights of the first currentStackCount items, so a slot follows from the items below
// it and not from stored positions. With heights of 0.25 and a m_maxStackHeight of 1, slots rise
// from 0 to 1; the fifth item brings y to 1.25, so the sixth starts a new column at y 0. That
// column lies further along -x by the depth of the deepest item before it. Destroyed items take no
// room.
Engine::Vec3 LootHolder::GetNextLootPos(std::size_t currentStackCount) const
{
    float x = 0.0f;
    float y = 0.0f;
    float column = 0.0f;
    const std::size_t n = std::min(currentStackCount, m_lootStack.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        const Loot* loot = m_lootStack[i].Get();
        if (!loot)
        {
            continue;
        }
        y += loot->GetHeight();
        const float deepest = std::max(loot->GetDepth(), column);
        if (y > m_maxStackHeight)
        {
            x -= deepest;
            y = 0.0f;
            column = 0.0f;
        }
        else
        {
            column = deepest;
        }
    }
    return {x, y, 0.0f};
}

// The caller computes pos before the push, as the new item must not count as lying below itself.
// IsStackFull is also asked before the append: on a full stack the item still heads for its slot
// but is told to vanish on arrival, while its count stays credited.
void LootHolder::PushBackLootObject(Loot* loot, const Engine::Vec3& pos, bool spawnFeedback, float delay)
{
    loot->SetLootHolder(this, spawnFeedback);
    loot->SetTargetPosition(pos, m_lootParentTrans.Get(), IsStackFull(), delay);
    m_lootStack.emplace_back(loot);
}

// Sends the item off, then closes the gap: after the erase, each remaining item gets the slot that
// follows from what now lies below it. With three items of height 0.25, removing the middle one
// brings the top one from 0.5 down to 0.25. The counts are left to the caller.
void LootHolder::RemoveLootObject(Loot* loot, const Engine::Vec3& targetPosLocal, Engine::Transform* parent,
                                  float delay)
{
    loot->Consume(targetPosLocal, parent, delay);
    std::erase_if(m_lootStack, [loot](const Engine::Ref<Loot>& ref) { return ref.Get() == loot; });
    for (std::size_t k = 0; k < m_lootStack.size(); ++k)
    {
        if (Loot* rest = m_lootStack[k].Get())
        {
            rest->SetTargetPosition(GetNextLootPos(k), m_lootParentTrans.Get(), false, 0.0f);
        }
    }
}

// Drops the entry and leaves the counts alone, since loot stays owned without its object. The
// other items are not moved.
void LootHolder::OnLootDestroyed(Loot* loot)
{
    std::erase_if(m_lootStack, [loot](const Engine::Ref<Loot>& ref) { return !ref || ref.Get() == loot; });
}

void LootHolder::PruneStack()
{
    std::erase_if(m_lootStack, [](const Engine::Ref<Loot>& ref) { return !ref; });
}

// Credits the item at once, then chooses how it leaves the world: a flyer to the HUD, a slot on
// the stack, or a flight to the holder that ends in its removal. The early returns come before any
// change, so a refused item stays as it was and can be tried again.
void LootHolder::CollectLootObject(Loot* loot)
{
    if (!loot || OwnerDead() || !loot->CanBeCollectedNow() || HasReachedCapacity(loot->m_lootType))
    {
        return;
    }
    const LootType type = loot->m_lootType;
    const GameManagerData& data = Data();
    const CharacterStatus* owner = m_charStatus.Get();
    // Bonuses add up and do not multiply each other: a royal multiplier of 2 and a buff of 0.5
    // give 2.5. An item of value 1 with a stat bonus of 1 is then worth 2.5 * 2 = 5.
    float multiplier = 1.0f + static_cast<float>(data.m_royalLootMultiplier - 1);
    int statLootValue = 0;
    if (owner)
    {
        if (std::optional<BuffData> buff = owner->GetBuff(BuffType::LootValue))
        {
            multiplier += buff->value;
        }
        statLootValue = owner->GetStats().lootValue;
    }
    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
    int amount =
        static_cast<int>(std::nearbyint(multiplier * static_cast<float>(loot->m_lootValue + statLootValue)));
    if (amount <= 0)
    {
        return;
    }
    // Credits what fits: with 8 of 10 owned, an amount of 5 becomes 2 and the other 3 are not
    // credited. HasReachedCapacity above has ruled out a full holder, so at least 1 remains.
    if (data.m_lootCapacityEnabled && type != LootType::Gold)
    {
        amount = std::min(amount, Capacity() - GetLootCount(type));
    }
    loot->m_lootValue = amount;
    m_lootTypeCounts[Index(type)] += amount;

    if (loot->m_flyToUI)
    {
        // Only the player's count has a HUD counter to fly to; any other holder takes it in.
        if (m_isPlayer)
        {
            if (GameUIManager* ui = GameUIManager::Instance())
            {
                ui->SpawnLootFlyer(type, loot->Position());
            }
            // Comes after the flyer has taken the item's position. The count is already credited,
            // so without a UI only the flyer is missing.
            loot->DestroyMe();
            return;
        }
        // Consumed without entering m_lootStack, so it takes no slot and later items do not stack
        // on it.
        loot->SetLootHolder(this, false);
        loot->Consume(GetNextLootPos(m_lootStack.size()), m_lootParentTrans.Get(), 0.0f);
        return;
    }
    const Engine::Vec3 slot = GetNextLootPos(m_lootStack.size());
    if (loot->m_visibleInLootStack)
    {
        PushBackLootObject(loot, slot, true, 0.0f);
    }
    else
    {
        loot->SetLootHolder(this, false);
        loot->Consume(slot, m_lootParentTrans.Get(), 0.0f);
    }
}

// Returns the amount actually credited, which may be less than asked. The count is settled first
// and everything after it is display, so a missing template, a full stack or an exhausted pool
// changes what is seen but not the result.
int LootHolder::AddLoot(LootType lootType, int count, bool feedback, std::optional<Engine::Vec3> lootSpawnPos,
                        std::optional<Engine::Quat> lootSpawnRotation, bool addToStack, bool ignoreLimit)
{
    if (OwnerDead() || !ValidType(lootType))
    {
        return 0;
    }
    const GameManagerData& data = Data();
    // With 8 of 10 owned, a request for 5 becomes 2. ignoreLimit skips both tests and can lift the
    // count above capacity.
    if (!ignoreLimit)
    {
        if (HasReachedCapacity(lootType))
        {
            return 0;
        }
        if (data.m_lootCapacityEnabled && lootType != LootType::Gold)
        {
            count = std::min(count, Capacity() - GetLootCount(lootType));
        }
    }
    if (count <= 0)
    {
        return 0;
    }
    m_lootTypeCounts[Index(lootType)] += count;

    if (feedback)
    {
        const Engine::Transform* base = m_lootParentTrans.Get();
        LootCollectedText::Spawn(static_cast<int>(lootType), count,
                                 base ? base->position() : transform()->position(), IDENTITY,
                                 data.m_lootCollectedTextColor, data.m_lootCollectedTextRandomOffset);
    }
    const std::optional<LootTemplateInfo> prototype = TemplateLoot(data, lootType);
    if (prototype && prototype->flyToUI && m_isPlayer)
    {
        if (GameUIManager* ui = GameUIManager::Instance())
        {
            const Engine::Vec3 at = transform()->position();
            ui->SpawnLootFlyer(lootType, at);
        }
    }
    if (!prototype || !addToStack || !prototype->visibleInLootStack)
    {
        return count;
    }

    const Engine::Quat rotation = lootSpawnRotation.value_or(IDENTITY);
    // A limited number of objects stands for the whole amount: adding 100 with a limit of 10
    // credits 100 and shows at most 10.
    const int n = std::min(count, m_maxLootToSpawnOnRemove);
    float delay = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const Engine::Vec3 slot = GetNextLootPos(m_lootStack.size());
        Loot* loot = nullptr;
        // With a start point the items fly in even when the stack is full, and PushBackLootObject
        // lets the surplus vanish on arrival. Without one there is no flight to show, so a full
        // stack ends the loop.
        if (lootSpawnPos)
        {
            loot = AcquireLoot(lootType, *lootSpawnPos, rotation);
        }
        else
        {
            if (IsStackFull())
            {
                break;
            }
            loot = AcquireLoot(lootType, Engine::Vec3(0.0f), rotation);
            if (loot && loot->GetFakeChild())
            {
                // Shown directly on the stack; the rotation is kept relative to the stack base.
                const Engine::Transform* base = m_lootParentTrans.Get();
                // The base's rotation times this value gives `rotation` again: on a base turned by
                // 90 degrees, an unrotated item gets -90.
                const Engine::Quat relative = base ? glm::inverse(base->rotation()) * rotation : rotation;
                loot->GetFakeChild()->SetFakeParent(m_lootParentTrans.Get(), slot, relative);
            }
        }
        if (!loot)
        {
            break;
        }
        PushBackLootObject(loot, slot, false, delay);
        delay += m_removeLootDelay;
    }
    return count;
}

void LootHolder::RemoveLoot(LootType lootType, int count, const Engine::Vec3& targetPosLocal,
                            Engine::Transform* parent)
{
    if (!ValidType(lootType))
    {
        return;
    }
    PruneStack();
    // From here on the target is a world point, which is why the items get no parent. Only the
    // parent's position enters, not its rotation or scale.
    const Engine::Vec3 target = (parent ? parent->position() : Engine::Vec3(0.0f)) + targetPosLocal;
    // How many shown items must go so that the stack does not show more than is left. Owning 10
    // with 4 shown, removing 8 gives 8 + 4 - 10 = 2, which leaves 2 shown of 2 owned; removing 5
    // gives -1, raised to 0, and the stack stays as it is.
    const int n = std::max(0, count + GetLootCountOnStack(lootType) - GetLootCount(lootType));
    int j = 0;
    float delay = 0.0f;
    // Runs from the top down because RemoveLootObject erases the entry at i: the indices still to
    // visit lie below it and keep their place. Decrementing in the condition lets the unsigned
    // index reach 0 safely.
    for (std::size_t i = m_lootStack.size(); i-- > 0 && j < n;)
    {
        Loot* loot = m_lootStack[i].Get();
        if (loot && loot->m_lootType == lootType)
        {
            RemoveLootObject(loot, target, nullptr, delay);
            ++j;
            delay += m_removeLootDelay;
        }
    }
    if (TemplateLoot(Data(), lootType))
    {
        const int k = std::min(count - n - j, m_maxLootToSpawnOnRemove);
        for (int i = 0; i < k; ++i)
        {
            Loot* loot = AcquireLoot(lootType, Engine::Vec3(0.0f), IDENTITY);
            if (!loot)
            {
                break;
            }
            loot->SetLootHolder(this, false);
            if (Helpers::FakeChild* fake = loot->GetFakeChild())
            {
                fake->SetFakeParent(m_lootParentTrans.Get(), Engine::Vec3(0.0f), IDENTITY);
            }
            // AcquireLoot made the item at the origin, so it is first put at the top of the stack
            // and its flight starts there. It is not pushed, so m_lootStack keeps its size.
            loot->SetTargetPositionInstant(GetNextLootPos(m_lootStack.size()), m_lootParentTrans.Get(),
                                           false);
            loot->Consume(target, nullptr, delay);
            delay += m_removeLootDelay;
        }
    }
    // Lowered after the calculation above, which needs the old count, and without waiting for the
    // items to arrive. It stops at 0 when more is removed than owned.
    int& owned = m_lootTypeCounts[Index(lootType)];
    owned = std::max(0, owned - count);
}

// ---- save host ------------------------------------------------------------------------------

int LootHolder::GetLootCount(int lootType) const
{
    return GetLootCount(static_cast<LootType>(lootType));
}

// Appends to `out` without clearing it, from bottom to top, the order in which RestoreSavedStack
// fills the slots. Items already flying to a consumer are no longer Held and are left out.
void LootHolder::GetStackLootTypes(std::vector<int32_t>& out) const
{
    for (const auto& ref : m_lootStack)
    {
        if (const Loot* loot = ref.Get(); loot && loot->State() == LootState::Held)
        {
            out.push_back(static_cast<int32_t>(loot->m_lootType));
        }
    }
}

void LootHolder::AddLoot(int lootType, int count)
{
    AddLoot(static_cast<LootType>(lootType), count, true);
}

void LootHolder::RemoveLoot(int lootType, int count)
{
    const LevelManager* level = LevelManager::Instance();
    const Engine::Vec3 levelPos = level ? level->transform()->position() : Engine::Vec3(0.0f);
    RemoveLoot(static_cast<LootType>(lootType), count, levelPos + transform()->position(), nullptr);
}

// ---- frame step -----------------------------------------------------------------------------

void LootHolder::FirstFrame()
{
    const LevelManager* level = LevelManager::Instance();
    m_levelLootType = level ? level->m_lootTypeToDisplayInHUD : LootType::Wood;
    if (m_isPlayer)
    {
        // Restored before registering, so whoever asks the service for the player's holder finds
        // the saved counts and not zeros.
        RestoreSavedStack();
        Engine::Services::Set<ISavePlayerLootHolder>(this);
    }
    else if (Engine::GameObject* indicator = m_inventoryFullIndicator.Get())
    {
        indicator->SetActive(false);
    }
    // LootCountManager reads the counts only once the holder reports itself initialised, so this
    // comes after the restore.
    m_isInitialized = true;
}

// The saved counts come back as saved (capacity limits pickups, not what is owned), and the saved
// stack is shown again on its slots without feedback.
void LootHolder::RestoreSavedStack()
{
    SaveDataManager* save = GameManager::GetSaveDataManager();
    if (!save)
    {
        return;
    }
    const SaveData& d = save->Data();
    // Stops at the shorter of the two lists, so a save with fewer types leaves the others at 0. A
    // negative saved count becomes 0.
    for (std::size_t t = 0; t < TYPE_COUNT && t < d.m_lootTypeCounts.size(); ++t)
    {
        m_lootTypeCounts[t] = std::max(0, static_cast<int>(d.m_lootTypeCounts[t]));
    }
    const GameManagerData& data = Data();
    for (int32_t saved : d.m_lootTypeStack)
    {
        const auto type = static_cast<LootType>(saved);
        const std::optional<LootTemplateInfo> prototype = TemplateLoot(data, type);
        // Skipping an entry costs only its place on the stack; its count was restored above.
        if (!ValidType(type) || !prototype || !prototype->visibleInLootStack || IsStackFull())
        {
            continue;
        }
        const Engine::Vec3 slot = GetNextLootPos(m_lootStack.size());
        Loot* loot = AcquireLoot(type, Engine::Vec3(0.0f), IDENTITY);
        if (!loot)
        {
            break;
        }
        // Attached to its slot right away, as AcquireLoot made it at the origin and it would
        // otherwise have to travel from there.
        if (Helpers::FakeChild* fake = loot->GetFakeChild())
        {
            fake->SetFakeParent(m_lootParentTrans.Get(), slot, IDENTITY);
        }
        PushBackLootObject(loot, slot, false, 0.0f);
    }
}

// Asks the owner's components through an interface and takes the first that offers it. Without a
// result MinionSweep does nothing and TryCollect refuses loot for a minion.
std::optional<LootType> LootHolder::MinionFarmType() const
{
    const CharacterStatus* owner = m_charStatus.Get();
    if (!owner)
    {
        return std::nullopt;
    }
    for (const auto& c : owner->gameObject()->Components())
    {
        if (const auto* source = dynamic_cast<const IFarmLootTypeSource*>(c.get()))
        {
            return source->FarmLootType();
        }
    }
    return std::nullopt;
}

// Collects by distance the items whose rigidbody is disabled, in addition to the trigger path.
// Both end in CollectLootObject, so the same delay and capacity conditions hold.
void LootHolder::MinionSweep()
{
    LevelManager* level = LevelManager::Instance();
    const std::optional<LootType> farm = MinionFarmType();
    if (!level || !farm)
    {
        return;
    }
    const float range = Data().m_minionCollectDisabledLootRange;
    const Engine::Vec3 me = transform()->position();
    // Collecting may take items out of the level's list: walk a copy.
    const std::vector<Engine::Ref<Loot>> loots = level->Loots();
    for (const auto& ref : loots)
    {
        Loot* loot = ref.Get();
        if (!loot || !loot->IsRigidbodyDisabled() || loot->m_lootType != *farm)
        {
            continue;
        }
        const Engine::Vec3 p = loot->Position();
        const float dx = p.x - me.x;
        const float dz = p.z - me.z;
        // Distance on the ground plane, height ignored, compared as squares to avoid a root. With
        // a range of 2, offsets of 1 and 1 give 2 < 4 and the item is collected; at exactly 2 it
        // is not.
        if (dx * dx + dz * dz < range * range)
        {
            CollectLootObject(loot);
        }
    }
}

// Does the first frame's setup once, clears dead entries, then either sweeps for a minion or
// updates the full indicator of any other character. The indicator watches the level's HUD loot
// type alone, so a full count of another type does not switch it on.
void LootHolder::OnUpdate()
{
    if (!m_isInitialized)
    {
        FirstFrame();
    }
    PruneStack();
    const CharacterStatus* owner = m_charStatus.Get();
    if (owner && owner->Type() == CharacterType::Minion)
    {
        MinionSweep();
    }
    else if (Engine::GameObject* indicator = m_inventoryFullIndicator.Get())
    {
        const bool full = HasReachedCapacity(m_levelLootType);
        if (indicator->activeSelf() != full)
        {
            indicator->SetActive(full);
        }
    }
}

// The tag is read from the collider's own object, while the Loot may sit on a parent. A minion
// takes its farm type and leaves other loot lying; CollectLootObject makes the remaining tests.
void LootHolder::TryCollect(Engine::Collider* other)
{
    if (!other || !other->gameObject()->CompareTag("Loot"))
    {
        return;
    }
    Loot* loot = other->gameObject()->GetComponentInParent<Loot>();
    if (!loot)
    {
        return;
    }
    const CharacterStatus* owner = m_charStatus.Get();
    if (owner && owner->gameObject()->CompareTag("Minion"))
    {
        const std::optional<LootType> farm = MinionFarmType();
        if (!farm || *farm != loot->m_lootType)
        {
            return;
        }
    }
    CollectLootObject(loot);
}

void LootHolder::OnTriggerEnter(Engine::Collider* other)
{
    TryCollect(other);
}

// Gives an item refused on entry, because its collect delay was still running or the holder was
// full, another chance without having to leave the trigger and enter again.
void LootHolder::OnTriggerStay(Engine::Collider* other)
{
    TryCollect(other);
}

} // namespace Game
