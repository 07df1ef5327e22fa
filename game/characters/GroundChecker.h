// Counts the physical contacts with objects on the "Ground" layer; grounded while any is open.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace Game
{

class GroundChecker final : public Engine::Behaviour
{
public:
    bool IsGrounded() const { return m_groundCollisionCount > 0 || !m_useGroundChecker; }
    int GroundCollisionCount() const { return m_groundCollisionCount; }

    void Fields(Engine::FieldVisitor& f) override { f("m_useGroundChecker", m_useGroundChecker); }
    void OnCreate() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;
    void OnCollisionExit(const Engine::Collision& collision) override;

    bool m_useGroundChecker = true;

private:
    int m_groundCollisionCount = 0;
    int m_groundLayer = -1;
};

} // namespace Game
