/*
 * Runs the life of a loot item: it lies in the level, flies to a place in a holder's stack or to
 * the point where it is used up, and ends in its pool or is destroyed. Create resets an item for a
 * new use; the holder and target setters only record state and a goal, and the update then moves
 * the item there and handles arrival. DestroyMe is the common way out and tells holder, level and
 * pool in that order. A spawn point acquires one item through the game manager, starts it with
 * Create and removes itself.
 */
#include "game/loot/Loot.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/RigidbodyDisabler.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/LootCollectedText.h"
#include "game/loot/LootHolder.h"
#include "helpers/audio/BaseAudioManager2D.h"
#include "helpers/core/FakeChild.h"

#include <glm/gtx/norm.hpp>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::Loot, "Loot");
TOLLBROOK_REGISTER_COMPONENT(Game::LootSpawnPoint, "LootSpawnPoint");

namespace
{
// Without an audio manager the request is dropped.
void PlaySound(const std::string& id)
{
    if (Helpers::BaseAudioManager2D* audio = Helpers::BaseAudioManager2D::InstanceBase())
    {
        audio->PlaySound(id);
    }
}
} // namespace

void Loot::Fields(Engine::FieldVisitor& f)
{
    f("m_lootType", m_lootType);
    f("m_lootValue", m_lootValue);
    f("m_speed", m_speed);
    f("m_speedOnConsumed", m_speedOnConsumed);
    f("m_collectDelay", m_collectDelay, Engine::FieldRanges::Seconds);
    f("m_stackHeight", m_stackHeight);
    f("m_stackDepth", m_stackDepth);
    f("m_visibleInLootStack", m_visibleInLootStack);
    f("m_flyToUI", m_flyToUI);
    f("m_collectSoundId", m_collectSoundId);
    f("m_buildSoundId", m_buildSoundId);
}

void Loot::OnCreate()
{
    m_collider = gameObject()->GetComponent<Engine::BoxCollider>();
    m_rigidbody = gameObject()->GetComponent<Engine::Rigidbody>();
    m_rigidbodyDisabler = gameObject()->GetComponent<RigidbodyDisabler>();
    m_fakeChild = gameObject()->GetComponent<Helpers::FakeChild>();
    // Kept as the reference scale that the update restores on each call.
    m_localScaleDefault = transform()->localScale();
    // An item placed directly in a scene starts as a pooled one does, without a handle.
    if (!m_registered)
    {
        if (LevelManager* level = LevelManager::Instance())
        {
            level->AddLoot(this);
            m_registered = true;
        }
        m_timeCreated = Engine::Time::GameTime();
    }
}

void Loot::OnDestroy()
{
    // DestroyMe may already have taken the item off the level's list. The flag keeps it from being
    // removed twice.
    if (m_registered)
    {
        if (LevelManager* level = LevelManager::Instance())
        {
            level->RemoveLoot(this);
        }
        m_registered = false;
    }
}

// Covers child objects too, inactive ones included, so no collider is left in the old state.
void Loot::SetCollidersEnabled(bool enabled)
{
    for (Engine::Collider* c : gameObject()->GetComponentsInChildren<Engine::Collider>(true))
    {
        c->SetEnabled(enabled);
    }
}

