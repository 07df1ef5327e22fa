/*
 * Draws the pointer's drag as a line in world space. OnStart prepares the LineRenderer, and
 * OnUpdate fixes the first two points on press, moves the third while the pointer is held and
 * disables the line on release. Project turns each screen position into a world point.
 */
#include "helpers/ui/UIJoystickLineRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "helpers/core/TimeScaleManager.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIJoystickLineRenderer, "UIJoystickLineRenderer");

namespace
{
constexpr int LINE_POINTS = 3;
constexpr int LINE_CAP_VERTICES = 10;
} // namespace

void UIJoystickLineRenderer::OnStart()
{
    Engine::LineRenderer* line = gameObject()->GetComponent<Engine::LineRenderer>();
    // A line added here starts disabled; one already on the object keeps its own enabled state.
    if (!line)
    {
        line = gameObject()->AddComponent<Engine::LineRenderer>();
        line->SetEnabled(false);
    }
    line->m_useWorldSpace = true;
    line->SetPositionCount(LINE_POINTS);
    line->m_numCapVertices = LINE_CAP_VERTICES;
    m_line = line;
    m_camera = Engine::Camera::main();
}

Engine::Vec3 UIJoystickLineRenderer::Project(Engine::Vec2 screenPoint) const
{
    const Engine::Camera* camera = m_camera.Get();
    if (!camera)
    {
        return Engine::Vec3(0.0f);
    }
    // The point is pushed along the camera's forward axis, by 10 m at the default scale. Without a
    // camera the result is the world origin.
    return camera->ScreenToWorldPoint(Engine::Vec3(screenPoint, 0.0f)) +
           camera->transform()->forward() * m_cameraOffsetScale;
}

void UIJoystickLineRenderer::OnUpdate()
{
    Engine::LineRenderer* line = m_line.Get();
    if (!line || TimeScaleManager::IsPaused())
    {
        return;
    }
    if (!m_camera)
    {
        m_camera = Engine::Camera::main(); // the level's camera comes with the level
    }
    if (Engine::Input::GetPointerDown())
    {
        line->SetEnabled(true);
        m_startPos = Project(Engine::Input::PointerPosition());
        line->SetPosition(0, m_startPos);
        // Both points stay fixed in the world during the drag, even if the camera moves.
        line->SetPosition(1, m_startPos + m_offset);
    }
    if (Engine::Input::GetPointer())
    {
        m_endPos = Project(Engine::Input::PointerPosition());
        line->SetPosition(2, m_endPos);
    }
    if (Engine::Input::GetPointerUp())
    {
        line->SetEnabled(false);
    }
}

} // namespace Helpers
