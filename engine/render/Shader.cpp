// Shader asset loading and the source prelude shared by every shader.
#include "engine/render/Shader.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/GpuContext.h"

#include <algorithm>
#include <map>
#include <set>

namespace Engine
{
namespace
{
std::vector<uint32_t>& ReleasedPrograms()
{
    static std::vector<uint32_t> list;
    return list;
}

const char* COMMON_PRELUDE = R"(
uniform mat4 u_ViewProj;
uniform mat4 u_View;
uniform vec3 u_CameraPos;
uniform vec3 u_LightDir;      // towards the light, world space, unit
uniform vec3 u_LightColor;    // colour * intensity; black without a light
uniform vec3 u_AmbientSky;
uniform vec3 u_AmbientEquator;
uniform vec3 u_AmbientGround;
uniform vec4 u_FogColor;
uniform vec4 u_FogParams;     // x: mode (0 off, 1 linear, 2 exp, 3 exp2), y: density, z: start, w: end
uniform vec4 u_ScreenParams;  // x, y: target size [px]; z, w: 1 / size
uniform float u_Time;         // [s, game time]
uniform mat4 u_InvViewProj;   // clip space back to world space
uniform vec3 u_SkyZenith;     // the sky gradient of Skybox cameras: straight up
uniform vec3 u_SkyHorizon;    // and at the horizon
)";

const char* VERTEX_PRELUDE = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
layout(location = 4) in mat4 a_Model;          // per instance (locations 4 to 7)
layout(location = 8) in vec4 a_InstanceColor;  // per instance: the material's _Color
layout(location = 9) in vec4 a_InstanceST;     // per instance: _MainTex scale (xy) and offset (zw)
layout(location = 10) in vec4 a_InstanceParams; // per instance: x = 1 when it receives shadows
)";

const char* FRAGMENT_PRELUDE = R"(
layout(location = 0) out vec4 o_Color;
uniform highp sampler2DShadow u_ShadowMap;
uniform mat4 u_ShadowMatrix;  // world to shadow-map texture space
uniform vec4 u_ShadowParams;  // x: strength (0 = none), y: a texel in uv, z: filter (0 hard, 1 2x2, 2 3x3), w: normal offset [m]
// How much of the sun reaches a point (1 = all): the shadow map compared at the point, pushed
// off its surface along the normal so that a face never shadows itself.
float tb_Shadow(vec3 worldPos, vec3 normal, float receives)
{
    if (u_ShadowParams.x <= 0.0 || receives < 0.5) return 1.0;
    vec4 p = u_ShadowMatrix * vec4(worldPos + normal * u_ShadowParams.w, 1.0);
    vec3 c = p.xyz / p.w;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float lit = 0.0;
    float t = u_ShadowParams.y;
    if (u_ShadowParams.z < 0.5)
        lit = texture(u_ShadowMap, c);
    else if (u_ShadowParams.z < 1.5)
    {
        for (int i = 0; i < 4; ++i)
            lit += texture(u_ShadowMap, c + vec3((float(i & 1) - 0.5) * t, (float(i >> 1) - 0.5) * t, 0.0));
        lit *= 0.25;
    }
    else
    {
        for (int y = -1; y <= 1; ++y)
            for (int x = -1; x <= 1; ++x)
                lit += texture(u_ShadowMap, c + vec3(float(x) * t, float(y) * t, 0.0));
        lit /= 9.0;
    }
    // Fade out towards the edge of the map instead of ending in a line.
    vec2 edge = min(c.xy, 1.0 - c.xy);
    float fade = clamp(min(edge.x, edge.y) * 20.0, 0.0, 1.0);
    return mix(1.0, lit, u_ShadowParams.x * fade);
}
// Three-colour ambient: sky above, equator at the horizon, ground below.
vec3 tb_Ambient(vec3 n)
{
    float up = n.y;
    vec3 a = mix(u_AmbientEquator, u_AmbientSky, clamp(up, 0.0, 1.0));
    return mix(a, u_AmbientGround, clamp(-up, 0.0, 1.0));
}
vec3 tb_ApplyFog(vec3 color, float viewDistance)
{
    float f = 1.0;
    if (u_FogParams.x > 0.5 && u_FogParams.x < 1.5)
        f = clamp((u_FogParams.w - viewDistance) / max(u_FogParams.w - u_FogParams.z, 1e-4), 0.0, 1.0);
    else if (u_FogParams.x > 1.5 && u_FogParams.x < 2.5)
        f = exp(-u_FogParams.y * viewDistance);
    else if (u_FogParams.x > 2.5)
        f = exp(-(u_FogParams.y * viewDistance) * (u_FogParams.y * viewDistance));
    return mix(u_FogColor.rgb, color, f);
}
)";

