// The one platform interface: video, audio, clock, input and application events.
// SdlPlatform (a window) and HeadlessPlatform (virtual clock, scripted input) implement it;
// the renderer and the audio engine plug into the devices without knowing which platform runs.
#pragma once

#include "engine/core/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class VideoDevice;
class AudioDevice;

struct PointerEvent
{
    enum class Type
    {
        Down,
        Move,
        Up
    };
    Type type = Type::Down;
    int id = 0;       // finger id; the mouse is a finger too
    Vec2 position{0}; // [px] origin bottom-left, y up
};

// Everything a platform reports for one frame (phase 1).
struct PlatformEvents
{
    std::vector<PointerEvent> pointers;
    bool backKey = false;
    bool quitRequested = false;
    // Set only when the state changes this frame.
    bool focusChanged = false;
    bool hasFocus = true;
    bool pauseChanged = false;
    bool paused = false;
    bool reachabilityChanged = false;
    bool online = true;
};

class Platform
{
public:
    Platform();
    virtual ~Platform();
    // "headless", "sdl", ...
    virtual std::string Name() const = 0;

    // ---- clock ----
    // [s] real time since the platform started; virtual in headless runs.
    virtual double Now() = 0;
    // Ends a frame: present, and wait so the frame lasts 1/targetFps (real platforms).
    // Returns the frame time to feed the next frame [s].
    virtual double EndFrame(int targetFps) = 0;

    // ---- input and application ----
    virtual void PollEvents(PlatformEvents& out) = 0;
    virtual void OpenURL(const std::string& url) = 0;

    // ---- video ----
    virtual Vec2i ScreenSize() const = 0; // [px]
    // nullptr when this platform draws nothing (headless without a screenshot).
    virtual VideoDevice* Video() { return nullptr; }

    // ---- audio ----
    // The runner plugs the device in (SDL_mixer in a window, the null device headless).
    AudioDevice* Audio() const { return m_audio.get(); }
    void SetAudio(std::unique_ptr<AudioDevice> audio);

private:
    std::unique_ptr<AudioDevice> m_audio;
};
} // namespace Engine
