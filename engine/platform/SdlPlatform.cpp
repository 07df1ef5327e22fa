// SDL2 window, GL context, events and clock.
#include "engine/platform/SdlPlatform.h"

#include "engine/core/Log.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/VideoDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace Engine
{
namespace
{
// Borrows both handles and frees neither; SdlPlatform owns them and drops this object first.
class SdlVideo final : public VideoDevice
{
public:
    SdlVideo(SDL_Window* window, SDL_GLContext context) : m_window(window), m_context(context) {}
    Vec2i DrawableSize() const override
    {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(m_window, &w, &h);
        // Never below 1 in either direction, so a size of 0x0 reaches callers as 1x1 and they can
        // divide by it.
        return {std::max(w, 1), std::max(h, 1)};
    }
    void MakeCurrent() override { SDL_GL_MakeCurrent(m_window, m_context); }
    void Present() override { SDL_GL_SwapWindow(m_window); }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
};

// Nothing exists until Open succeeds. The platform owns the window, the GL context and SDL's
// subsystems, and hands out the SdlVideo that draws through them.
class SdlPlatform final : public Platform
{
public:
    // Undoes Open in reverse: the context goes before its window, and the subsystems last. Each
    // step tests its own member because Open can fail partway and leave only some of them set.
    ~SdlPlatform() override
    {
        m_video.reset();
        if (m_context) SDL_GL_DeleteContext(m_context);
        if (m_window) SDL_DestroyWindow(m_window);
        if (m_inited) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }

    // On failure this returns false with a reason in `error` and frees nothing itself; the
    // destructor releases whatever was made so far.
    bool Open(Vec2i size, std::string& error)
    {
        // Mouse presses arrive as fingers, so there is one pointer path; touches must not
        // come back a second time as mouse events.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "1");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
#if defined(__linux__) && !defined(__ANDROID__)
        // Without either display SDL would probe (and print its own complaints) only to land
        // on the offscreen driver; say so in one line instead.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        {
            error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (use `tollbrook run` to play "
                    "headless)";
            return false;
        }
#endif
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
        {
            error = std::string("no display: SDL cannot start its video (") + SDL_GetError() + ")";
            return false;
        }
        // Set only after SDL has started, so the destructor's SDL_QuitSubSystem always pairs with
        // a successful init; SDL counts these calls.
        m_inited = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        // The driver is known only after the init above, which can succeed on a driver that shows
        // nothing.
        if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
        {
            error = std::string("no display: SDL picked the '") + (driver ? driver : "none") +
                    "' video driver, which shows no window (set DISPLAY, or use `tollbrook run` headless)";
            return false;
        }
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // the renderer draws into its own framebuffer
        m_window =
            SDL_CreateWindow("Tollbrook", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!m_window)
        {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context)
        {
            error = std::string("cannot create a GL 3.3 core context: ") + SDL_GetError();
            return false;
        }
        // The swap interval applies to the current context, so this comes first. Below, -1 asks
        // for adaptive vsync, and 1 is the plain kind used where that is refused.
        SDL_GL_MakeCurrent(m_window, m_context);
        // Vsync where the display has it; EndFrame paces to the target rate either way.
        if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        m_video = std::make_unique<SdlVideo>(m_window, m_context);
        m_drawable = m_video->DrawableSize();
        // The start count and the frequency must both be set before the first Now(), which uses
        // them two lines down.
        m_start = SDL_GetPerformanceCounter();
        m_frequency = double(SDL_GetPerformanceFrequency());
        m_lastFrameEnd = Now();
        // Asks what was really granted: a driver may give a newer core version than the 3.3
        // requested.
        int major = 0, minor = 0;
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
        SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
        Log::Info("Window: {0}x{1}, video driver {2}, GL {3}.{4} core", size.x, size.y, driver, major, minor);
        return true;
    }

    std::string Name() const override
    {
        return "sdl";
    }

    double Now() override
    {
        // Subtracts as integers before converting, so a large counter value costs no precision.
        return double(SDL_GetPerformanceCounter() - m_start) / m_frequency;
    }

    // Example at 60 fps: the last frame ended at 10.000 s, so this one is due at 10.0167. If Now()
    // is 10.005, 11.67 ms remain; it sleeps 10 ms (10.67 cut to a whole number) and spins for the
    // rest. A target of 0 or less skips the wait.
    double EndFrame(int targetFps) override
    {
        if (m_video) m_video->Present();
        if (targetFps > 0)
        {
            const double due = m_lastFrameEnd + 1.0 / double(targetFps);
            double now = Now();
            // Sleep most of the remaining time, then spin the last millisecond.
            if (due - now > 0.002) SDL_Delay(Uint32((due - now - 0.001) * 1000.0));
            while ((now = Now()) < due)
            {
            }
        }
        const double now = Now();
        // A stall of 3 s is reported as 0.25 s, so the game never gets one huge step. The next
        // frame is timed from the real end, not the due time, so a late frame isn't made up for by
        // shorter ones.
        const double dt = std::clamp(now - m_lastFrameEnd, 0.0, 0.25);
        m_lastFrameEnd = now;
        if (Audio()) Audio()->Advance(dt); // the silent fallback device keeps time like the real one
        return dt;
    }

    void PollEvents(PlatformEvents& out) override
    {
        SDL_Event e;
        // The drawable size holds from here to the next frame's events, so a whole frame (and
        // its recording) sees one size: the one after this frame's resizes.
        SDL_PumpEvents();
        m_drawable = m_video ? m_video->DrawableSize() : Vec2i(1);
        while (SDL_PollEvent(&e))
            m_events.Translate(e, m_drawable, out);
    }

    void OpenURL(const std::string& url) override
    {
        if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("Cannot open {0}: {1}", url, SDL_GetError());
    }

    // Returns the size stored by PollEvents instead of asking SDL, so a resize in the middle of a
    // frame doesn't show.
    Vec2i ScreenSize() const override
    {
        return m_drawable;
    }
    VideoDevice* Video() override
    {
        return m_video.get();
    }

private:
    bool m_inited = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    std::unique_ptr<SdlVideo> m_video;
    uint64_t m_start = 0;
    // Not zero, so Now() doesn't divide by zero before Open has set it.
    double m_frequency = 1.0;
    double m_lastFrameEnd = 0.0;
    Vec2i m_drawable{1};
    // Lives as long as the platform because a finger's id has to last from its press to its
    // release, often many frames.
    SdlEventTranslator m_events;
};
} // namespace

// Adds to `out` and touches only the fields an event concerns, so the caller passes in a fresh
// PlatformEvents. Within one poll the last event wins: focus lost and then regained leaves
// hasFocus true, and Runner::Frame, finding no difference, broadcasts nothing.
void SdlEventTranslator::Translate(const SDL_Event& e, Vec2i drawable, PlatformEvents& out)
{
    switch (e.type)
    {
    case SDL_QUIT:
        out.quitRequested = true;
        break;
    case SDL_KEYDOWN:
        // A flag, not a count: several presses in one frame, or key repeats, arrive as one.
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) out.backKey = true;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        // Example on a 540x960 drawable: a finger at (0.5, 0.25), a quarter of the way down,
        // becomes (270, 720).
        PointerEvent p;
        p.type = e.type == SDL_FINGERDOWN ? PointerEvent::Type::Down
                 : e.type == SDL_FINGERUP ? PointerEvent::Type::Up
                                          : PointerEvent::Type::Move;
        // Finger positions are 0-1 of the window, y down; ours are pixels, y up.
        p.position = {e.tfinger.x * float(drawable.x), (1.0f - e.tfinger.y) * float(drawable.y)};
        p.id = FingerId(int64_t(e.tfinger.touchId), int64_t(e.tfinger.fingerId), p.type);
        // An id of -1 marks a move or release whose press was never seen; it is dropped, so each
        // reported finger starts with a Down.
        if (p.id >= 0) out.pointers.push_back(p);
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.focusChanged = true;
            out.hasFocus = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.focusChanged = true;
            out.hasFocus = false;
            break;
        // Minimising a desktop window and going to the background on a phone end up as the same
        // pause.
        case SDL_WINDOWEVENT_MINIMIZED:
            out.pauseChanged = true;
            out.paused = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            out.pauseChanged = true;
            out.paused = false;
            break;
        default:
            break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        out.pauseChanged = true;
        out.paused = true;
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        out.pauseChanged = true;
        out.paused = false;
        break;
    default:
        break; // mouse events: the same presses come as fingers
    }
}

