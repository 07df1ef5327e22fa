// The OpenGL 3.3 core / GLES 3.0 backend of the render system (internal to engine/render):
// GPU copies of meshes, textures and shader programs, the off-screen frame, camera targets,
// post passes and the UI overlay. One instance per video device; its context must be current.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Engine
{
class Camera;
class Material;
class Mesh;
class RenderList;
class Shader;
class Texture;
class UiDrawList;
struct DrawBatch;

// Scene-wide uniforms for one camera.
struct FrameUniforms
{
    Mat4 viewProj{1.0f};
    Mat4 view{1.0f};
    Vec3 cameraPos{0};
    Vec3 lightDir{0, 1, 0};
    Vec3 lightColor{0};
    Vec3 ambientSky{0}, ambientEquator{0}, ambientGround{0};
    Vec4 fogColor{0};
    Vec4 fogParams{0};
    Vec2 targetSize{1, 1};
    float time = 0;
    Color clearColor{0, 0, 0, 1}; // sky or background colour
    // Skybox cameras with a horizon colour draw a gradient from it up to clearColor.
    bool skyGradient = false;
    Vec3 skyHorizon{0};
    Mat4 invViewProj{1.0f};
    // World to shadow-map texture space, and (strength (0: no shadows), one texel in uv,
    // filter (0 hard, 1 a 2 x 2 kernel, 2 a 3 x 3 one), normal offset [m]).
    Mat4 shadowMatrix{1.0f};
    Vec4 shadowParams{0};
};

class GlRenderer
{
public:
    explicit GlRenderer(bool gles);
    ~GlRenderer();
    bool Init(std::string& error);
    // Compiles and links the shader in the current context and throws the program away; false
    // with the driver's reason (`assets check`).
    static bool CheckShader(const Shader& shader, bool gles, std::string& error);

    // Sizes the off-screen frame [px] (multisampled when samples > 1) and frees GPU objects of
    // destroyed assets.
    void BeginFrame(Vec2i size, int samples);
    // Resolves the multisampled frame; call after the cameras, before the UI.
    void ResolveFrame();
    // Binds the frame or the camera's target (or a post-effect scratch target) and clears.
    // Returns the [px] viewport rect used.
    void RenderCamera(const Camera& camera, const RenderList& list, const FrameUniforms& uniforms,
                      const std::vector<const Material*>& postMaterials);
    void DrawUi(const UiDrawList& list, Vec2i size);
    // Draws the casters' depth into the shadow map (size x size texels; soft: filtered
    // comparisons). Before the cameras that sample it.
    void RenderShadowMap(const RenderList& casters, const Mat4& lightViewProj, int size, bool soft);
    // Copies the frame to the default framebuffer (the window).
    void PresentToDefault(Vec2i drawableSize);
    bool ReadFrame(std::vector<uint8_t>& rgba, Vec2i& size);

    int drawCalls = 0;
    int instancesDrawn = 0;

private:
    static uint32_t BuildProgram(const Shader& shader, bool gles, std::string& error);
    struct Target
    {
        uint32_t fbo = 0, color = 0, depth = 0;
        Vec2i size{0, 0};
        int samples = 0; // > 1: colour is a multisampled renderbuffer
    };
    // A linked shader with its uniform locations, looked up once at link time: draws set
    // uniforms by index, never by name.
    struct Program
    {
        uint32_t id = 0;
        uint64_t uniformSerial = 0; // camera serial its frame uniforms were set for
        struct Frame
        {
            int viewProj = -1, view = -1, cameraPos = -1, lightDir = -1, lightColor = -1, ambientSky = -1,
                ambientEquator = -1, ambientGround = -1, fogColor = -1, fogParams = -1, screenParams = -1,
                time = -1, invViewProj = -1, skyZenith = -1, skyHorizon = -1, shadowMatrix = -1,
                shadowParams = -1, shadowMap = -1;
        } frame;
        // Per property of the shader, in its order: the value, and for textures _ST and _TexelSize.
        struct Property
        {
            int value = -1, st = -1, texelSize = -1;
        };
        std::vector<Property> properties;
        int mainTex = -1, mainTexTexelSize = -1; // for the UI and post passes
    };

    bool EnsureTarget(Target& t, Vec2i size, uint32_t colorTexture = 0);
    bool EnsureMultisampleTarget(Target& t, Vec2i size, int samples);
    void DestroyTarget(Target& t);
    // `inWorld`: drawn in the world, where it may be scaled down: filtered textures get
    // mipmaps so that they do not shimmer (made once per upload).
    uint32_t TextureId(const Texture* texture, bool inWorld = false);
    Program* UseShader(const Shader* shader);
    void CacheLocations(Program& p, const Shader& shader);
    void DrawSky(const FrameUniforms& u);
    void SetFrameUniforms(Program& p, const FrameUniforms& u);
    void ApplyMaterial(Program& p, const Material& m, const Texture* mainOverride, uint32_t mainOverrideId,
                       bool inWorld);
    void ApplyState(const Material& m);
    void UploadMesh(const Mesh& mesh);
    void BindInstances(size_t firstInstance);
    // Uploads the batch's mesh if needed and draws its instances (the instance buffer is filled).
    void DrawInstances(const DrawBatch& b);
    void DrawBatches(const RenderList& list, const FrameUniforms& u);
    void ReleaseGarbage();

    bool m_gles;
    Target m_frame;
    Target m_frameMsaa;  // cameras draw here when multisampling, resolved into m_frame
    bool m_msaa = false; // this frame
    Target m_scratch[2];
    std::unordered_map<const Texture*, Target> m_cameraTargets;
    std::unordered_map<uint32_t, Program> m_programs;    // by GL program id
    std::unordered_map<uint32_t, int> m_meshIndexCounts; // by VAO: indices uploaded
    std::unordered_set<uint32_t> m_mipmapped;            // textures whose upload has mipmaps
    uint32_t m_white = 0;
    uint32_t m_instanceVbo = 0;
    uint32_t m_dynamicVao = 0, m_dynamicVbo = 0;
    uint32_t m_uiVao = 0, m_uiVbo = 0;
    uint32_t m_emptyVao = 0;
    uint64_t m_cameraSerial = 0;
    std::shared_ptr<Shader> m_uiShader;
    std::shared_ptr<Shader> m_skyShader;
    std::shared_ptr<Shader> m_fallbackShader; // for meshes whose own shader fails
    // The shadow map: a depth texture (1 x 1 until a light casts) and the depth-only program.
    uint32_t m_shadowFbo = 0, m_shadowTexture = 0;
    int m_shadowSize = 0;
    bool m_shadowSoft = false;
    uint32_t m_depthProgram = 0;
    int m_depthViewProj = -1;
    bool m_depthFailed = false;
    bool EnsureShadowMap(int size, bool soft);
    std::vector<Vec4> m_arrayScratch; // vector-array uniforms, reused between draws
};
} // namespace Engine
