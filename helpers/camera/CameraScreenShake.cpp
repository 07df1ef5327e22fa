/*
 * Moves a transform by random steps while the time spent is below the shake's duration, then, if
 * m_lerpPositionBack is set, blends its local position back to the one stored at creation.
 * StartShake just resets the state; UpdateManually does the moving and the time keeping, so
 * without its calls a shake neither moves nor ends.
 */
#include "helpers/camera/CameraScreenShake.h"

#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::CameraScreenShake, "CameraScreenShake");

void CameraScreenShake::OnCreate()
{
    m_localPosDefault = transform()->localPosition();
    m_timeSpent = m_params.duration; // nothing runs until the first shake
}

void CameraScreenShake::StartShake(const CameraScreenShakeParams& params)
{
    if (params.duration <= 0.0f || (IsShaking() && !m_allowCurrentShakeOverwrite))
    {
        return;
    }
    m_params = params;
    m_counter = 0;
    m_timeSpent = 0.0f;
    m_deltaTimer.Start(0.0f); // the first offset is drawn at the next step
}

void CameraScreenShake::UpdateManually(float deltaTime)
{
    Engine::Transform* t = transform();
    if (IsShaking())
    {
        m_deltaTimer.UpdateCustom(deltaTime);
        if (m_deltaTimer.Elapsed())
        {
            ++m_counter;
            // Dividing by the draw count weakens the shake: with amount 0.25 each axis stays
            // within 0.25 on the first draw and 0.125 on the second.
            m_offset = Engine::Vec2(Engine::Random::Range(-1.0f, 1.0f), Engine::Random::Range(-1.0f, 1.0f)) *
                       m_params.amount / static_cast<float>(m_counter);
            m_deltaTimer.Start(m_params.shakeDeltaTime);
        }
        // The cap stops a long step from adding more than the whole offset: speed 30 over 0.05 s
        // gives 1.5, used as 1.
        const float k = std::clamp(m_params.lerpSpeedDuringShake * deltaTime, 0.0f, 1.0f);
        Engine::Vec3 p = t->position();
        p.x += m_offset.x * k;
        p.y += m_offset.y * k;
        t->SetPosition(p);
        m_timeSpent += deltaTime;
    }
    else if (m_lerpPositionBack)
    {
        const float k = std::clamp(m_params.lerpSpeedBack * deltaTime, 0.0f, 1.0f);
        t->SetLocalPosition(glm::mix(t->localPosition(), m_localPosDefault, k));
    }
}

} // namespace Helpers
