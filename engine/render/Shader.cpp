// Shader asset loading and the source prelude shared by every shader.
#include "engine/render/Shader.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/render/GpuContext.h"

#include <algorithm>
#include <map>
#include <set>

namespace Engine
{
namespace
{
// Shader destructors queue GL program names here instead of deleting them, because deletion has to
// wait until the owning context is current.
std::vector<uint32_t>& ReleasedPrograms()
{
    static std::vector<uint32_t> list;
    return list;
}

// Goes into both stages, so the vertex and fragment halves declare each shared uniform with the
// same type, which linking requires.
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

// The locations are fixed numbers, so the code that binds vertex buffers must use the same ones. A
// mat4 takes one location per column, hence the jump from 4 to 8.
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

// ESSL gives sampler2DShadow no default precision, so the highp on u_ShadowMap is needed there.
// The shadow fade reaches full strength 0.05 of the map in from its edge (1 / 20): at 0.02 the
// fade is 0.4, and with strength 0.5 a fully shaded point gets 1 - 0.2 = 0.8. Linear fog from 10
// to 50 leaves half the colour at distance 30; the 1e-4 floor avoids a division by zero when start
// equals end.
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

// One entry of "properties": {"name": "_Color", "type": "Color", "default": [1, 1, 1, 1], "size": n}.
void ReadProperty(JsonFieldReader& f, ShaderProperty& p)
{
    f.BeginStruct();
    // The name is mandatory because ComposeSource turns it into the name of a uniform.
    if (!f("name", p.name)) f.Fail("needs a \"name\"");
    f("type", p.type);
    // Has to follow the type and precede "default": a colour starts as opaque white, so [1, 0, 0]
    // keeps alpha 1, while the other types fill up with 0.
    if (p.type == ShaderProperty::Type::Color) p.defaultValue = Vec4(1);
    if (f.BeginField("default"))
    {
        // A bare number replaces all four components, even for a colour: 0.5 becomes (0.5, 0, 0,
        // 0).
        if (f.Current().is_number())
            p.defaultValue = Vec4(f.Current().get<float>(), 0, 0, 0);
        else
        {
            std::vector<float> d;
            VisitValue(f, d);
            if (d.size() > 4) f.Fail("expected a number or up to 4 numbers");
            // The bound of 4 holds here as well as in the check above, so a longer list cannot
            // index past the vector.
            for (size_t i = 0; i < d.size() && i < 4; ++i)
                p.defaultValue[int(i)] = d[i];
        }
        f.EndField();
    }
    f("size", p.arraySize);
    // Only vector arrays use the size, as the length in their GLSL declaration; for the other
    // types it is read and ignored.
    if (p.type == ShaderProperty::Type::VectorArray && (p.arraySize <= 0 || p.arraySize > 256))
        f.FailAt("size", "a vector array needs a size from 1 to 256");
    f.EndStruct();
}
} // namespace

Shader::~Shader()
{
    // GpuState() runs first and resets a program that belongs to another context, so its stale
    // name is dropped here. Queued, the same number could delete an unrelated program in the
    // current context.
    if (GpuState().program) ReleasedPrograms().push_back(m_gpu.program);
}

Shader::Gpu& Shader::GpuState() const
{
    // A change of context clears the failure flag along with the program. A shader compiled as
    // program 7 in context 1 reads as {0, false, 2} once context 2 is current, and so counts as
    // not yet compiled.
    if (m_gpu.context != GpuContext::Current()) m_gpu = Gpu{0, false, GpuContext::Current()};
    return m_gpu;
}

// Forgets the queued names without handing them out, so nothing is deleted through this call.
void ClearReleasedShaderPrograms()
{
    ReleasedPrograms().clear();
}

std::vector<uint32_t> Shader::TakeReleasedPrograms()
{
    std::vector<uint32_t> out;
    // Swapping with an empty vector hands each queued name out once; the caller then has to delete
    // the programs.
    out.swap(ReleasedPrograms());
    return out;
}

// Leaves the render state at its defaults: opaque, depth tested and written, back faces culled.
// Nothing derives queue or zWrite from blend here, so a caller that sets blend afterwards must set
// those two as well.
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
    auto s = std::make_shared<Shader>();
    s->name = assetPath;
    // Runs inside ReadAssetFields below, which supplies the reader; the lambda fills the shader in
    // place.
    const auto fields = [&](JsonFieldReader& f)
    {
        for (const char* stage : {"vertex", "fragment"})
        {
            std::string path;
            if (!f(stage, path))
            {
                f.FailAt(stage, "needs a source file path");
                continue;
            }
            std::string readError;
            std::string& source = std::string(stage) == "vertex" ? s->vertexSource : s->fragmentSource;
            if (!path.empty() && !Assets::ReadText(path, source, readError)) f.FailAt(stage, readError);
        }
        f("blend", s->blend);
        f("cull", s->cull);
        // Blended shaders default to the transparent queue without depth writes.
        const bool blended = s->blend != BlendMode::Opaque;
        s->queue = blended ? QUEUE_TRANSPARENT : QUEUE_OPAQUE;
        s->zWrite = !blended;
        // An explicit value is read after the derived one and so wins. "Alpha" alone gives queue
        // 3000 without depth writes; adding "queue": 2500 changes the queue and still writes no
        // depth.
        f("zWrite", s->zWrite);
        f("zTest", s->zTest);
        f("queue", s->queue);
        if (f.BeginField("properties"))
        {
            const size_t n = f.BeginArray(0);
            s->properties.resize(n);
            for (size_t i = 0; i < n; ++i)
            {
                f.BeginElement(i);
                ReadProperty(f, s->properties[i]);
                f.EndElement();
            }
            f.EndArray();
            f.EndField();
        }
    };
    // On failure the partly filled shader is discarded with the last reference to it, so callers
    // get a whole shader or none.
    if (!ReadAssetFields(assetPath, "a shader", fields, error)) return nullptr;
    return s;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name)
{
    // A name with a slash is taken as the full asset path, extension included; only a bare name
    // gets the folder and ".json" added.
    const std::string path = name.find('/') == std::string::npos ? "shaders/" + name + ".json" : name;
    AssetRef<Shader> ref;
    std::string error;
    if (!ref.Load(path, error))
    {
        static std::set<std::string> reported;
        // insert() reports true only for a path not seen before, so repeated lookups of a broken
        // shader log one error, although each lookup tries the load again.
        if (reported.insert(path).second) Log::Error("Shader: cannot load {0}: {1}", path, error);
        return nullptr;
    }
    return ref.Shared();
}

