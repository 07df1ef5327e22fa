// No window: a virtual clock (each frame exactly the frame time), scripted input, a screen of
// the given size, and whatever video/audio devices are plugged in (off-screen GL for
// screenshots; the null audio device). A recorded script's frame times, clock readings and
// screen sizes replace the virtual ones on the frames that have them.
#pragma once

#include "engine/platform/InputScript.h"
#include "engine/platform/Platform.h"

#include <memory>

namespace Engine
{
class HeadlessPlatform final : public Platform
{
public:
    static constexpr double FRAME_TIME = 1.0 / 60.0; // [s]

    explicit HeadlessPlatform(Vec2i screen = {540, 960});
    ~HeadlessPlatform() override;

    std::string Name() const override { return "headless"; }
    double Now() override { return m_now; }
    // Ends the frame; returns the next frame's time (the script's, else FRAME_TIME).
    double EndFrame(int targetFps) override;
    // The time of the frame about to run (the script's, else FRAME_TIME) [s].
    double FrameTime() const;
    void PollEvents(PlatformEvents& out) override;
    void OpenURL(const std::string& url) override;
    Vec2i ScreenSize() const override { return m_screen; }
    VideoDevice* Video() override { return m_video.get(); }

    void SetScript(InputScript script);
    // Events pushed by code (tests) arrive in the next PollEvents.
    void Push(const PlatformEvents& events) { m_pushed.push_back(events); }
    void SetVideo(std::unique_ptr<VideoDevice> video);
    int64_t Frame() const { return m_frame; }

private:
    Vec2i m_screen;
    double m_now = 0.0;
    int64_t m_frame = 0;
    InputScript m_script;
    std::vector<PlatformEvents> m_pushed;
    std::unique_ptr<VideoDevice> m_video;
};
} // namespace Engine
