/*
 * Breaks loot-bearing pieces and settles trees built from them. A weapon hit enters through the
 * static HitByWeapon, which decides from ground contact and the wielder's buff what breaks; the
 * break spawns loot, may add one buff pickup, plays an effect and destroys the object. The
 * m_destroyed flag ties these paths together, so a piece reached twice pays out once. TreeObject
 * works separately on the physics step: it holds its child bodies kinematic for a delay, releases
 * them, and later removes the tip once no other body of the tree is left.
 */
#include "game/loot/Resource.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/GroundChecker.h"
#include "game/characters/RigidbodyDisabler.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/Loot.h"
#include "helpers/audio/BaseAudioManager2D.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::Resource, "Resource");
TOLLBROOK_REGISTER_COMPONENT(Game::TreeObject, "TreeObject");

namespace
{
// Roll order, which is also priority: RollBuffDrop stops at the first type that hits, so
// reordering the list changes the effective odds of the later types.
constexpr BuffType BUFF_ORDER[] = {BuffType::MovementSpeed, BuffType::LootValue, BuffType::InstantKill,
                                   BuffType::Spin};
}

void Resource::Fields(Engine::FieldVisitor& f)
{
    f("m_lootType", m_lootType);
    f("m_lootValue", m_lootValue, Engine::FieldRanges::Amount);
    f("m_lootSpawnCount", m_lootSpawnCount, Engine::FieldRanges::Count);
    f("m_lootSpawnForceScale", m_lootSpawnForceScale);
    f("m_lootSpawnForceAdd", m_lootSpawnForceAdd);
    f("m_rndForceAngle", m_rndForceAngle);
    f("m_destroyParticle", m_destroyParticle);
    f("m_particleSpawnPos", m_particleSpawnPos);
    f("m_cutSoundId", m_cutSoundId);
}

void Resource::OnCreate()
{
    m_groundChecker = gameObject()->GetComponent<GroundChecker>();
    m_rigidbodyDisabler = gameObject()->GetComponent<RigidbodyDisabler>();
    m_isCharacter = gameObject()->GetComponent<CharacterStatus>() != nullptr;
}

void Resource::OnStart()
{
    if (LevelManager* level = LevelManager::Instance())
    {
        level->AddResource(this);
    }
}

bool Resource::IsGrounded() const
{
    // A piece without a ground checker does not check: it counts as resting.
    const GroundChecker* checker = m_groundChecker.Get();
    return !checker || checker->IsGrounded();
}

// Without a disabler the answer is false, so such a piece counts as still simulated.
bool Resource::IsRigidbodyDisabled() const
{
    const RigidbodyDisabler* disabler = m_rigidbodyDisabler.Get();
    return disabler && disabler->IsDisabled();
}

// Has no m_destroyed or m_isCharacter check, so a character can drop loot through a direct call,
// and repeated calls drop again. The caller decides how often it runs.
void Resource::SpawnLoot(const Engine::Vec3& attackerPos)
{
    const Engine::Vec3 position = transform()->position();
    for (int i = 0; i < m_lootSpawnCount; ++i)
    {
        Helpers::ObjectHandle handle = GameManager::AcquireNewLoot(m_lootType, position);
        Engine::GameObject* go = handle.obj.Get();
        Loot* loot = go ? go->GetComponent<Loot>() : nullptr;
        if (!loot)
        {
            // Running out of loot objects ends only the loop: items already created stay,
            // m_lootDropped counts just those, and the buff roll below still happens.
            Engine::Log::Error("Max spawned loot object count of lootType '{0}' reached.",
                               Engine::EnumName(m_lootType));
            break;
        }
        // The direction runs from attackerPos to the piece, so the random force is based on
        // heading away from the hit; m_lootSpawnForceAdd is then added unscaled.
        const Engine::Vec3 force =
            Functions::GetRandomForce(m_lootSpawnForceScale, position - attackerPos, m_rndForceAngle) +
            m_lootSpawnForceAdd;
        loot->Create(handle, force, m_lootValue);
        ++m_lootDropped;
    }
    RollBuffDrop(attackerPos);
}

