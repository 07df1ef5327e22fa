// OpenGL backend: resources are created lazily when first drawn and refreshed when their
// CPU side changed; destroyed assets hand their GL names back through release lists.
//
// Sections:
//   set-up: Init, the GL debug hook, the constant instance attributes
//   targets: the frame target, multisampling and its resolve, releasing GL names (ReleaseGarbage)
//   textures and shaders: TextureId, UseShader, the per-shader uniform locations, frame uniforms
//   shadows: the shadow map and the caster pass
//   drawing: material state, mesh upload, instances, batches, the sky
//   UI and output: DrawUi, PresentToDefault, ReadFrame
#include "engine/render/GlRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuContext.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderList.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"

#if defined(TOLLBROOK_GLES)
#include <GLES3/gl3.h> // phones: GLES 3.0 headers and library
#else
// Makes glcorearb.h declare the GL functions themselves and not just their pointer types, so the
// calls here link straight to the GL library. It has to be defined before the include.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <set>

namespace Engine
{
namespace
{
// These numbers must match the layout locations in the shaders. A mat4 input takes four locations
// in a row, so the model matrix fills 4 to 7 and the instance colour starts at 8.
constexpr int ATTR_POSITION = 0, ATTR_NORMAL = 1, ATTR_UV = 2, ATTR_COLOR = 3, ATTR_MODEL = 4,
              ATTR_INSTANCE_COLOR = 8, ATTR_INSTANCE_ST = 9, ATTR_INSTANCE_PARAMS = 10;
// Instance attributes: the model matrix's four columns, colour, scale/offset and flags.
constexpr int INSTANCE_ATTRIBUTES = 7;
// The shadow map sits on the last unit a fragment shader has (GLES 3.0 guarantees 16), away
// from the material textures counted up from 0.
constexpr int SHADOW_UNIT = 15;

// The #version line is missing here because RenderShadowMap puts it in front. Locations 0 and 4
// are ATTR_POSITION and ATTR_MODEL, so the ordinary mesh arrays feed this shader unchanged.
const char* DEPTH_VERTEX = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 4) in mat4 a_Model;
uniform mat4 u_LightViewProj;
void main() { gl_Position = u_LightViewProj * (a_Model * vec4(a_Position, 1.0)); }
)";
// Nothing to output: the depth of each fragment is written without the shader's help.
const char* DEPTH_FRAGMENT = R"(
void main() {}
)";
// Meshes whose shader can't be had (missing, damaged, or its GLSL does not compile) draw flat in
// their vertex and material colours, so a broken shader never blanks the world.
const char* FALLBACK_VERTEX = R"(
out vec4 v_Color;
void main()
{
    v_Color = a_Color * a_InstanceColor;
    gl_Position = u_ViewProj * (a_Model * vec4(a_Position, 1.0));
}
)";
// Like the vertex part, this uses names it doesn't declare (o_Color here, a_Color and u_ViewProj
// there), so it only compiles with what Shader::ComposeSource adds.
const char* FALLBACK_FRAGMENT = R"(
in vec4 v_Color;
void main() { o_Color = v_Color; }
)";

// The interleaved layout of a mesh's vertex buffer, twelve floats per vertex. UploadMesh takes its
// attribute offsets from this struct, so fields can move, but a changed element count must be
// matched there.
struct MeshVertex
{
    float position[3];
    float normal[3];
    float uv[2];
    float color[4];
};

// On failure the driver's message goes to log, the shader object is deleted and 0 comes back,
// which is never a valid shader name. On success the caller owns the shader.
GLuint Compile(GLenum stage, const std::string& source, std::string& log)
{
    const GLuint s = glCreateShader(stage);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The length includes the terminating zero and is 0 when the driver has no message; at
        // least one character keeps the buffer valid.
        log.assign(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

#if !defined(TOLLBROOK_GLES)
// TOLLBROOK_GL_DEBUG=1 logs every GL error with the driver's message (desktop GL 4.3+ / KHR_debug).
void APIENTRY OnGlDebug(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    // Performance hints and other notices come through the same callback and are dropped here.
    if (type == GL_DEBUG_TYPE_ERROR) Log::Error("GL: {0}", message);
}
#endif

// Instance attributes read constants when a draw has no per-instance buffer.
void SetConstantInstance(const Vec4& color, const Vec4& st)
{
    // Writes the identity matrix, one column per location: column i has its 1 in component i.
    // Which arrays are enabled belongs to the bound VAO, so the caller must bind its own VAO
    // first.
    for (int i = 0; i < 4; ++i)
    {
        glDisableVertexAttribArray(GLuint(ATTR_MODEL + i));
        glVertexAttrib4f(GLuint(ATTR_MODEL + i), i == 0, i == 1, i == 2, i == 3);
    }
    glDisableVertexAttribArray(ATTR_INSTANCE_COLOR);
    glVertexAttrib4f(ATTR_INSTANCE_COLOR, color.x, color.y, color.z, color.w);
    glDisableVertexAttribArray(ATTR_INSTANCE_ST);
    glVertexAttrib4f(ATTR_INSTANCE_ST, st.x, st.y, st.z, st.w);
    glDisableVertexAttribArray(ATTR_INSTANCE_PARAMS);
    glVertexAttrib4f(ATTR_INSTANCE_PARAMS, 0, 0, 0, 0); // no shadows on dynamic triangles
}
} // namespace

GlRenderer::GlRenderer(bool gles) : m_gles(gles) {}

GlRenderer::~GlRenderer()
{
    // The context is current while the render system is torn down with its device alive.
    ReleaseGarbage();
    DestroyTarget(m_frame);
    DestroyTarget(m_frameMsaa);
    for (Target& t : m_scratch)
        DestroyTarget(t);
    for (auto& [tex, t] : m_cameraTargets)
    {
        t.color = 0; // owned by the texture (released through its list)
        DestroyTarget(t);
    }
    // The remaining programs go while the context still exists; those of already released shaders
    // left the map in ReleaseGarbage, so none is deleted twice.
    for (auto& [id, p] : m_programs)
        glDeleteProgram(id);
    const GLuint buffers[] = {m_instanceVbo, m_dynamicVbo, m_uiVbo};
    glDeleteBuffers(3, buffers);
    const GLuint vaos[] = {m_dynamicVao, m_uiVao, m_emptyVao};
    glDeleteVertexArrays(3, vaos);
    if (m_white) glDeleteTextures(1, &m_white);
    if (m_shadowFbo) glDeleteFramebuffers(1, &m_shadowFbo);
    if (m_shadowTexture) glDeleteTextures(1, &m_shadowTexture);
    if (m_depthProgram) glDeleteProgram(m_depthProgram);
    GpuContext::End();
}

// Needs a current context, and runs once before any other drawing method. It builds the two VAOs
// whose layout never changes (dynamic triangles and UI); mesh VAOs are made in UploadMesh.
bool GlRenderer::Init(std::string& error)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version)
    {
        error = "no current GL context";
        return false;
    }
    GpuContext::Begin();
