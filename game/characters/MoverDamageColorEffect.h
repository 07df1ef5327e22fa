// MoverDamageColorEffect: flashes a character's materials when it survives a hit: two pulses
// toward the hit colour and back, either by blending the material colour or through the Lit
// shader's "_GetHitPercentage" tint. A second hit restarts the count.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "helpers/core/Timer.h"

#include <vector>

namespace Engine
{
class Material;
}

namespace Game
{

class MoverDamageColorEffect final : public Engine::Behaviour
{
public:
    static constexpr const char* GET_HIT_PERCENTAGE = "_GetHitPercentage";

    // Plays the flash from its start (also while one runs).
    void StartEffect();
    bool IsPlaying() const { return m_lerpTimer.IsRunning() || m_currentLerpCount > 0; }
    // The materials of the mesh renderers below, instanced per renderer.
    std::vector<Engine::Material*>& Materials() { return m_materials; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_lerpCount", m_lerpCount);
        f("m_lerpDuration", m_lerpDuration);
        f("m_useMainColorNoCustomShader", m_useMainColorNoCustomShader);
        f("m_getHitColor", m_getHitColor);
        f("m_defaultColor", m_defaultColor);
    }
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    int m_lerpCount = 4;         // half-flashes per hit
    float m_lerpDuration = 0.1f; // [s, game time] per half-flash
    bool m_useMainColorNoCustomShader = false;
    Engine::Color m_getHitColor{1.0f, 0.0f, 0.0f, 1.0f};
    Engine::Color m_defaultColor{1.0f, 1.0f, 1.0f, 1.0f};

private:
    void Apply(float p);

    std::vector<Engine::Material*> m_materials;
    Helpers::Timer m_lerpTimer;
    int m_currentLerpCount = 0;
    Engine::Subscription m_damageSubscription;
};

} // namespace Game
