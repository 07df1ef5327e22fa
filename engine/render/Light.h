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

enum class LightShadows
{
    None,
    Hard, // one depth comparison per pixel
    Soft  // filtered edges (hard at the Low quality level)
};
TOLLBROOK_ENUM(LightShadows, {"None", 0}, {"Hard", 1}, {"Soft", 2})

class Light final : public Behaviour
{
public:
    LightType m_type = LightType::Directional;
    Color m_color{1.0f, 0.957f, 0.839f, 1.0f};
    float m_intensity = 1.0f;
    LightShadows m_shadows = LightShadows::Soft;
    float m_shadowStrength = 0.75f;  // 1: shadowed ground gets ambient light only
    float m_shadowBias = 0.05f;      // [m] along the light, against acne
    float m_shadowNormalBias = 1.0f; // [shadow texels] along the surface normal

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& f) override;
};
} // namespace Engine
