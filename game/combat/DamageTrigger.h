// DamageTrigger: a hazard volume that hurts characters of the configured kinds on enter, on every
// physics step of their stay and on exit, as its flags allow.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "game/core/GameTypes.h"

#include <vector>

namespace Game
{
class CharacterStatus;

class DamageTrigger final : public Engine::Behaviour
{
public:
    void ApplyDamage(CharacterStatus& status);

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_characterTypes", m_characterTypes);
        f("m_damage", m_damage, Engine::FieldRanges::Amount);
        f("m_knockBack", m_knockBack);
        f("m_onEnter", m_onEnter);
        f("m_onStay", m_onStay);
        f("m_onExit", m_onExit);
    }
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerStay(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;

    std::vector<CharacterType> m_characterTypes{CharacterType::EnemyUnit};
    int m_damage = 1;
    bool m_knockBack = true;
    bool m_onEnter = true;
    bool m_onStay = true;
    bool m_onExit = false;

private:
    void Touch(Engine::Collider* other);
};

} // namespace Game