bool ParseProperty(const nlohmann::json& j, const std::string& where, ShaderProperty& out, std::string& error)
{
    static const std::map<std::string, ShaderProperty::Type> TYPES = {
        {"Float", ShaderProperty::Type::Float},
        {"Color", ShaderProperty::Type::Color},
        {"Vector", ShaderProperty::Type::Vector},
        {"VectorArray", ShaderProperty::Type::VectorArray},
        {"Texture", ShaderProperty::Type::Texture}};
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
    {
        error = where + ": needs a \"name\"";
        return false;
    }
    out.name = j["name"];
    const std::string type = j.value("type", "Float");
    auto it = TYPES.find(type);
    if (it == TYPES.end())
    {
        error = where + ".type: unknown property type \"" + type + "\"";
        return false;
    }
    out.type = it->second;
    if (out.type == ShaderProperty::Type::Color) out.defaultValue = Vec4(1);
    if (j.contains("default"))
    {
        const auto& d = j["default"];
        if (d.is_number())
            out.defaultValue = Vec4(d.get<float>(), 0, 0, 0);
        else if (d.is_array() && d.size() <= 4 &&
                 std::all_of(d.begin(), d.end(), [](auto& v) { return v.is_number(); }))
            for (size_t i = 0; i < d.size(); ++i)
                out.defaultValue[int(i)] = d[i].get<float>();
        else
        {
            error = where + ".default: expected a number or up to 4 numbers";
            return false;
        }
    }
    if (out.type == ShaderProperty::Type::VectorArray)
    {
        out.arraySize = j.value("size", 0);
        if (out.arraySize <= 0 || out.arraySize > 256)
        {
            error = where + ".size: a vector array needs a size from 1 to 256";
            return false;
        }
    }
    return true;
}
} // namespace

Shader::~Shader()
{
    if (GpuState().program) ReleasedPrograms().push_back(m_gpu.program);
}

Shader::Gpu& Shader::GpuState() const
{
    if (m_gpu.context != GpuContext::Current()) m_gpu = Gpu{0, false, GpuContext::Current()};
    return m_gpu;
}

void ClearReleasedShaderPrograms()
{
    ReleasedPrograms().clear();
}

std::vector<uint32_t> Shader::TakeReleasedPrograms()
{
    std::vector<uint32_t> out;
    out.swap(ReleasedPrograms());
    return out;
}

std::shared_ptr<Shader> Shader::FromSource(std::string name, std::string vertex, std::string fragment,
                                           std::vector<ShaderProperty> properties)
{
    auto s = std::make_shared<Shader>();
    s->name = std::move(name);
    s->vertexSource = std::move(vertex);
    s->fragmentSource = std::move(fragment);
    s->properties = std::move(properties);
    return s;
}

