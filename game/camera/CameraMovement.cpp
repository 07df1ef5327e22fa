/*
 * Eases the camera's position, rotation and orthographic size towards their goals each late
 * update, with one smoothing time shared by all three. OnCreate records the default zoom and
 * smoothing time; OnStart then captures the pose relative to the player, which the player branch
 * of OnLateUpdate steers back to. SetTarget switches to another transform's own pose until
 * SetTargetToPlayer is called or the target reference turns up empty. The shake is updated last,
 * once the frame's pose is set.
 */
#include "game/camera/CameraMovement.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "game/characters/CharacterContext.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "helpers/camera/CameraScreenShake.h"
#include "helpers/camera/QuaternionSmoothDamp.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::CameraMovement, "CameraMovement");

void CameraMovement::OnCreate()
{
    m_camera = gameObject()->GetComponent<Engine::Camera>();
    m_screenShake = gameObject()->GetComponent<Helpers::CameraScreenShake>();
    // SetTarget overwrites m_smoothTime, so the configured value is kept for the return to the
    // player.
    m_defaultSmoothTime = m_smoothTime;
    if (const Engine::Camera* camera = m_camera.Get())
    {
        m_endOrthoSize = m_defaultOrthoSize = camera->m_orthographicSize;
    }
}

void CameraMovement::OnStart()
{
    Create();
    // The signal is static and reports every character, hence the filter for the player inside the
    // handler.
    m_damageSubscription = CharacterStatus::OnCharDamageTaken.Subscribe(
        [this](CharacterStatus* character, int, bool)
        {
            Helpers::CameraScreenShake* shake = m_screenShake.Get();
            if (shake && character && character->Type() == CharacterType::Player)
            {
                shake->StartShake(GameManager::Data().m_screenShakePlayerTakeDamage);
            }
        });
}

void CameraMovement::OnDestroy()
{
    // The handler captures this, so the subscription has to end with the component.
    m_damageSubscription.Reset();
}

Engine::Transform* CameraMovement::PlayerTransform()
{
    const ICharacterContext* context = ICharacterContext::Current();
    CharacterStatus* player = context ? context->Player() : nullptr;
    if (!player)
    {
        // OnLateUpdate asks again each frame while there is no target; the flag keeps that to one
        // warning.
        if (!m_loggedNoPlayer)
        {
            m_loggedNoPlayer = true;
            Engine::Log::Warning("CameraMovement '{0}': the level has no player; the camera stays put",
                                 gameObject()->name());
        }
        return nullptr;
    }
    return player->transform();
}

void CameraMovement::Create()
{
    Engine::Transform* player = PlayerTransform();
    m_target = player;
    m_targetIsPlayer = true;
    if (!player)
    {
        return;
    }
    // A camera at (0, 10, -8) and a player at (0, 0, 2) give the offset (0, 10, -10), which is
    // added to the player's position from then on.
    m_offset = transform()->position() - player->position();
    m_rotationToPlayer = transform()->rotation();
}

void CameraMovement::SetTarget(Engine::Transform* target, float smoothTime)
{
    m_target = target;
    m_smoothTime = smoothTime;
    m_targetIsPlayer = false;
}

void CameraMovement::SetTargetToPlayer()
{
    // m_smoothTime is left alone here; OnLateUpdate eases it back, so the return starts at the
    // pace of the last SetTarget.
    m_target = PlayerTransform();
    m_targetIsPlayer = true;
    m_endOrthoSize = m_defaultOrthoSize;
}

void CameraMovement::OnLateUpdate()
{
    if (!m_target)
    {
        SetTargetToPlayer();
    }
    const float dt = Engine::Time::DeltaTime();
    Engine::Transform* t = transform();
    if (Engine::Transform* target = m_target.Get())
    {
        if (m_targetIsPlayer)
        {
            t->SetPositionAndRotation(
                Engine::Math::SmoothDamp(t->position(), target->position() + m_offset, m_velocity,
                                         m_smoothTime, dt),
                Helpers::SmoothDampQuaternion(t->rotation(), m_rotationToPlayer, m_deriv, m_smoothTime, dt));
            // With 2 s left from SetTarget, a default of 0.3 s, a reset speed of 1 and dt 0.02,
            // the next value is 2 - 1.7 * 0.02 = 1.966 s.
            m_smoothTime = Engine::Math::Lerp(m_smoothTime, m_defaultSmoothTime, dt * m_resetSmoothTimeSpeed);
        }
        else
        {
            t->SetPositionAndRotation(
                Engine::Math::SmoothDamp(t->position(), target->position(), m_velocity, m_smoothTime, dt),
                Helpers::SmoothDampQuaternion(t->rotation(), target->rotation(), m_deriv, m_smoothTime, dt));
        }
    }
    if (Engine::Camera* camera = m_camera.Get())
    {
        camera->m_orthographicSize = Engine::Math::SmoothDamp(camera->m_orthographicSize, m_endOrthoSize,
                                                              m_orthoSizeVel, m_smoothTime, dt);
    }
    if (Helpers::CameraScreenShake* shake = m_screenShake.Get())
    {
        // Unscaled time keeps the shake at its own pace when the game's time scale changes.
        shake->UpdateManually(Engine::Time::UnscaledDeltaTime());
    }
}

} // namespace Game
