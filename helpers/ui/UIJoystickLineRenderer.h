// A three-point world line from where the primary pointer went down to where it is now, drawn a
// little in front of the main camera; shown on press, hidden on release.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace Engine
{
class Camera;
class LineRenderer;
} // namespace Engine

namespace Helpers
{

class UIJoystickLineRenderer final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_cameraOffsetScale", m_cameraOffsetScale);
        f("m_offset", m_offset);
    }
    void OnStart() override;
    void OnUpdate() override;

    float m_cameraOffsetScale = 10.0f; // [m] in front of the camera
    Engine::Vec3 m_offset{0.0f};       // from the press point to the middle point
    Engine::Vec3 m_startPos{0.0f};
    Engine::Vec3 m_endPos{0.0f};

private:
    Engine::Vec3 Project(Engine::Vec2 screenPoint) const;

    Engine::Ref<Engine::LineRenderer> m_line;
    Engine::Ref<Engine::Camera> m_camera;
};

} // namespace Helpers
