// Lights' registration, scene render settings and quality levels.
#include "engine/render/RenderSettings.h"

#include "engine/core/Registry.h"
#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>

namespace Engine
{
// Lights enter and leave the world's render system as they are enabled and disabled, and the look
// and quality level in force are kept for it to read on each render. Both are statics, not world
// data, so they outlast a change of world until something replaces them. The string keys in the
// field lists are the names values are stored under, apart from the C++ member names.
TOLLBROOK_REGISTER_COMPONENT(Light, "Light");
TOLLBROOK_REGISTER_COMPONENT(SceneRenderSettings, "RenderSettings");

void Light::OnEnable()
{
    if (World* w = World::Current()) w->GetOrCreateSystem<RenderSystem>()->AddLight(this);
}

void Light::OnDisable()
{
    // Unlike OnEnable this doesn't create the system: with none there is no list to leave.
    if (World* w = World::Current())
        if (RenderSystem* rs = w->GetSystem<RenderSystem>()) rs->RemoveLight(this);
}

void Light::Fields(FieldVisitor& f)
{
    f("m_type", m_type);
    f("m_color", m_color);
    f("m_intensity", m_intensity);
    f("m_shadows", m_shadows);
    f("m_shadowStrength", m_shadowStrength);
    f("m_shadowBias", m_shadowBias);
    f("m_shadowNormalBias", m_shadowNormalBias);
}

void RenderSettingsData::Fields(FieldVisitor& f)
{
    f("m_ambientMode", ambientMode);
    f("m_ambientSkyColor", ambientSkyColor);
    f("m_ambientEquatorColor", ambientEquatorColor);
    f("m_ambientGroundColor", ambientGroundColor);
    f("m_ambientIntensity", ambientIntensity);
    f("m_fog", fog);
    f("m_fogColor", fogColor);
    f("m_fogMode", fogMode);
    f("m_fogDensity", fogDensity);
    f("m_fogStartDistance", fogStartDistance);
    f("m_fogEndDistance", fogEndDistance);
    f("m_skyColor", skyColor);
    f("m_skyHorizonColor", skyHorizonColor);
}

RenderSettingsData& RenderSettings::Current()
{
    // Built with the defaults on the first call; callers write through the reference.
    static RenderSettingsData data;
    return data;
}

namespace
{
// Index into Levels(); 2 is "High".
int s_quality = 2;
}

const std::vector<QualityLevel>& QualitySettings::Levels()
{
    static const std::vector<QualityLevel> levels = {
        {"Low", 0, 0.5f, false, 512, 0, 30.0f},
        {"Medium", 2, 0.75f, true, 1024, 1, 40.0f},
        {"High", 4, 1.0f, true, 1536, 2, 50.0f},
    };
    return levels;
}

int QualitySettings::GetQualityLevel()
{
    return s_quality;
}

void QualitySettings::SetQualityLevel(int index)
{
    // With three levels, 7 becomes 2 and -1 becomes 0, which lets Current() index without a check.
    s_quality = std::clamp(index, 0, LevelCount() - 1);
}

const QualityLevel& QualitySettings::Current()
{
    return Levels()[size_t(s_quality)];
}
} // namespace Engine