// An item may come back from an earlier use, so everything that use left behind is reset here:
// state, holders, target, timer, colliders and body. A new field that changes during use needs a
// reset here as well.
void Loot::Create(const Helpers::ObjectHandle& handle, const Engine::Vec3& force, int lootValue)
{
    m_handle = handle;
    m_destroyed = false;
    if (LevelManager* level = LevelManager::Instance())
    {
        level->AddLoot(this);
        m_registered = true;
        // The pool keeps what it lends under itself; the level's sweeps look among its own
        // descendants, and the pool takes the item back under itself when it is freed.
        transform()->SetParent(level->transform(), true);
    }
    m_state = LootState::Idle;
    m_holder = {};
    m_prevHolder = {};
    m_targetParent = {};
    m_destroyOnTargetPosReached = false;
    m_targetPosReached = false;
    m_spawnFeedback = false;
    m_delayMoveTimer.Stop();
    if (Helpers::FakeChild* fake = m_fakeChild.Get())
    {
        fake->SetFakeParent(nullptr);
    }
    // Every collider comes back on, with or without a body: the pickup volume is one of them.
    SetCollidersEnabled(true);
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        // Must come before the impulse below, since a kinematic body does not react to forces.
        body->SetKinematic(false);
    }
    // Read after the change of parent, because local values depend on it. The rotation stored next
    // is the one the item later takes relative to its target.
    m_targetPosLocal = transform()->localPosition();
    m_targetRotationLocal = transform()->localRotation();
    m_timeCreated = Engine::Time::GameTime();
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->AddForce(force, Engine::ForceMode::Impulse);
    }
    m_lootValue = lootValue;
}

void Loot::DestroyMe()
{
    if (m_destroyed)
    {
        return;
    }
    // Set before the holder is told, so that a call coming back from the holder returns at once.
    m_destroyed = true;
    // A holder that still lists the item must let it go before the pool lends it again.
    if (LootHolder* holder = m_holder.Get())
    {
        holder->OnLootDestroyed(this);
    }
    if (m_registered)
    {
        if (LevelManager* level = LevelManager::Instance())
        {
            level->RemoveLoot(this);
        }
        m_registered = false;
    }
    if (Helpers::FakeChild* fake = m_fakeChild.Get())
    {
        fake->SetFakeParent(nullptr);
    }
    if (m_handle && m_handle->IsValid())
    {
        // The handle is copied out and the member cleared before the item is freed, so it goes
        // back to the pool without holding on to its old handle.
        Helpers::ObjectHandle handle = *m_handle;
        m_handle.reset();
        handle.Free();
    }
    else
    {
        // Items placed in a scene have no handle and are destroyed outright.
        Engine::Object::Destroy(gameObject());
    }
}

// Marks the item as held and stops its physics, but sets no target. A target with a parent must be
// given as well: a held item that arrives without one is destroyed.
void Loot::SetLootHolder(LootHolder* holder, bool spawnFeedback)
{
    m_state = LootState::Held;
    m_prevHolder = m_holder;
    m_holder = holder;
    if (Engine::BoxCollider* box = m_collider.Get())
    {
        box->SetEnabled(false);
    }
    m_spawnFeedback = spawnFeedback;
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->SetKinematic(true);
    }
}

// Records a new goal and lets go of the old one; the movement itself happens in the update.
void Loot::SetTargetPosition(const Engine::Vec3& targetPosLocal, Engine::Transform* parent,
                             bool destroyOnTargetPosReached, float delay)
{
    m_destroyOnTargetPosReached = destroyOnTargetPosReached;
    m_targetPosReached = false;
    // While this timer runs the update does not move the item.
    if (delay > 0.0f)
    {
        m_delayMoveTimer.Start(delay);
    }
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->SetKinematic(true);
        // An item in flight must not push things or be picked up, so all its colliders go off, not
        // just the box.
        SetCollidersEnabled(false);
    }
    // Raises the target by half the item's stack height: a y of 1.0 with a height of 0.4 gives
    // 1.2.
    m_targetPosLocal = targetPosLocal + Engine::Vec3(0.0f, 1.0f, 0.0f) * m_stackHeight * 0.5f;
    if (Helpers::FakeChild* fake = m_fakeChild.Get())
    {
        // The old binding is dropped so that the item can fly freely; arrival binds it to the new
        // parent.
        fake->SetFakeParent(nullptr);
    }
    m_targetParent = parent;
}

