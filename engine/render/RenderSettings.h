// Scene-wide look: ambient light (sky / equator / ground colours and intensity), fog and the
// sky colour that Skybox cameras clear to; and the quality levels the settings store by index.
// A scene sets the look with a `RenderSettings` component (SceneRenderSettings below).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <string>
#include <vector>

namespace Engine
{
enum class AmbientMode
{
    Flat,    // sky colour everywhere
    Trilight // sky above, equator at the horizon, ground below
};
TOLLBROOK_ENUM(AmbientMode, {"Flat", 0}, {"Trilight", 1})

enum class FogMode
{
    Linear,
    Exponential,
    ExponentialSquared
};
TOLLBROOK_ENUM(FogMode, {"Linear", 0}, {"Exponential", 1}, {"ExponentialSquared", 2})

struct RenderSettingsData
{
    AmbientMode ambientMode = AmbientMode::Trilight;
    Color ambientSkyColor{0.55f, 0.62f, 0.75f, 1.0f};
    Color ambientEquatorColor{0.42f, 0.44f, 0.47f, 1.0f};
    Color ambientGroundColor{0.22f, 0.20f, 0.18f, 1.0f};
    float ambientIntensity = 1.0f;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    FogMode fogMode = FogMode::Linear;
    float fogDensity = 0.01f;                  // exponential modes
    float fogStartDistance = 0.0f;             // [m] linear
    float fogEndDistance = 300.0f;             // [m] linear
    Color skyColor{0.49f, 0.69f, 0.90f, 1.0f}; // straight up
    // At the horizon: Skybox cameras draw a gradient from it up to skyColor. Unset (alpha < 0):
    // one flat skyColor.
    Color skyHorizonColor{0, 0, 0, -1};

    void Fields(FieldVisitor& f);
};

class RenderSettings
{
public:
    static RenderSettingsData& Current();
    static void Reset() { Current() = RenderSettingsData{}; }
};

// Applies its values to RenderSettings when created or enabled (scenes carry one).
class SceneRenderSettings final : public Behaviour
{
public:
    RenderSettingsData m_settings;
    void OnCreate() override { RenderSettings::Current() = m_settings; }
    void OnEnable() override { RenderSettings::Current() = m_settings; }
    void Fields(FieldVisitor& f) override { m_settings.Fields(f); }
};

struct QualityLevel
{
    std::string name;
    int antiAliasing = 0;       // MSAA samples in the window (0 = off)
    float particleFraction = 1; // share of each system's max particles that may live
    bool fog = true;            // low quality skips fog
    // The sun's shadow map: texels a side, filter (0 hard, 1 a 2 x 2 kernel, 2 a 3 x 3 one) and
    // how far from the camera it reaches [m].
    int shadowMapSize = 1024;
    int shadowFilter = 1;
    float shadowDistance = 40.0f;
};

class QualitySettings
{
public:
    // "Low", "Medium", "High"; High by default.
    static const std::vector<QualityLevel>& Levels();
    static int GetQualityLevel();
    // Out-of-range indices are clamped.
    static void SetQualityLevel(int index);
    static const QualityLevel& Current();
    static int LevelCount() { return int(Levels().size()); }
};
} // namespace Engine