std::shared_ptr<Shader> Shader::LoadAsset(const std::string& assetPath, std::string& error)
{
    nlohmann::json j;
    if (!Assets::ReadJson(assetPath, j, error)) return nullptr;
    const auto fail = [&](const std::string& what)
    {
        error = assetPath + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("expected an object");
    static const std::set<std::string> KNOWN = {"vertex", "fragment", "blend", "zWrite",
                                                "zTest",  "cull",     "queue", "properties"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!KNOWN.count(it.key())) return fail(it.key() + ": unknown field");

    auto s = std::make_shared<Shader>();
    s->name = assetPath;
    for (const char* stage : {"vertex", "fragment"})
    {
        if (!j.contains(stage) || !j[stage].is_string())
            return fail(std::string(stage) + ": needs a source file path");
        std::string src, readError;
        if (!Assets::ReadText(j[stage].get<std::string>(), src, readError))
            return fail(std::string(stage) + ": " + readError);
        (std::string(stage) == "vertex" ? s->vertexSource : s->fragmentSource) = std::move(src);
    }
    if (j.contains("blend"))
    {
        const std::string b = j["blend"].is_string() ? j["blend"].get<std::string>() : "";
        bool found = false;
        for (const auto& e : EnumEntries(BlendMode{}))
            if (b == e.name)
            {
                s->blend = BlendMode(e.value);
                found = true;
            }
        if (!found) return fail("blend: expected Opaque, Alpha, Additive or Multiply");
    }
    if (j.contains("cull"))
    {
        const std::string c = j["cull"].is_string() ? j["cull"].get<std::string>() : "";
        bool found = false;
        for (const auto& e : EnumEntries(CullMode{}))
            if (c == e.name)
            {
                s->cull = CullMode(e.value);
                found = true;
            }
        if (!found) return fail("cull: expected Back, Front or Off");
    }
    // Blended shaders default to the transparent queue without depth writes.
    const bool blended = s->blend != BlendMode::Opaque;
    s->queue = blended ? QUEUE_TRANSPARENT : QUEUE_OPAQUE;
    s->zWrite = !blended;
    for (const char* flag : {"zWrite", "zTest"})
        if (j.contains(flag))
        {
            if (!j[flag].is_boolean()) return fail(std::string(flag) + ": expected true or false");
            (std::string(flag) == "zWrite" ? s->zWrite : s->zTest) = j[flag].get<bool>();
        }
    if (j.contains("queue"))
    {
        if (!j["queue"].is_number_integer()) return fail("queue: expected an integer");
        s->queue = j["queue"];
    }
    if (j.contains("properties"))
    {
        if (!j["properties"].is_array()) return fail("properties: expected a list");
        for (size_t i = 0; i < j["properties"].size(); ++i)
        {
            ShaderProperty p;
            std::string why;
            if (!ParseProperty(j["properties"][i], "properties[" + std::to_string(i) + "]", p, why))
                return fail(why);
            s->properties.push_back(std::move(p));
        }
    }
    return s;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name)
{
    const std::string path = name.find('/') == std::string::npos ? "shaders/" + name + ".json" : name;
    AssetRef<Shader> ref;
    std::string error;
    if (!ref.Load(path, error))
    {
        static std::set<std::string> reported;
        if (reported.insert(path).second) Log::Error("Shader: cannot load {0}: {1}", path, error);
        return nullptr;
    }
    return ref.Shared();
}

const ShaderProperty* Shader::FindProperty(const std::string& propertyName) const
{
    for (const auto& p : properties)
        if (p.name == propertyName) return &p;
    return nullptr;
}

std::string Shader::ComposeSource(Stage stage, bool gles) const
{
    std::string out =
        gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    out += stage == Stage::Vertex ? "#define TB_VERTEX 1\n" : "#define TB_FRAGMENT 1\n";
    out += COMMON_PRELUDE;
    out += stage == Stage::Vertex ? VERTEX_PRELUDE : FRAGMENT_PRELUDE;
    // Material properties the shader declares; textures are samplers.
    for (const auto& p : properties)
    {
        switch (p.type)
        {
        case ShaderProperty::Type::Float:
            out += "uniform float " + p.name + ";\n";
            break;
        case ShaderProperty::Type::Color:
        case ShaderProperty::Type::Vector:
            out += "uniform vec4 " + p.name + ";\n";
            break;
        case ShaderProperty::Type::VectorArray:
            out += "uniform vec4 " + p.name + "[" + std::to_string(p.arraySize) + "];\n";
            break;
        case ShaderProperty::Type::Texture:
            out += "uniform sampler2D " + p.name + ";\n";
            out += "uniform vec4 " + p.name + "_ST;\n";
            out += "uniform vec4 " + p.name + "_TexelSize;\n";
            break;
        }
    }
    out += "#line 1\n";
    out += stage == Stage::Vertex ? vertexSource : fragmentSource;
    return out;
}
} // namespace Engine