#if !defined(TOLLBROOK_GLES)
    if (std::getenv("TOLLBROOK_GL_DEBUG") && !m_gles)
    {
        glEnable(GL_DEBUG_OUTPUT);
        // Synchronous output calls back inside the GL call that caused the message, so a
        // breakpoint in OnGlDebug shows the culprit on the stack.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(&OnGlDebug, nullptr);
    }
#endif
    glGenBuffers(1, &m_instanceVbo);
    glGenBuffers(1, &m_dynamicVbo);
    glGenBuffers(1, &m_uiVbo);
    glGenVertexArrays(1, &m_dynamicVao);
    glGenVertexArrays(1, &m_uiVao);
    glGenVertexArrays(1, &m_emptyVao);

    // glVertexAttribPointer stores the buffer bound at that moment in the VAO. DrawBatches can
    // therefore refill m_dynamicVbo each time without describing the layout again.
    glBindVertexArray(m_dynamicVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_dynamicVbo);
    glEnableVertexAttribArray(ATTR_POSITION);
    glVertexAttribPointer(ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, sizeof(DynamicVertex),
                          reinterpret_cast<void*>(offsetof(DynamicVertex, position)));
    glEnableVertexAttribArray(ATTR_UV);
    glVertexAttribPointer(ATTR_UV, 2, GL_FLOAT, GL_FALSE, sizeof(DynamicVertex),
                          reinterpret_cast<void*>(offsetof(DynamicVertex, uv)));
    glEnableVertexAttribArray(ATTR_COLOR);
    glVertexAttribPointer(ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(DynamicVertex),
                          reinterpret_cast<void*>(offsetof(DynamicVertex, color)));

    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    glEnableVertexAttribArray(ATTR_POSITION);
    // UI positions have two components; GL fills in z = 0 and w = 1 for a shader that reads more.
    glVertexAttribPointer(ATTR_POSITION, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(ATTR_UV);
    glVertexAttribPointer(ATTR_UV, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(ATTR_COLOR);
    glVertexAttribPointer(ATTR_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    // One white texel stands in wherever a texture is absent: multiplying by it leaves the colour
    // unchanged, so shaders need no case for "no texture".
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Looked up here so that a missing UI shader stops the start. It is compiled later, when
    // DrawUi first uses it.
    m_uiShader = Shader::Find("UI");
    if (!m_uiShader)
    {
        error = "the UI shader (shaders/UI.json) is missing from the assets folder";
        return false;
    }
    // Each glGetError call takes away one recorded error and there may be several, hence the loop.
    while (glGetError() != GL_NO_ERROR)
    {
    } // start clean; later errors are ours
    return true;
}

// The colour name is a renderbuffer when the target is multisampled and a texture otherwise. A
// caller whose colour texture belongs to someone else must set t.color to 0 first, or it is
// deleted here. The reset leaves a target that can be destroyed again or filled anew.
void GlRenderer::DestroyTarget(Target& t)
{
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color && t.samples > 1)
        glDeleteRenderbuffers(1, &t.color);
    else if (t.color)
        glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    t = Target{};
}

// Makes t a framebuffer of this size with colour and depth, and keeps it with its contents when it
// already fits. With colorTexture 0 the target makes and owns its colour texture; otherwise it
// draws into the given one, which stays the caller's. After a rebuild the framebuffer is left
// bound and its contents are undefined until cleared.
bool GlRenderer::EnsureTarget(Target& t, Vec2i size, uint32_t colorTexture)
{
    // A minimised window can have a size of zero, and a framebuffer with an empty attachment is
    // not complete.
    size = glm::max(size, Vec2i(1));
    if (t.fbo && t.size == size && (colorTexture == 0 || colorTexture == t.color)) return true;
    if (colorTexture) t.color = 0; // the texture's own; not ours to delete
    DestroyTarget(t);
    t.size = size;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (colorTexture)
        t.color = colorTexture;
    else
        glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps. This texture has none and would count as
    // incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) Log::Error("Renderer: off-screen target {0}x{1} is incomplete", size.x, size.y);
    return ok;
}

// Colour and depth must have the same sample count for the framebuffer to be complete. On failure
// the target is destroyed, so t.fbo is 0 and BeginFrame goes on with m_frame alone.
bool GlRenderer::EnsureMultisampleTarget(Target& t, Vec2i size, int samples)
{
    size = glm::max(size, Vec2i(1));
    if (t.fbo && t.size == size && t.samples == samples) return true;
    DestroyTarget(t);
    t.size = size;
    t.samples = samples;
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok)
    {
        Log::Warning("Renderer: {0}x multisampling is not available; drawing without it", samples);
        DestroyTarget(t);
    }
    return ok;
}

// Averages the samples into m_frame. It has to run after the last camera that draws to the frame
// and before DrawUi, PresentToDefault and ReadFrame, which all work on m_frame: run later, it
// would overwrite the UI. Clearing m_msaa turns a second call in the same frame into a no-op.
void GlRenderer::ResolveFrame()
{
    if (!m_msaa) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameMsaa.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_frame.fbo);
    // Source and destination rectangles are equal because a multisampled blit can't scale;
    // BeginFrame gives both targets the same size.
    glBlitFramebuffer(0, 0, m_frame.size.x, m_frame.size.y, 0, 0, m_frame.size.x, m_frame.size.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_msaa = false;
}