void Loot::SetTargetPositionInstant(const Engine::Vec3& targetPosLocal, Engine::Transform* parent,
                                    bool destroyOnTargetPosReached)
{
    SetTargetPosition(targetPosLocal, parent, destroyOnTargetPosReached, 0.0f);
    if (Helpers::FakeChild* fake = m_fakeChild.Get())
    {
        fake->SetFakeParent(parent, targetPosLocal, m_targetRotationLocal);
    }
    // Marking the target as reached skips the first-arrival step, so there is no collect text or
    // sound. The update then eases the bound item from the given position to the raised one.
    m_targetPosReached = true;
}

void Loot::Consume(const Engine::Vec3& targetPosLocal, Engine::Transform* parent, float delay)
{
    m_state = LootState::Consumed;
    // The previous holder is kept for the feedback on arrival, while the current one is cleared so
    // that DestroyMe does not report to it.
    m_prevHolder = m_holder;
    m_holder = {};
    m_lootValue = 1;
    SetTargetPosition(targetPosLocal, parent, true, delay);
}

// A frozen item is neither moved by the update nor collectable, but it is still removed below the
// kill height.
void Loot::SetStateFrozen()
{
    m_state = LootState::Frozen;
    if (Engine::BoxCollider* box = m_collider.Get())
    {
        box->SetEnabled(false);
    }
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->SetKinematic(true);
    }
}

void Loot::SetStateIdle()
{
    m_state = LootState::Idle;
    if (Engine::BoxCollider* box = m_collider.Get())
    {
        box->SetEnabled(true);
    }
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->SetKinematic(false);
    }
    // Restarts the collect delay, so an item that was just released cannot be picked up again at
    // once.
    m_timeCreated = Engine::Time::GameTime();
}

bool Loot::CanBeCollectedNow() const
{
    // The comparison is strict: with a delay of 0.5 and a start at 10.0, the item becomes
    // collectable just after 10.5.
    return m_state == LootState::Idle && Engine::Time::GameTime() - m_timeCreated > m_collectDelay;
}

bool Loot::IsRigidbodyDisabled() const
{
    const auto* disabler = dynamic_cast<const RigidbodyDisabler*>(m_rigidbodyDisabler.Get());
    return disabler && disabler->IsDisabled();
}

Engine::Vec3 Loot::Position() const
{
    return transform()->position();
}

LootHolder* Loot::Holder() const
{
    return m_holder.Get();
}

Helpers::FakeChild* Loot::GetFakeChild() const
{
    return m_fakeChild.Get();
}

CharacterStatus* Loot::OwnerAbove(LootHolder* holder) const
{
    // A pet carrying the player's stack will count as the player once pets exist.
    return holder ? holder->gameObject()->GetComponentInParent<CharacterStatus>() : nullptr;
}

void Loot::OnUpdate()
{
    m_delayMoveTimer.UpdateScaled();
    Engine::Transform* own = transform();
    // Undoes any scale that was set on the item since the last update.
    own->SetLocalScale(m_localScaleDefault);

    if ((m_state == LootState::Held || m_state == LootState::Consumed) && !m_delayMoveTimer.IsRunning())
    {
        const float rate = m_state == LootState::Consumed ? m_speedOnConsumed : m_speed;
        const float t = rate * Engine::Time::DeltaTime();
        // The item covers this share of the remaining way: a speed of 10 and a frame of 0.02 s
        // give 0.2. The limit of 1 keeps a long frame from carrying it past the target.
        const float fraction = std::clamp(t, 0.0f, 1.0f);
        const Engine::Transform* parent = m_targetParent.Get();
        // Worked out anew each time because the parent may be moving. Without a parent the stored
        // position is taken as a world position.
        const Engine::Vec3 targetPoint = parent ? parent->TransformPoint(m_targetPosLocal) : m_targetPosLocal;
        const Engine::Quat targetRotation =
            parent ? parent->rotation() * m_targetRotationLocal : m_targetRotationLocal;
        Helpers::FakeChild* fake = m_fakeChild.Get();
        // Once bound, the item eases in the parent's local space and so keeps up with a moving
        // carrier. Before that it chases the target in world space.
        if (m_targetPosReached && fake && fake->IsBound())
        {
            fake->SetLocalPosition(glm::mix(fake->LocalPosition(), m_targetPosLocal, fraction));
            fake->SetLocalRotation(
                Engine::Math::Slerp(fake->LocalRotation(), m_targetRotationLocal, fraction));
            fake->Follow();
        }
        else
        {
            own->SetPositionAndRotation(glm::mix(own->position(), targetPoint, fraction),
                                        Engine::Math::Slerp(own->rotation(), targetRotation, fraction));
        }
        // Easing only closes in on the target, so arrival is a small squared distance rather than
        // equality. This holds again on later updates while the item rests there.
        if (glm::distance2(own->position(), targetPoint) < EPSILON)
        {
            OnArrived();
            // Arrival may have returned the item to its pool, so nothing more may be done with it
            // here.
            if (m_destroyed)
            {
                return;
            }
        }
    }

    const LevelManager* level = LevelManager::Instance();
    if (level && own->position().y < level->m_killY)
    {
        DestroyMe();
    }
}

