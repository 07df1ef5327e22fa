// The scene's directional light: it shines along its object's +z. The brightest enabled one
// lights the scene (the game uses one).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace Engine
{
enum class LightType
{
    Directional
};
TOLLBROOK_ENUM(LightType, {"Directional", 0})

class Light final : public Behaviour
{
public:
    LightType m_type = LightType::Directional;
    Color m_color{1.0f, 0.957f, 0.839f, 1.0f};
    float m_intensity = 1.0f;

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& f) override;
};
} // namespace Engine
