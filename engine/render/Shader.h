// Shader assets: a vertex/fragment pair in the common subset of GLSL 330 and ESSL 300, the
// render state (blend, depth, culling, queue) and the named properties a material may set.
//     shaders/Lit.json: {"vertex": "shaders/Lit.vert", "fragment": "shaders/Lit.frag",
//                        "blend": "Opaque", "properties": [{"name": "_Color", "type": "Color"}]}
// The loader adds the #version and precision lines, the engine's uniforms (camera, light,
// ambient, fog) and, in the vertex stage, the vertex and per-instance attributes (see
// ComposeSource), so a shader file holds only its own code. What the prelude declares:
//   uniforms   u_ViewProj, u_View, u_CameraPos, u_LightDir (towards the light), u_LightColor,
//              u_AmbientSky / u_AmbientEquator / u_AmbientGround, u_FogColor, u_FogParams,
//              u_ScreenParams (target size [px] and its inverse), u_Time [s, game time],
//              and one uniform per declared property (textures: sampler plus NAME_ST and
//              NAME_TexelSize)
//   vertex     a_Position, a_Normal, a_UV, a_Color, and per instance a_Model, a_InstanceColor
//              (the material's _Color), a_InstanceST (_MainTex scale xy, offset zw)
//   fragment   out o_Color; tb_Ambient(normal), tb_ApplyFog(color, viewDistance)
// Post passes draw a full-screen triangle (3 vertices, no buffers; see PostCopy.vert) and read
// the camera's image as _MainTex.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
enum class BlendMode
{
    Opaque,
    Alpha,    // straight alpha: src * a + dst * (1 - a)
    Additive, // src * a + dst
    Multiply  // src * dst
};
TOLLBROOK_ENUM(BlendMode, {"Opaque", 0}, {"Alpha", 1}, {"Additive", 2}, {"Multiply", 3})

enum class CullMode
{
    Back,
    Front,
    Off
};
TOLLBROOK_ENUM(CullMode, {"Back", 0}, {"Front", 1}, {"Off", 2})

struct ShaderProperty
{
    enum class Type
    {
        Float,
        Color,
        Vector,
        VectorArray,
        Texture
    };
    std::string name;
    Type type = Type::Float;
    Vec4 defaultValue{0}; // Float: x; Color/Vector: all four
    int arraySize = 0;    // VectorArray: the uniform array length
};
TOLLBROOK_ENUM(ShaderProperty::Type, {"Float", 0}, {"Color", 1}, {"Vector", 2}, {"VectorArray", 3},
               {"Texture", 4})

class Shader
{
public:
    // Render queues: opaque draws first (front to back by batches), then transparent ones
    // back to front.
    static constexpr int QUEUE_OPAQUE = 2000;
    static constexpr int QUEUE_TRANSPARENT = 3000;

    std::string name;
    std::string vertexSource;   // without the prelude
    std::string fragmentSource; // without the prelude
    std::vector<ShaderProperty> properties;
    BlendMode blend = BlendMode::Opaque;
    bool zWrite = true;
    bool zTest = true;
    CullMode cull = CullMode::Back;
    int queue = QUEUE_OPAQUE;

    // Loads a shader JSON asset; errors name the file and the JSON path.
    static std::shared_ptr<Shader> LoadAsset(const std::string& assetPath, std::string& error);
    // "Lit" -> "shaders/Lit.json" through the asset cache; nullptr (logged once) when missing.
    static std::shared_ptr<Shader> Find(const std::string& name);
    static std::shared_ptr<Shader> FromSource(std::string name, std::string vertex, std::string fragment,
                                              std::vector<ShaderProperty> properties = {});

    const ShaderProperty* FindProperty(const std::string& propertyName) const;

    enum class Stage
    {
        Vertex,
        Fragment
    };
    // The full source the GL backend compiles.
    std::string ComposeSource(Stage stage, bool gles) const;

    // ---- GPU side: the renderer only ----
    struct Gpu
    {
        uint32_t program = 0;
        bool failed = false;  // compiled once with errors (logged); drawn with nothing
        uint32_t context = 0; // GpuContext the program belongs to
    };
    // A program from another context reads as not compiled.
    Gpu& GpuState() const;
    // Programs of destroyed shaders, deleted by the renderer while its context is current.
    static std::vector<uint32_t> TakeReleasedPrograms();
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

private:
    mutable Gpu m_gpu;
};
} // namespace Engine