// Deletes the GL objects of assets that are gone. GL hands deleted names out again, so each name
// must also leave the renderer's own tables here. A stale entry in m_mipmapped, for one, would
// make a new texture with the same name pass as having mipmaps.
void GlRenderer::ReleaseGarbage()
{
    std::vector<uint32_t> textures = Texture::TakeReleasedGlIds();
    if (!textures.empty())
    {
        const std::set<uint32_t> gone(textures.begin(), textures.end());
        for (auto it = m_cameraTargets.begin(); it != m_cameraTargets.end();)
        {
            // The map's key points to a texture that may no longer exist, so the entry is found by
            // its GL name and the key is never followed.
            if (gone.count(it->second.color))
            {
                // The name is in the list deleted below; zeroing it keeps DestroyTarget from
                // deleting it first.
                it->second.color = 0;
                DestroyTarget(it->second);
                it = m_cameraTargets.erase(it);
            }
            else
                ++it;
        }
        for (uint32_t id : textures)
            m_mipmapped.erase(id);
        glDeleteTextures(GLsizei(textures.size()), textures.data());
    }
    for (const Mesh::Gpu& g : Mesh::TakeReleasedGpu())
    {
        // The index count is stored under the VAO's name and would otherwise be taken over by the
        // next mesh that gets this name.
        m_meshIndexCounts.erase(g.vao);
        glDeleteVertexArrays(1, &g.vao);
        const GLuint b[2] = {g.vbo, g.ibo};
        glDeleteBuffers(2, b);
    }
    for (uint32_t p : Shader::TakeReleasedPrograms())
    {
        m_programs.erase(p);
        glDeleteProgram(p);
    }
}

// Comes before the frame's cameras. Clean-up runs first, so names freed since the last frame are
// out of the tables before anything new is made.
void GlRenderer::BeginFrame(Vec2i size, int samples)
{
    ReleaseGarbage();
    // A 1 x 1 map gives lit shaders a valid depth texture to sample even if no shadow pass ever
    // runs.
    if (!m_shadowTexture) EnsureShadowMap(1, false);
    // Needed with multisampling too, as the target that ResolveFrame writes to.
    EnsureTarget(m_frame, size);
    if (samples > 1)
    {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Asking for more than the driver offers is an error in GL: 8 samples on a device that has
        // 4 become 4.
        samples = std::min(samples, int(maxSamples));
    }
    m_msaa = samples > 1 && EnsureMultisampleTarget(m_frameMsaa, size, samples);
    // Frees the multisampled buffers once the setting is turned off or the driver has refused
    // them.
    if (!m_msaa && m_frameMsaa.fbo) DestroyTarget(m_frameMsaa);
    // Black where no camera draws.
    glDisable(GL_SCISSOR_TEST);
    // glClear obeys the depth mask and the scissor box, and DrawUi leaves depth writes off.
    // Without these resets the depth buffer would keep the last frame's values.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    for (Target* t : {&m_frame, &m_frameMsaa})
        if (t->fbo)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    drawCalls = 0;
    instancesDrawn = 0;
}