// With duplicate names the first entry wins. The pointer refers into the properties vector, so
// changing that vector can leave it dangling.
const ShaderProperty* Shader::FindProperty(const std::string& propertyName) const
{
    for (const auto& p : properties)
        if (p.name == propertyName) return &p;
    return nullptr;
}

std::string Shader::ComposeSource(Stage stage, bool gles) const
{
    // The #version line has to come before everything else in GLSL, and the ES default precisions
    // must precede the declarations that rely on them.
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
            // A property "_Points" of size 16 becomes "uniform vec4 _Points[16];".
            out += "uniform vec4 " + p.name + "[" + std::to_string(p.arraySize) + "];\n";
            break;
        case ShaderProperty::Type::Texture:
            // One texture property yields three uniforms: "_MainTex" also declares _MainTex_ST and
            // _MainTex_TexelSize, so no other property may take those names.
            out += "uniform sampler2D " + p.name + ";\n";
            out += "uniform vec4 " + p.name + "_ST;\n";
            out += "uniform vec4 " + p.name + "_TexelSize;\n";
            break;
        }
    }
    // Restarts the line count after the prelude, so compile errors give line numbers within the
    // shader's own source, however many properties were declared above.
    out += "#line 1\n";
    out += stage == Stage::Vertex ? vertexSource : fragmentSource;
    return out;
}
} // namespace Engine