// Drops at most one pickup, and none without a level or player or while the player has any buff.
// Each type is rolled only if the earlier ones missed: with chances of 0.5 and 0.5 for the first
// two, the second drops in 0.5 * 0.5 = 0.25 of the rolls.
void Resource::RollBuffDrop(const Engine::Vec3& attackerPos)
{
    const LevelManager* level = LevelManager::Instance();
    const CharacterStatus* player = level ? level->PlayerStatus() : nullptr;
    if (!player || player->HasAnyBuff())
    {
        return;
    }
    const GameManagerData& data = GameManager::Data();
    for (BuffType type : BUFF_ORDER)
    {
        const auto index = static_cast<std::size_t>(type);
        // A type beyond the end of the configured list gets chance 0 and so never drops.
        const float chance = index < data.m_buffChances.size() ? data.m_buffChances[index] : 0.0f;
        // A chance of 0 never drops: r is drawn from [0, 1).
        if (Engine::Random::ValueHalfOpen() >= chance)
        {
            continue;
        }
        const Engine::Template* pickup =
            index < data.m_buffTriggerTemplates.size() ? data.m_buffTriggerTemplates[index].Get() : nullptr;
        // The roll was won, so a missing template ends the whole roll; later types get no second
        // try.
        if (!pickup)
        {
            return;
        }
        const Engine::Vec3 position = transform()->position();
        Engine::GameObject* go = Engine::Instantiate(*pickup, position, Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f),
                                                     GameManager::CurrentSceneTransform());
        if (go)
        {
            if (auto* body = go->GetComponent<Engine::Rigidbody>())
            {
                body->AddForce(
                    Functions::GetRandomForce(m_lootSpawnForceScale, position - attackerPos, m_rndForceAngle),
                    Engine::ForceMode::Impulse);
            }
        }
        return;
    }
}

void Resource::DestroyMeAndSpawnLoot(const Engine::Vec3& attackerPos)
{
    // Characters are left alone here because breaking would destroy their whole object. The
    // m_destroyed half makes a second call harmless, which HitByWeapon relies on.
    if (m_destroyed || m_isCharacter)
    {
        return;
    }
    SpawnLoot(attackerPos);
    if (const Engine::Template* particle = m_destroyParticle.Get())
    {
        const Engine::Transform* at = m_particleSpawnPos ? m_particleSpawnPos.Get() : transform();
        const LevelManager* level = LevelManager::Instance();
        Engine::Instantiate(*particle, at->position(), Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f),
                            level ? level->transform() : nullptr);
    }
    DestroyMe();
}

void Resource::DestroyMe()
{
    // Set along with the destroy request, so any later call in the same frame sees the piece as
    // broken and drops nothing more.
    m_destroyed = true;
    Engine::Object::Destroy(gameObject());
}

// The two break steps may both reach the same piece, and the second is then a no-op. The piece's
// parent and sound id are read after it may have been broken, so this depends on Destroy leaving
// the object readable until the call ends.
void Resource::HitByWeapon(Resource* piece, const CharacterStatus* wielder, const Engine::Vec3& attackerPos)
{
    if (!piece)
    {
        return;
    }
    if (piece->IsGrounded())
    {
        piece->DestroyMeAndSpawnLoot(attackerPos);
    }
    if (wielder && wielder->GetBuff(BuffType::InstantKill))
    {
        // The group is everything below the piece's parent (a whole tree); a piece placed directly
        // in the level has the level as its parent and breaks alone.
        Engine::Transform* parent = piece->transform()->parent();
        const bool parentIsLevelRoot =
            !parent || parent->gameObject()->GetComponent<LevelManager>() != nullptr;
        if (!parentIsLevelRoot)
        {
            // The ground check is not applied here, so segments still in the air break too. The
            // list can include the hit piece itself.
            for (Resource* other : parent->gameObject()->GetComponentsInChildren<Resource>())
            {
                other->DestroyMeAndSpawnLoot(attackerPos);
            }
        }
        else
        {
            piece->DestroyMeAndSpawnLoot(attackerPos);
        }
    }
    if (wielder && wielder->Type() == CharacterType::Player)
    {
        GameManager::Vibrate(GameManager::Data().m_vibrationHit);
        if (Helpers::BaseAudioManager2D* audio = Helpers::BaseAudioManager2D::InstanceBase())
        {
            audio->PlaySound(piece->m_cutSoundId);
        }
    }
}