// Gives each pressed finger a small id that holds until its release. The key includes the touch
// device, since two devices may use the same finger number.
int SdlEventTranslator::FingerId(int64_t touch, int64_t finger, PointerEvent::Type type)
{
    const auto key = std::make_pair(touch, finger);
    auto it = m_fingers.find(key);
    if (it == m_fingers.end())
    {
        if (type != PointerEvent::Type::Down) return -1;
        int id = 0;
        // Takes the lowest free id: with 0 and 1 held, lifting 0 makes the next press 0 again, not
        // 2.
        while (
            std::any_of(m_fingers.begin(), m_fingers.end(), [&](const auto& kv) { return kv.second == id; }))
            ++id;
        it = m_fingers.emplace(key, id).first;
    }
    // Read before the erase, which invalidates the iterator. The release itself still carries the
    // id.
    const int id = it->second;
    if (type == PointerEvent::Type::Up) m_fingers.erase(it);
    return id;
}

// Returns nullptr with the reason in `error` when Open fails; destroying the half-opened platform
// cleans up. Sizes below 1 are raised to 1.
std::unique_ptr<Platform> CreateSdlPlatform(Vec2i size, std::string& error)
{
    auto p = std::make_unique<SdlPlatform>();
    if (!p->Open(glm::max(size, Vec2i(1)), error)) return nullptr;
    return p;
}
} // namespace Engine
