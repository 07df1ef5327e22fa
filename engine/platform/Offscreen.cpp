// Off-screen GL: EGL surfaceless first (no SDL state involved), SDL offscreen driver second.
#include "engine/platform/Offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cstring>

namespace Engine
{
namespace
{
// A GL context on EGL's surfaceless platform, desktop or ES by the constructor's flag. Open must
// succeed before the other methods are of use; when it fails partway, the destructor releases what
// was made up to then.
class EglVideo final : public VideoDevice
{
public:
    ~EglVideo() override
    {
        if (m_display == EGL_NO_DISPLAY) return;
        // Let go of the context first: EGL puts off destroying a context or surface that is still
        // current. The display goes last because the others belong to it.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_surface != EGL_NO_SURFACE) eglDestroySurface(m_display, m_surface);
        if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
        eglTerminate(m_display);
    }

    explicit EglVideo(bool gles) : m_gles(gles) {}

    bool Open(Vec2i size, std::string& error)
    {
        m_size = size;
        // Client extensions are asked for without a display, before one exists. An EGL that can't
        // answer this returns null, which counts as having no surfaceless platform.
        const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!clientExts || !std::strstr(clientExts, "EGL_MESA_platform_surfaceless"))
        {
            error = "EGL has no surfaceless platform";
            return false;
        }
        m_display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor))
        {
            // Back to the empty value, so the destructor doesn't terminate a display that was
            // never initialised.
            m_display = EGL_NO_DISPLAY;
            error = "eglInitialize failed on the surfaceless platform";
            return false;
        }
        // Sets which API eglCreateContext makes contexts for on this thread, so it has to come
        // before that call.
        if (!eglBindAPI(m_gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API))
        {
            error = m_gles ? "EGL cannot bind OpenGL ES" : "EGL cannot bind desktop OpenGL";
            return false;
        }
        const EGLint renderable = m_gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT;
        const EGLint configAttrs[] = {EGL_SURFACE_TYPE,
                                      EGL_PBUFFER_BIT,
                                      EGL_RENDERABLE_TYPE,
                                      renderable,
                                      EGL_RED_SIZE,
                                      8,
                                      EGL_GREEN_SIZE,
                                      8,
                                      EGL_BLUE_SIZE,
                                      8,
                                      EGL_ALPHA_SIZE,
                                      8,
                                      EGL_DEPTH_SIZE,
                                      24,
                                      EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when nothing matches, so the count has to be tested as
        // well.
        const bool havePbuffer = eglChooseConfig(m_display, configAttrs, &config, 1, &count) && count > 0;
        if (!havePbuffer)
        {
            // Second try with no buffer sizes and no pbuffer asked for. With such a config
            // m_surface stays EGL_NO_SURFACE, and making the context current then depends on the
            // driver supporting contexts without a surface.
            const EGLint anyAttrs[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
            if (!eglChooseConfig(m_display, anyAttrs, &config, 1, &count) || count == 0)
            {
                error = "EGL has no desktop GL configuration";
                return false;
            }
        }
        const EGLint glAttrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
        const EGLint esAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        // GL 3.3 core for desktop, 3.0 for ES; `config` was chosen for the same API through
        // `renderable`.
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, m_gles ? esAttrs : glAttrs);
        if (m_context == EGL_NO_CONTEXT)
        {
            error =
                m_gles ? "EGL cannot create a GLES 3.0 context" : "EGL cannot create a GL 3.3 core context";
            return false;
        }
        // The renderer draws into its own framebuffer; a 1 x 1 pbuffer only satisfies drivers
        // without surfaceless contexts.
        if (havePbuffer)
        {
            const EGLint pbAttrs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            // A failure here gives EGL_NO_SURFACE, which is the surfaceless case again; if the
            // driver can't do that either, eglMakeCurrent below reports it.
            m_surface = eglCreatePbufferSurface(m_display, config, pbAttrs);
        }
        if (!eglMakeCurrent(m_display, m_surface, m_surface, m_context))
        {
            error = "EGL cannot make the context current";
            return false;
        }
        return true;
    }

    // The size asked for in Open, not that of the 1 x 1 pbuffer.
    Vec2i DrawableSize() const override { return m_size; }
    void MakeCurrent() override { eglMakeCurrent(m_display, m_surface, m_surface, m_context); }
    // Nothing is on show, so there is nothing to swap.
    void Present() override {}
    bool IsGles() const override { return m_gles; }

private:
    bool m_gles;
    // These empty values are what the destructor tests, so they must stay the starting state until
    // Open fills them in.
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
    Vec2i m_size{1, 1};
};

// A hidden window on SDL's offscreen driver.
class SdlOffscreenVideo final : public VideoDevice
{
public:
    // Undoes Open in reverse order, context before window before subsystem, and skips the steps
    // Open didn't reach.
    ~SdlOffscreenVideo() override
    {
        if (m_context) SDL_GL_DeleteContext(m_context);
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_inited) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open(Vec2i size, std::string& error)
    {
        m_size = size;
        // Ask for the driver ourselves rather than trusting the environment.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        // SDL counts how often a subsystem is initialised. `m_inited` makes sure the destructor
        // gives back exactly the one count taken here and leaves alone those held elsewhere in the
        // program.
        m_inited = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!m_inited)
        {
            error = std::string("SDL offscreen driver: ") + SDL_GetError();
            return false;
        }
        // If SDL video was already running, the call above just raised the count and the hint
        // changed nothing. Without this test a real window system could end up as the off-screen
        // device.
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0)
        {
            error =
                std::string("SDL gave the video driver ") + SDL_GetCurrentVideoDriver() + ", not offscreen";
            return false;
        }
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both. They ask for the same GL 3.3 core as the desktop EGL path.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        m_window = SDL_CreateWindow("Tollbrook", 0, 0, size.x, size.y, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window)
        {
            error = std::string("SDL offscreen window: ") + SDL_GetError();
            return false;
        }
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context)
        {
            error = std::string("SDL offscreen GL context: ") + SDL_GetError();
            return false;
        }
        return true;
    }

    Vec2i DrawableSize() const override { return m_size; }
    void MakeCurrent() override { SDL_GL_MakeCurrent(m_window, m_context); }
    void Present() override {}

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    bool m_inited = false;
    Vec2i m_size{1, 1};
};
} // namespace

// Gives the first device whose Open succeeds, with its context current. `error` is written just
// when both fail, and then holds both reasons, joined by "; ".
std::unique_ptr<VideoDevice> CreateOffscreenVideo(Vec2i size, std::string& error)
{
    // A size of 0 x -5 becomes 1 x 1, so neither path is asked for an empty surface.
    size = glm::max(size, Vec2i(1));
    std::string eglError;
    auto egl = std::make_unique<EglVideo>(false);
    if (egl->Open(size, eglError)) return egl;
    // Releases the half-opened EGL display and context before SDL sets up its own GL.
    egl.reset();
    std::string sdlError;
    auto sdl = std::make_unique<SdlOffscreenVideo>();
    if (sdl->Open(size, sdlError)) return sdl;
    error = eglError + "; " + sdlError;
    return nullptr;
}

// No SDL fallback here, since SdlOffscreenVideo asks for a desktop core context. On failure the
// device is destroyed on return, `error` has EGL's reason and the result is null.
std::unique_ptr<VideoDevice> CreateOffscreenVideoGles(Vec2i size, std::string& error)
{
    auto egl = std::make_unique<EglVideo>(true);
    if (!egl->Open(glm::max(size, Vec2i(1)), error)) return nullptr;
    return egl;
}
} // namespace Engine
