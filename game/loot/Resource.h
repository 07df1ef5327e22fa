// Resource: a breakable piece that yields loot (a trunk segment, a rock, a unit that drops loot on
// death). One hit of a weapon's hit window breaks a piece that rests on the ground. TreeObject
// holds a tree's stacked segments still until they may settle on each other.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "game/core/GameTypes.h"
#include "helpers/core/Timer.h"

#include <string>
#include <vector>

namespace Engine
{
class Rigidbody;
class Transform;
} // namespace Engine

namespace Game
{

class CharacterStatus;
class GroundChecker;
class RigidbodyDisabler;

class Resource final : public Engine::Behaviour
{
public:
    static constexpr const char* TAG = "Resource";

    // Drops the loot and rolls for a buff pickup; for breaking, unit deaths and farm harvests.
    void SpawnLoot(const Engine::Vec3& attackerPos);
    // Breaks the piece: loot, effect, gone. Nothing for a piece already broken or a character.
    void DestroyMeAndSpawnLoot(const Engine::Vec3& attackerPos);
    // Removes the piece without loot.
    void DestroyMe();

    // What a weapon's hit does to `piece` (the collider's object carries the "Resource" tag):
    // a grounded piece breaks; under InstantKill the whole group below the piece's parent breaks
    // (only the piece when its parent is the level root); the player feels and hears every touch.
    static void HitByWeapon(Resource* piece, const CharacterStatus* wielder, const Engine::Vec3& attackerPos);

    bool IsGrounded() const;
    bool IsRigidbodyDisabled() const;
    bool IsFarmTile() const { return m_isFarmTile; }
    void SetFarmTile(bool farmTile) { m_isFarmTile = farmTile; }
    bool IsDestroyed() const { return m_destroyed; }
    // How many loot items the piece dropped so far (every SpawnLoot adds what it made).
    int LootDropped() const { return m_lootDropped; }

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;

    // ---- editor-set ----
    LootType m_lootType = LootType::Wood;
    int m_lootValue = 1;
    int m_lootSpawnCount = 1;
    float m_lootSpawnForceScale = 10.0f;
    Engine::Vec3 m_lootSpawnForceAdd{0.0f};
    float m_rndForceAngle = 1.25f;
    Engine::AssetRef<Engine::Template> m_destroyParticle;
    Engine::Ref<Engine::Transform> m_particleSpawnPos;
    std::string m_cutSoundId = "cut_wood";

private:
    void RollBuffDrop(const Engine::Vec3& attackerPos);

    bool m_isFarmTile = false;
    bool m_destroyed = false;
    bool m_isCharacter = false;
    int m_lootDropped = 0;
    Engine::Ref<GroundChecker> m_groundChecker;
    Engine::Ref<RigidbodyDisabler> m_rigidbodyDisabler;
};

class TreeObject final : public Engine::Behaviour
{
public:
    static constexpr const char* TIP_NAME = "TreeTip";

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_delayRigidbodyActivation", m_delayRigidbodyActivation);
    }
    void OnCreate() override;
    void OnPhysicsStep() override;

    float m_delayRigidbodyActivation = 1.0f; // [s, game time]

private:
    Helpers::Timer m_timer;
    std::vector<Engine::Ref<Engine::Rigidbody>> m_rigidbodies;
    Engine::Ref<Engine::GameObject> m_treeTip;
    Engine::Ref<RigidbodyDisabler> m_treeTipDisabler;
    bool m_warnedNoTip = false;
};

} // namespace Game