// Gives the GL name to bind and brings the texture's GPU copy up to date on the way. An upload
// binds the texture to the active unit, so callers select their unit first. inWorld asks for
// mipmaps, which UI and effect textures do without.
uint32_t GlRenderer::TextureId(const Texture* texture, bool inWorld)
{
    if (!texture) return m_white;
    if (texture->IsRenderTarget())
    {
        // A target no camera has drawn into yet shows transparent black.
        Target& t = m_cameraTargets[texture];
        // Rebuilt when there is no framebuffer yet or the texture has changed. The GL name is
        // kept, so whoever holds it still refers to the same texture.
        if (!t.fbo || texture->GpuStale())
        {
            uint32_t color = texture->GlId();
            if (!color) glGenTextures(1, &color);
            // The name is safe in the local variable; with t.color at 0, DestroyTarget removes
            // only the framebuffer and the depth buffer.
            t.color = 0;
            DestroyTarget(t);
            EnsureTarget(t, {texture->Width(), texture->Height()}, color);
            texture->SetGpu(color, texture->Version());
            glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        return texture->GlId();
    }
    // A texture without pixels can't be uploaded, so it draws as white.
    if (texture->Width() <= 0 || texture->Height() <= 0) return m_white;
    if (texture->GpuStale())
    {
        GLuint id = texture->GlId();
        if (!id) glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Rows of four-byte pixels are always a multiple of 4 long, so this alignment adds no
        // padding at any width.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture->Pixels());
        const GLint filter = texture->filter == Texture::Filter::Nearest ? GL_NEAREST : GL_LINEAR;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        const GLint wrap = texture->wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        texture->SetGpu(id, texture->Version());
        m_mipmapped.erase(id); // the new pixels have none yet
    }
    const uint32_t id = texture->GlId();
    // Made once per upload, on the first use in the world, where a texture can shrink to a few
    // pixels and would shimmer. Nearest-filtered textures keep their hard texels. The filter
    // belongs to the texture, so later UI draws of it use the mipmaps too.
    if (inWorld && texture->filter == Texture::Filter::Linear && !m_mipmapped.count(id))
    {
        glBindTexture(GL_TEXTURE_2D, id);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        m_mipmapped.insert(id);
    }
    return id;
}

// Compiles both stages and links them. 0 means failure, with the reason in error and every
// intermediate object deleted; otherwise the caller owns the program.
uint32_t GlRenderer::BuildProgram(const Shader& shader, bool gles, std::string& error)
{
    std::string log;
    const GLuint vs = Compile(GL_VERTEX_SHADER, shader.ComposeSource(Shader::Stage::Vertex, gles), log);
    if (!vs)
    {
        error = "vertex stage does not compile: " + log;
        return 0;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, shader.ComposeSource(Shader::Stage::Fragment, gles), log);
    if (!fs)
    {
        glDeleteShader(vs);
        error = "fragment stage does not compile: " + log;
        return 0;
    }
    const GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
    glLinkProgram(prog);
    // The linked program no longer needs the shader objects. GL only marks them while they are
    // attached and frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok)
    {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        log.assign(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(prog, len, nullptr, log.data());
        glDeleteProgram(prog);
        error = "does not link: " + log;
        return 0;
    }
    return prog;
}

// A dry run: the program is deleted at once and the shader's GPU state stays untouched, so a
// failure here doesn't mark the shader as failed.
bool GlRenderer::CheckShader(const Shader& shader, bool gles, std::string& error)
{
    const GLuint prog = BuildProgram(shader, gles, error);
    if (prog) glDeleteProgram(prog);
    return prog != 0;
}

// Makes the shader's program current, building it on first use. nullptr means there is nothing to
// draw with, and the previously used program stays current, so the caller must not set uniforms or
// draw with it.
GlRenderer::Program* GlRenderer::UseShader(const Shader* shader)
{
    if (!shader) return nullptr;
    Shader::Gpu& gpu = shader->GpuState();
    if (gpu.failed) return nullptr;
    if (!gpu.program)
    {
        std::string error;
        const GLuint prog = BuildProgram(*shader, m_gles, error);
        if (!prog)
        {
            Log::Error("Shader {0}: {1}", shader->name, error);
            // Remembered so that a broken shader is compiled and logged once and not in every
            // frame.
            gpu.failed = true;
            return nullptr;
        }
        gpu.program = prog;
        Program& p = m_programs[prog];
        p.id = prog;
        CacheLocations(p, *shader);
    }
    glUseProgram(gpu.program);
    return &m_programs[gpu.program];
}

// Asks for all uniform locations once, since a lookup by name for each draw would be slow. A
// uniform the shader lacks or never uses gives -1, which the setters test for.
void GlRenderer::CacheLocations(Program& p, const Shader& shader)
{
    const auto at = [&](const std::string& name) { return glGetUniformLocation(p.id, name.c_str()); };
    Program::Frame& f = p.frame;
    f.viewProj = at("u_ViewProj");
    f.view = at("u_View");
    f.cameraPos = at("u_CameraPos");
    f.lightDir = at("u_LightDir");
    f.lightColor = at("u_LightColor");
    f.ambientSky = at("u_AmbientSky");
    f.ambientEquator = at("u_AmbientEquator");
    f.ambientGround = at("u_AmbientGround");
    f.fogColor = at("u_FogColor");
    f.fogParams = at("u_FogParams");
    f.screenParams = at("u_ScreenParams");
    f.time = at("u_Time");
    f.invViewProj = at("u_InvViewProj");
    f.skyZenith = at("u_SkyZenith");
    f.skyHorizon = at("u_SkyHorizon");
    f.shadowMatrix = at("u_ShadowMatrix");
    f.shadowParams = at("u_ShadowParams");
    f.shadowMap = at("u_ShadowMap");
    // Filled in the order of shader.properties, without gaps; ApplyMaterial pairs the two lists by
    // index.
    p.properties.clear();
    for (const ShaderProperty& prop : shader.properties)
    {
        Program::Property l;
        l.value = at(prop.name);
        if (prop.type == ShaderProperty::Type::Texture)
        {
            l.st = at(prop.name + "_ST");
            l.texelSize = at(prop.name + "_TexelSize");
        }
        p.properties.push_back(l);
    }
    // Looked up by name as well, apart from the property list, because DrawUi and the effect
    // passes set these directly.
    p.mainTex = at("_MainTex");
    p.mainTexTexelSize = at("_MainTex_TexelSize");
}

// Uniform values stay with their program, so each program needs them only once per camera. A draw
// with the same m_cameraSerial returns at once; whoever changes the values must raise the serial
// first. The program must be current, as glUniform writes to the one in use.
void GlRenderer::SetFrameUniforms(Program& p, const FrameUniforms& u)
{
    if (p.uniformSerial == m_cameraSerial) return;
    p.uniformSerial = m_cameraSerial;
    const Program::Frame& f = p.frame;
    const auto v3 = [](int l, const Vec3& v)
    {
        if (l >= 0) glUniform3f(l, v.x, v.y, v.z);
    };
    const auto v4 = [](int l, const Vec4& v)
    {
        if (l >= 0) glUniform4f(l, v.x, v.y, v.z, v.w);
    };
    const auto m4 = [](int l, const Mat4& m)
    {
        if (l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m));
    };
    m4(f.viewProj, u.viewProj);
    m4(f.view, u.view);
    m4(f.invViewProj, u.invViewProj);
    v3(f.cameraPos, u.cameraPos);
    v3(f.lightDir, u.lightDir);
    v3(f.lightColor, u.lightColor);
    v3(f.ambientSky, u.ambientSky);
    v3(f.ambientEquator, u.ambientEquator);
    v3(f.ambientGround, u.ambientGround);
    v4(f.fogColor, u.fogColor);
    v4(f.fogParams, u.fogParams);
    // Size and its reciprocal in one vector: 800 x 600 gives (800, 600, 0.00125, 0.00167).
    v4(f.screenParams, Vec4(u.targetSize, 1.0f / u.targetSize.x, 1.0f / u.targetSize.y));
    // The gradient starts from the clear colour at its top, so there is no separate zenith value.
    v3(f.skyZenith, Vec3(u.clearColor.r, u.clearColor.g, u.clearColor.b));
    v3(f.skyHorizon, u.skyHorizon);
    m4(f.shadowMatrix, u.shadowMatrix);
    v4(f.shadowParams, u.shadowParams);
    if (f.shadowMap >= 0) glUniform1i(f.shadowMap, SHADOW_UNIT);
    if (f.time >= 0) glUniform1f(f.time, u.time);
}

// Makes or resizes the depth texture and its framebuffer. For unchanged settings it answers with
// the stored result: after a failure m_shadowFbo is 0, so the answer stays false, without another
// try or log line, until the size or softness changes.
bool GlRenderer::EnsureShadowMap(int size, bool soft)
{
    size = std::max(size, 1);
    if (m_shadowTexture && m_shadowSize == size && m_shadowSoft == soft) return m_shadowFbo != 0;
    if (!m_shadowTexture) glGenTextures(1, &m_shadowTexture);
    // Working on the shadow unit leaves the bindings of the material units alone. Unit 0 is made
    // active again below because the other code expects it.
    glActiveTexture(GL_TEXTURE0 + SHADOW_UNIT);
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    // Comparison sampling; linear filtering compares the four nearest texels (a 2 x 2 kernel
    // per tap), nearest gives hard edges.
    const GLint filter = soft ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling now returns the result of a comparison, not a depth: with GL_LEQUAL, 1 where the
    // reference depth is no farther from the light than the stored one, that is lit, and 0 in
    // shadow.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    m_shadowSize = size;
    m_shadowSoft = soft;
    if (!m_shadowFbo) glGenFramebuffers(1, &m_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    const GLenum none = GL_NONE;
    // There is no colour attachment, so drawing and reading colour must be switched off; desktop
    // GL 3.3 otherwise reports the framebuffer as incomplete.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok)
    {
        Log::Error("Renderer: the {0}x{0} shadow map is incomplete; drawing without shadows", size);
        // Only the framebuffer goes. The texture stays, since RenderCamera binds it for every
        // camera.
        glDeleteFramebuffers(1, &m_shadowFbo);
        m_shadowFbo = 0;
    }
    return ok;
}

// Draws the casters' depth as the light sees it. It fills the shared instance buffer with its own
// list, which DrawBatches later replaces, so this pass must be finished before the camera's
// batches upload theirs.
void GlRenderer::RenderShadowMap(const RenderList& casters, const Mat4& lightViewProj, int size, bool soft)
{
    if (m_depthFailed || !EnsureShadowMap(size, soft)) return;
    if (!m_depthProgram)
    {
        // The #version line must come first in the source, and GLES fragment shaders have no
        // default float precision, so it is stated here.
        const std::string header =
            m_gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
        std::string log;
        const GLuint vs = Compile(GL_VERTEX_SHADER, header + DEPTH_VERTEX, log);
        const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, header + DEPTH_FRAGMENT, log) : 0;
        GLint ok = 0;
        if (vs && fs)
        {
            m_depthProgram = glCreateProgram();
            glAttachShader(m_depthProgram, vs);
            glAttachShader(m_depthProgram, fs);
            glLinkProgram(m_depthProgram);
            glGetProgramiv(m_depthProgram, GL_LINK_STATUS, &ok);
        }
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!ok)
        {
            Log::Error("Renderer: the shadow depth program does not build: {0}", log);
            if (m_depthProgram) glDeleteProgram(m_depthProgram);
            m_depthProgram = 0;
            // Stops the build from being tried and logged again in every frame; shadows stay off
            // for this renderer's lifetime.
            m_depthFailed = true;
            return;
        }
        m_depthViewProj = glGetUniformLocation(m_depthProgram, "u_LightViewProj");
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // With the depth test off GL writes no depth either, and the map would stay empty.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Both sides: the ground and other open meshes cast as well as closed ones.
    glDisable(GL_CULL_FACE);
    // Slope-scaled offset: steep faces, seen edge-on by the light, need the most.
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Moves the stored depth away from the light by 1.5 times the triangle's depth slope plus 2 of
    // the smallest depth steps, so that a lit surface doesn't shadow itself. A slope of 0.01 per
    // texel adds 0.015 plus the two steps. Larger values detach shadows from their casters.
    glPolygonOffset(1.5f, 2.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(m_depthProgram);
    glUniformMatrix4fv(m_depthViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    // A new glBufferData call replaces the storage, so the driver needn't wait for draws that
    // still read the old contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(casters.instances.size() * sizeof(MeshInstance)),
                 casters.instances.empty() ? nullptr : casters.instances.data(), GL_STREAM_DRAW);
    for (const DrawBatch& b : casters.batches)
    {
        // Dynamic triangles have no mesh and cast no shadow.
        if (!b.mesh) continue;
        DrawInstances(b);
        ++drawCalls;
    }
    glBindVertexArray(0);
    // The offset is global state and would shift the depth of everything the cameras draw next.
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Sends the material's values to p, which must be current and built from this material's shader,
// as properties, locations and values are matched by index. mainOverride replaces the main texture
// for one batch; mainOverrideId is a bare GL name that wins over both, used for the image an
// effect reads.
void GlRenderer::ApplyMaterial(Program& p, const Material& m, const Texture* mainOverride,
                               uint32_t mainOverrideId, bool inWorld)
{
    const Shader* shader = m.shader().get();
    const std::vector<const Material::Value*>& byProperty = m.ValuesByProperty();
    int unit = 0;
    for (size_t i = 0; i < shader->properties.size() && i < p.properties.size(); ++i)
    {
        const ShaderProperty& prop = shader->properties[i];
        const Program::Property& l = p.properties[i];
        const int loc = l.value;
        // No value means the material never set this property, and the shader's default applies.
        const Material::Value* v = i < byProperty.size() ? byProperty[i] : nullptr;
        switch (prop.type)
        {
        case ShaderProperty::Type::Float:
            if (loc >= 0) glUniform1f(loc, v ? v->v.x : prop.defaultValue.x);
            break;
        case ShaderProperty::Type::Color:
        case ShaderProperty::Type::Vector:
        {
            const Vec4 x = v ? v->v : prop.defaultValue;
            if (loc >= 0) glUniform4f(loc, x.x, x.y, x.z, x.w);
            break;
        }
        case ShaderProperty::Type::VectorArray:
        {
            if (loc < 0) break;
            std::vector<Vec4>& a = m_arrayScratch;
            // The whole array is sent each time, zero-filled: 3 values for an array of 8 leave
            // five zero vectors, so nothing remains from the material drawn before. Values beyond
            // arraySize are cut off.
            a.assign(size_t(prop.arraySize), Vec4(0));
            if (v) std::copy_n(v->array.begin(), std::min(v->array.size(), a.size()), a.begin());
            glUniform4fv(loc, GLsizei(a.size()), glm::value_ptr(a[0]));
            break;
        }
        case ShaderProperty::Type::Texture:
        {
            const bool isMain = prop.name == "_MainTex";
            // The main texture comes from the batch if it has one, then from the material. A null
            // texture goes on to TextureId, which gives white.
            const Texture* tex = isMain ? (mainOverride ? mainOverride : m.mainTexture().get())
                                        : (v ? v->texture.get() : nullptr);
            // The unit first: uploading binds the texture, which must not replace the one
            // an earlier property put on the unit before.
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            const uint32_t id = isMain && mainOverrideId ? mainOverrideId : TextureId(tex, inWorld);
            glBindTexture(GL_TEXTURE_2D, id);
            if (loc >= 0) glUniform1i(loc, unit);
            const Vec4 st = isMain ? m.MainTextureST() : Vec4(1, 1, 0, 0);
            if (l.st >= 0) glUniform4f(l.st, st.x, st.y, st.z, st.w);
            const float w = tex ? float(std::max(1, tex->Width())) : 1.0f,
                        h = tex ? float(std::max(1, tex->Height())) : 1.0f;
            // One texel in 0-1 coordinates, then the size: 256 x 128 gives (0.0039, 0.0078, 256,
            // 128). With an override id these are not the size of the bound image, which is why
            // RenderCamera sets the value again.
            if (l.texelSize >= 0) glUniform4f(l.texelSize, 1.0f / w, 1.0f / h, w, h);
            // Units count up from 0 in property order, so a shader can have at most 15 textures
            // before it reaches SHADOW_UNIT.
            ++unit;
            break;
        }
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

// Sets blend, depth and cull state in full for each material, so no draw depends on the one before
// it. EffectiveBlend can differ from the shader's own blend mode, as for a faded opaque material.
void GlRenderer::ApplyState(const Material& m)
{
    const Shader& s = *m.shader();
    const BlendMode blend = m.EffectiveBlend();
    if (blend == BlendMode::Opaque)
        glDisable(GL_BLEND);
    else
    {
        glEnable(GL_BLEND);
        switch (blend)
        {
        case BlendMode::Alpha:
            // Alpha has its own factors so that coverage adds up properly: 0.25 drawn over an
            // opaque 1 gives 0.25 + 0.75 = 1. With the colour factors it would be 0.0625 + 0.75,
            // and a target texture would turn partly transparent.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            // Adds light scaled by the source's alpha and keeps the target's alpha as it is.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Multiply:
            // Source times destination: white leaves the picture alone, black darkens it fully,
            // and the target's alpha is kept.
            glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
            break;
        default:
            break;
        }
    }
    // A faded opaque material stops writing depth so that what is behind it shows.
    glDepthMask(s.zWrite && (s.blend != BlendMode::Opaque || blend == BlendMode::Opaque) ? GL_TRUE
                                                                                         : GL_FALSE);
    if (s.zTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    if (s.cull == CullMode::Off)
        glDisable(GL_CULL_FACE);
    else
    {
        glEnable(GL_CULL_FACE);
        // Which side is the front follows from glFrontFace in RenderCamera, where clockwise is
        // front.
        glCullFace(s.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
}

// Copies a mesh into its GL buffers, and does nothing while the uploaded version matches. It
// unbinds the VAO after an upload, so the caller has to bind it afterwards. A mesh changed without
// a new version keeps drawing its old shape.
void GlRenderer::UploadMesh(const Mesh& mesh)
{
    Mesh::Gpu& g = mesh.GpuState();
    if (g.vao && g.version == mesh.Version()) return;
    if (!g.vao)
    {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    std::vector<MeshVertex> verts(mesh.vertices.size());
    for (size_t i = 0; i < verts.size(); ++i)
    {
        MeshVertex& v = verts[i];
        const Vec3& p = mesh.vertices[i];
        // Attribute arrays may be shorter than the vertex array or empty; the rest get an upward
        // normal, zero texture coordinates and white.
        const Vec3 n = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
        const Vec2 uv = i < mesh.uv.size() ? mesh.uv[i] : Vec2(0);
        const Color c = i < mesh.colors.size() ? mesh.colors[i] : Color::White();
        v = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}};
    }
    // The VAO has to be bound before the index buffer, because that binding is stored in the VAO.
    // The array buffer binding is not; it is picked up by each glVertexAttribPointer call.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    // Indices past the vertex array would read out of bounds on the GPU: drop those triangles.
    std::vector<uint32_t> indices;
    indices.reserve(mesh.indices.size());
    // Works in whole triangles: of 7 indices the last is ignored, and with 4 vertices a triangle
    // (1, 2, 4) is left out, since 4 is past the end.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        if (mesh.indices[i] < verts.size() && mesh.indices[i + 1] < verts.size() &&
            mesh.indices[i + 2] < verts.size())
            indices.insert(indices.end(), {mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]});
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const auto attr = [](int loc, int n, size_t offset)
    {
        glEnableVertexAttribArray(GLuint(loc));
        glVertexAttribPointer(GLuint(loc), n, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offset));
    };
    attr(ATTR_POSITION, 3, offsetof(MeshVertex, position));
    attr(ATTR_NORMAL, 3, offsetof(MeshVertex, normal));
    attr(ATTR_UV, 2, offsetof(MeshVertex, uv));
    attr(ATTR_COLOR, 4, offsetof(MeshVertex, color));
    // The per-instance attributes point into the shared instance buffer (set per batch).
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    for (int i = 0; i < INSTANCE_ATTRIBUTES; ++i)
    {
        glEnableVertexAttribArray(GLuint(ATTR_MODEL + i));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex. The
        // seven locations from ATTR_MODEL on are 4 to 10, so the attributes must stay consecutive.
        glVertexAttribDivisor(GLuint(ATTR_MODEL + i), 1);
    }
    glBindVertexArray(0);
    g.version = mesh.Version();
    // The element count actually uploaded.
    m_meshIndexCounts[g.vao] = GLsizei(indices.size());
}

// Draws one batch with the program and state already set. The instances must be in m_instanceVbo
// beforehand; RenderShadowMap and DrawBatches upload the whole list before their loops.
void GlRenderer::DrawInstances(const DrawBatch& b)
{
    UploadMesh(*b.mesh);
    const Mesh::Gpu& g = b.mesh->GpuState();
    glBindVertexArray(g.vao);
    BindInstances(b.firstInstance);
    // The count comes from the upload and not from the mesh, because UploadMesh may have dropped
    // triangles. The null pointer is an offset of 0 into the VAO's index buffer.
    glDrawElementsInstanced(GL_TRIANGLES, m_meshIndexCounts[g.vao], GL_UNSIGNED_INT, nullptr,
                            GLsizei(b.instanceCount));
}

void GlRenderer::BindInstances(size_t firstInstance)
{
    // The instance attributes of the bound mesh's VAO read from the shared buffer at this batch.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    // GL 3.3 and GLES 3.0 have no draw call with a first instance, so the attribute pointers are
    // moved instead: a batch starting at instance 10 reads from 10 * sizeof(MeshInstance) bytes
    // on.
    const size_t base = firstInstance * sizeof(MeshInstance);
    const auto attr = [&](int loc, size_t offset)
    {
        glVertexAttribPointer(GLuint(loc), 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                              reinterpret_cast<void*>(base + offset));
    };
    // A matrix is passed as four vec4 columns, 16 bytes apart, at locations 4 to 7.
    for (int i = 0; i < 4; ++i)
        attr(ATTR_MODEL + i, offsetof(MeshInstance, model) + sizeof(Vec4) * size_t(i));
    attr(ATTR_INSTANCE_COLOR, offsetof(MeshInstance, color));
    attr(ATTR_INSTANCE_ST, offsetof(MeshInstance, st));
    attr(ATTR_INSTANCE_PARAMS, offsetof(MeshInstance, params));
}

// Uploads all instances and dynamic vertices once, then draws the batches in the list's order,
// which blended materials depend on. A batch either has a mesh, drawn instanced, or is a range of
// the dynamic vertices.
void GlRenderer::DrawBatches(const RenderList& list, const FrameUniforms& u)
{
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.instances.size() * sizeof(MeshInstance)),
                 list.instances.empty() ? nullptr : list.instances.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m_dynamicVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.vertices.size() * sizeof(DynamicVertex)),
                 list.vertices.empty() ? nullptr : list.vertices.data(), GL_STREAM_DRAW);

    for (const DrawBatch& b : list.batches)
    {
        const Material& m = *b.material;
        Program* p = UseShader(m.shader().get());
        if (!p)
        {
            if (!m_fallbackShader)
                m_fallbackShader = Shader::FromSource("Fallback", FALLBACK_VERTEX, FALLBACK_FRAGMENT);
            // Dynamic triangles with a broken shader are skipped. p is assigned inside the
            // condition, and should the fallback fail as well, the mesh is skipped too.
            if (!b.mesh || !(p = UseShader(m_fallbackShader.get()))) continue;
            SetFrameUniforms(*p, u);
            // The material's own state isn't applied here, so the fallback sets everything it
            // needs: opaque, depth-tested and culled.
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            glEnable(GL_DEPTH_TEST);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            DrawInstances(b);
            instancesDrawn += int(b.instanceCount);
            ++drawCalls;
            continue;
        }
        SetFrameUniforms(*p, u);
        ApplyState(m);
        ApplyMaterial(*p, m, b.texture, 0, true);
        if (b.mesh)
        {
            DrawInstances(b);
            instancesDrawn += int(b.instanceCount);
        }
        else
        {
            glBindVertexArray(m_dynamicVao);
            // DynamicVertex has no normal, so all its vertices share a constant one pointing up.
            glDisableVertexAttribArray(ATTR_NORMAL);
            glVertexAttrib3f(ATTR_NORMAL, 0, 1, 0);
            // The material's colour and texture scale / offset take the place of the per-instance
            // values that a mesh batch would read from the buffer.
            SetConstantInstance(m.color().ToVec4(), m.MainTextureST());
            glDrawArrays(GL_TRIANGLES, GLint(b.firstVertex), GLsizei(b.vertexCount));
        }
        ++drawCalls;
    }
    glBindVertexArray(0);
}

// Fills the view with one triangle, without vertex data: the shader can place the three corners
// only by vertex number. Depth is neither tested nor written, so everything drawn afterwards
// covers the sky. Without a usable Sky shader the cleared colour remains.
void GlRenderer::DrawSky(const FrameUniforms& u)
{
    if (!m_skyShader) m_skyShader = Shader::Find("Sky");
    Program* p = UseShader(m_skyShader.get());
    if (!p) return;
    SetFrameUniforms(*p, u);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // The core profile refuses to draw without a VAO, even when no attribute is read.
    glBindVertexArray(m_emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    ++drawCalls;
}

// Draws one camera: choose the destination, clear, sky, batches, then the effects. Without effects
// it draws straight into its rect of the destination. With effects the scene goes to a scratch
// target first and only the last effect writes into the rect.
void GlRenderer::RenderCamera(const Camera& camera, const RenderList& list, const FrameUniforms& u,
                              const std::vector<const Material*>& postMaterials)
{
    // A new serial marks the frame uniforms of every program as out of date; without it this
    // camera would draw with the matrices of the one before.
    ++m_cameraSerial;
    // Where the camera's image ends up.
    Target* dest = m_msaa ? &m_frameMsaa : &m_frame;
    if (camera.targetTexture)
    {
        const Texture* t = camera.targetTexture.get();
        // Making the target binds its framebuffer, so this has to happen before the destination is
        // bound below.
        TextureId(t); // makes the target
        dest = &m_cameraTargets[t];
    }
    const Vec4 rect = camera.PixelRect();
    const bool post = !postMaterials.empty();
    const Vec2i size(int(rect.z), int(rect.w));

    if (post)
    {
        // The scratch image is only as large as the camera's rect and starts at 0, 0; the rect's
        // offset is applied by the last effect.
        EnsureTarget(m_scratch[0], size);
        glBindFramebuffer(GL_FRAMEBUFFER, m_scratch[0].fbo);
        glViewport(0, 0, size.x, size.y);
        glDisable(GL_SCISSOR_TEST);
    }
    else
    {
        glBindFramebuffer(GL_FRAMEBUFFER, dest->fbo);
        glViewport(GLint(rect.x), GLint(rect.y), size.x, size.y);
        // The viewport doesn't limit glClear, only the scissor box does. Without it a camera
        // covering half the screen would wipe the other half.
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(rect.x), GLint(rect.y), size.x, size.y);
    }

    glFrontFace(GL_CW); // front faces are clockwise on screen in the left-handed convention
    glDepthMask(GL_TRUE);
    // Lit shaders sample the shadow map (the 1 x 1 one of BeginFrame when none was drawn; the
    // shadow strength is 0 then).
    glActiveTexture(GL_TEXTURE0 + SHADOW_UNIT);
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    glActiveTexture(GL_TEXTURE0);
    // Stays 0 for CameraClearFlags::Nothing, and the camera then draws over the picture and depth
    // already there.
    GLbitfield clear = 0;
    if (camera.m_clearFlags == CameraClearFlags::Skybox ||
        camera.m_clearFlags == CameraClearFlags::SolidColor)
        clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    else if (camera.m_clearFlags == CameraClearFlags::Depth)
        clear = GL_DEPTH_BUFFER_BIT;
    if (clear)
    {
        glClearColor(u.clearColor.r, u.clearColor.g, u.clearColor.b, u.clearColor.a);
        glClear(clear);
    }
    // The colour is already cleared at this point, so without a gradient the sky is that flat
    // colour.
    if (u.skyGradient && camera.m_clearFlags == CameraClearFlags::Skybox) DrawSky(u);
    DrawBatches(list, u);

    if (post)
    {
        // Ping-pong through the effects; the last one writes into the destination rect.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glBindVertexArray(m_emptyVao);
        // The index of the scratch target that holds the current image. With three effects: the
        // first reads 0 and writes 1, the second reads 1 and writes 0, the third reads 0 and
        // writes the destination. A single effect never needs scratch 1.
        int src = 0;
        for (size_t i = 0; i < postMaterials.size(); ++i)
        {
            const bool last = i + 1 == postMaterials.size();
            if (last)
            {
                glBindFramebuffer(GL_FRAMEBUFFER, dest->fbo);
                glViewport(GLint(rect.x), GLint(rect.y), size.x, size.y);
                glEnable(GL_SCISSOR_TEST);
                glScissor(GLint(rect.x), GLint(rect.y), size.x, size.y);
            }
            else
            {
                // The other target, because reading a texture while drawing into it gives
                // undefined results.
                EnsureTarget(m_scratch[1 - src], size);
                glBindFramebuffer(GL_FRAMEBUFFER, m_scratch[1 - src].fbo);
                glViewport(0, 0, size.x, size.y);
            }
            const Material& m = *postMaterials[i];
            Program* p = UseShader(m.shader().get());
            if (p)
            {
                SetFrameUniforms(*p, u);
                // The previous pass's image goes in as the main texture by its GL name, since no
                // Texture object stands for it. Without mipmaps, as it is drawn at its own size.
                ApplyMaterial(*p, m, nullptr, m_scratch[src].color, false);
                // Corrects the size that ApplyMaterial took from the material's own main texture
                // to that of the image actually read.
                if (p->mainTexTexelSize >= 0)
                    glUniform4f(p->mainTexTexelSize, 1.0f / float(size.x), 1.0f / float(size.y),
                                float(size.x), float(size.y));
                glDrawArrays(GL_TRIANGLES, 0, 3);
                ++drawCalls;
            }
            src = 1 - src;
        }
        glBindVertexArray(0);
    }
    // The box would otherwise also cut the clears and draws of whatever comes next.
    glDisable(GL_SCISSOR_TEST);
}

// Draws the UI over the finished frame, in pixels of size. It goes to m_frame and not to the
// multisampled target, so ResolveFrame must have run.
void GlRenderer::DrawUi(const UiDrawList& list, Vec2i size)
{
    if (list.Empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_frame.fbo);
    glViewport(0, 0, size.x, size.y);
    Program* p = UseShader(m_uiShader.get());
    if (!p) return;
    FrameUniforms u;
    u.targetSize = Vec2(size);
    // The UI has its own uniforms, of which only the target size is filled in; the new serial
    // makes sure they are sent and not taken for the last camera's.
    ++m_cameraSerial;
    SetFrameUniforms(*p, u);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(list.Vertices().size() * sizeof(UiVertex)),
                 list.Vertices().data(), GL_STREAM_DRAW);
    glDisableVertexAttribArray(ATTR_NORMAL);
    glVertexAttrib3f(ATTR_NORMAL, 0, 0, -1);
    // Neutral instance values: white, scale 1 and offset 0, so vertex colours and texture
    // coordinates arrive unchanged. The VAO is bound above because this switches arrays off in it.
    SetConstantInstance(Vec4(1), Vec4(1, 1, 0, 0));
    const int texLoc = p->mainTex;
    for (const UiDrawList::Batch& b : list.Batches())
    {
        if (b.clipped)
        {
            // The clip rectangle holds two corners, not a size. Rounding goes outwards so that
            // partly covered pixels stay: 10.4 to 20.2 becomes 10 to 21, a width of 11.
            const int x0 = int(std::floor(b.clipRect.x)), y0 = int(std::floor(b.clipRect.y));
            const int x1 = int(std::ceil(b.clipRect.z)), y1 = int(std::ceil(b.clipRect.w));
            // An empty rectangle shows nothing, and a negative width would be an error in
            // glScissor.
            if (x1 <= x0 || y1 <= y0) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, x1 - x0, y1 - y0);
        }
        else
            glDisable(GL_SCISSOR_TEST);
        // Selected before TextureId, which binds the texture to the active unit when it has to
        // upload it.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, TextureId(b.texture));
        if (texLoc >= 0) glUniform1i(texLoc, 0);
        glDrawArrays(GL_TRIANGLES, GLint(b.firstVertex), GLsizei(b.vertexCount));
        ++drawCalls;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Copies the frame to the window's framebuffer and scales it, smoothed, if the sizes differ. It
// reads m_frame, so multisampled drawing has to be resolved before.
void GlRenderer::PresentToDefault(Vec2i drawableSize)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frame.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, m_frame.size.x, m_frame.size.y, 0, 0, drawableSize.x, drawableSize.y,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Copies the frame back as RGBA bytes, bottom row first as GL stores it; a caller writing an image
// file has to flip it. It waits for the GPU to finish, so it is too slow for every frame. False
// without a frame target or when the read itself fails.
bool GlRenderer::ReadFrame(std::vector<uint8_t>& rgba, Vec2i& size)
{
    if (!m_frame.fbo) return false;
    // Errors left by the frame are a renderer bug, not a failed read: report them once.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    {
        // Static, so one message per run however many frames are read. The loop still empties the
        // error list, and the check at the end then speaks only of the read.
        static bool reported = false;
        if (!reported) Log::Error("Renderer: GL error 0x{0:x} while drawing the frame", unsigned(e));
        reported = true;
    }
    size = m_frame.size;
    // The factors are widened before multiplying, so a large frame can't overflow int.
    rgba.assign(size_t(size.x) * size_t(size.y) * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frame.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}
} // namespace Engine