// A piece that falls below the level's m_killY is removed without loot. This goes through
// DestroyMe, so it applies to characters as well.
void Resource::OnPhysicsStep()
{
    const LevelManager* level = LevelManager::Instance();
    if (!m_destroyed && level && transform()->position().y < level->m_killY)
    {
        DestroyMe();
    }
}

// ---- tree -----------------------------------------------------------------------------------

void TreeObject::OnCreate()
{
    if (Engine::Transform* tip = transform()->Find(TIP_NAME))
    {
        m_treeTip = tip->gameObject();
        m_treeTipDisabler = tip->gameObject()->GetComponent<RigidbodyDisabler>();
    }
    else
    {
        Engine::Log::Warning("TreeObject '{0}': no child named TreeTip", gameObject()->name());
    }
    // The delay counts from creation and is advanced in OnPhysicsStep, which releases the bodies
    // collected below.
    m_timer.Start(m_delayRigidbodyActivation);
    for (Engine::Rigidbody* body : gameObject()->GetComponentsInChildren<Engine::Rigidbody>(true))
    {
        body->SetKinematic(true);
        m_rigidbodies.emplace_back(body);
        // The far-away freeze must not wake a segment before the tree lets it settle.
        if (auto* disabler = body->gameObject()->GetComponent<RigidbodyDisabler>())
        {
            disabler->SetHold(true);
        }
    }
}

// Two independent stages: the one-time release of the bodies, then a check on every step whether
// the tip is all that remains.
void TreeObject::OnPhysicsStep()
{
    if (m_timer.IsRunning())
    {
        m_timer.UpdateFixed();
        if (m_timer.Elapsed())
        {
            // Stopping the timer makes the release run once; otherwise each later step would force
            // the bodies out of kinematic again.
            m_timer.Stop();
            for (const auto& ref : m_rigidbodies)
            {
                if (Engine::Rigidbody* body = ref.Get())
                {
                    body->SetKinematic(false);
                    if (auto* disabler = body->gameObject()->GetComponent<RigidbodyDisabler>())
                    {
                        disabler->SetHold(false);
                    }
                }
            }
        }
    }
    Engine::GameObject* tip = m_treeTip.Get();
    if (!tip)
    {
        return;
    }
    const RigidbodyDisabler* tipDisabler = m_treeTipDisabler.Get();
    if (!tipDisabler)
    {
        // This point is reached every physics step, so the flag limits the warning to one per
        // tree.
        if (!m_warnedNoTip)
        {
            m_warnedNoTip = true;
            Engine::Log::Warning("TreeObject '{0}': its TreeTip has no RigidbodyDisabler",
                                 gameObject()->name());
        }
        return;
    }
    // The tip stays until its disabler reports it disabled, even if every segment below is already
    // gone.
    if (!tipDisabler->IsDisabled())
    {
        return;
    }
    for (const auto& ref : m_rigidbodies)
    {
        const Engine::Rigidbody* body = ref.Get();
        // The tip's own body can be in the list and must not count. With three segments and a tip,
        // the tip survives while any of the three references still resolves; when all are empty,
        // the loop finishes and the tip is destroyed.
        if (body && body->gameObject() != tip)
        {
            return;
        }
    }
    Engine::Object::Destroy(tip);
}

} // namespace Game
