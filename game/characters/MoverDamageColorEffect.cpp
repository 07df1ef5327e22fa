/*
 * Collects the materials below its object once, then listens for damage on the nearest character
 * status. A hit that is survived only sets a count of half-flashes; OnUpdate does the rest,
 * running one timer per half and writing its progress to the collected materials until the count
 * reaches zero.
 */
#include "game/characters/MoverDamageColorEffect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/characters/CharacterStatus.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::MoverDamageColorEffect, "MoverDamageColorEffect");

void MoverDamageColorEffect::OnCreate()
{
    // The engine has no skinned meshes: a character is built of mesh renderers.
    for (Engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<Engine::MeshRenderer>(true))
    {
        if (Engine::Material* m = r->material())
        {
            m_materials.push_back(m);
        }
    }
}

void MoverDamageColorEffect::OnStart()
{
    if (CharacterStatus* status = gameObject()->GetComponentInParent<CharacterStatus>(true))
    {
        m_damageSubscription = status->OnDamageTaken.Subscribe(
            [this](int, bool died)
            {
                if (!died)
                {
                    StartEffect();
                }
            });
    }
}

void MoverDamageColorEffect::StartEffect()
{
    // Only the count is set here; the next OnUpdate starts the timer if it is idle.
    m_currentLerpCount = m_lerpCount;
}

void MoverDamageColorEffect::Apply(float p)
{
    for (Engine::Material* m : m_materials)
    {
        if (m_useMainColorNoCustomShader)
        {
            m->SetColor(Engine::Color::Lerp(m_defaultColor, m_getHitColor, p));
        }
        else
        {
            m->SetFloat(GET_HIT_PERCENTAGE, p);
        }
    }
}

void MoverDamageColorEffect::OnUpdate()
{
    m_lerpTimer.UpdateScaled();
    if (m_lerpTimer.IsRunning() || m_lerpTimer.Elapsed())
    {
        float p = m_lerpTimer.Progress();
        // An even count blends toward the hit colour, an odd one back. From 4 the halves run 4 up,
        // 3 down, 2 up, 1 down, so the last one ends at p = 0, the default look.
        if (m_currentLerpCount % 2 != 0)
        {
            p = 1.0f - p;
        }
        // Applied before the timer is stopped or restarted, so the end value of a half is still
        // written.
        Apply(p);
        if (m_lerpTimer.Elapsed())
        {
            --m_currentLerpCount;
            if (m_currentLerpCount <= 0)
            {
                m_currentLerpCount = 0;
                m_lerpTimer.Stop();
            }
            else
            {
                m_lerpTimer.Start(m_lerpDuration);
            }
        }
    }
    if (!m_lerpTimer.IsRunning() && !m_lerpTimer.Elapsed() && m_currentLerpCount > 0)
    {
        m_lerpTimer.Start(m_lerpDuration);
    }
}

} // namespace Game