void Loot::OnArrived()
{
    // Arrival is reported repeatedly, and this flag limits binding and feedback to the first time
    // for each target.
    if (!m_targetPosReached)
    {
        m_targetPosReached = true;
        if (Engine::Transform* parent = m_targetParent.Get())
        {
            if (Helpers::FakeChild* fake = m_fakeChild.Get())
            {
                fake->SetFakeParent(parent);
            }
            if (m_state == LootState::Held && m_spawnFeedback)
            {
                const GameManagerData& data = GameManager::Data();
                LootCollectedText::Spawn(static_cast<int>(m_lootType), m_lootValue, Position(),
                                         Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f), data.m_lootCollectedTextColor,
                                         data.m_lootCollectedTextRandomOffset);
                const CharacterStatus* owner = parent->gameObject()->GetComponentInParent<CharacterStatus>();
                if (owner && owner->Type() == CharacterType::Player)
                {
                    PlaySound(m_collectSoundId);
                }
            }
        }
        else
        {
            // Without a target parent, or when it is gone by now, there is nothing to attach to.
            DestroyMe();
        }
    }
    if (m_destroyOnTargetPosReached)
    {
        // Consume has moved the holder to the previous slot, so that one is asked first. The
        // current holder serves items that are still held when they reach a destroying target.
        const CharacterStatus* owner = OwnerAbove(m_prevHolder.Get());
        if (!owner)
        {
            owner = OwnerAbove(m_holder.Get());
        }
        if (owner && owner->Type() == CharacterType::Player)
        {
            GameManager::Vibrate(GameManager::Data().m_vibrationLootConsumed);
            PlaySound(m_buildSoundId);
        }
        DestroyMe(); // tells a holder that still lists it first
    }
}

void LootSpawnPoint::OnUpdate()
{
    // Waits, update by update, until the game manager is ready, since both the templates and the
    // pool are reached through it.
    if (m_done || !GameManager::IsInitialized())
    {
        return;
    }
    m_done = true;
    const GameManagerData& data = GameManager::Data();
    const auto index = static_cast<std::size_t>(m_lootType);
    // A type outside the table or without a template spawns nothing, yet the spawn point is still
    // removed below.
    if (static_cast<int>(m_lootType) >= 0 && index < data.m_lootTemplatesByType.size() &&
        data.m_lootTemplatesByType[index])
    {
        Helpers::ObjectHandle handle = GameManager::AcquireNewLoot(m_lootType, transform()->position());
        if (Engine::GameObject* go = handle.obj.Get())
        {
            // Must come before Create, which stores the rotation it finds as the item's target
            // rotation.
            go->transform()->SetRotation(transform()->rotation());
            if (Loot* loot = go->GetComponent<Loot>())
            {
                loot->Create(handle, Engine::Vec3(0.0f), m_lootValue);
            }
        }
    }
    Engine::Object::Destroy(gameObject());
}

} // namespace Game
