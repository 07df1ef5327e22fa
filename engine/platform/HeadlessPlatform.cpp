/*
 * Runs frames without a window. A frame counter picks the script's events, clock reading and
 * screen size for that frame, and EndFrame moves the counter, the clock and the audio device on
 * together. PollEvents hands out the script's events first, then the pushed ones.
 */
#include "engine/platform/HeadlessPlatform.h"

#include "engine/core/Log.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/VideoDevice.h"

namespace Engine
{
HeadlessPlatform::HeadlessPlatform(Vec2i screen) : m_screen(screen) {}
HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::SetVideo(std::unique_ptr<VideoDevice> video)
{
    m_video = std::move(video);
}

void HeadlessPlatform::SetScript(InputScript script)
{
    m_script = std::move(script);
    // The frame about to run may already have a reading; EndFrame looks up the frame after it and
    // would pass this one by.
    if (const auto clock = m_script.ClockFor(m_frame)) m_now = *clock;
    if (const auto screen = m_script.ScreenAt(m_frame)) m_screen = *screen;
}

double HeadlessPlatform::FrameTime() const
{
    return m_script.FrameTimeFor(m_frame).value_or(FRAME_TIME);
}

// The clock moves on by the next frame's time, as a window's does between two frame starts.
double HeadlessPlatform::EndFrame(int)
{
    ++m_frame;
    const double dt = FrameTime();
    const std::optional<double> clock = m_script.ClockFor(m_frame);
    // With a reading of 1.25 at frame 7 and nothing for frame 8, frame 8 starts at 1.25 + 1/60.
    m_now = clock ? *clock : m_now + dt;
    if (const auto screen = m_script.ScreenAt(m_frame)) m_screen = *screen;
    if (Audio()) Audio()->Advance(dt);
    return dt;
}

void HeadlessPlatform::PollEvents(PlatformEvents& out)
{
    out = m_script.EventsFor(m_frame);
    for (const PlatformEvents& p : m_pushed)
    {
        out.pointers.insert(out.pointers.end(), p.pointers.begin(), p.pointers.end());
        out.backKey |= p.backKey;
        out.quitRequested |= p.quitRequested;
        // The last push wins for focus, pause and online; back and quit add up.
        if (p.focusChanged)
        {
            out.focusChanged = true;
            out.hasFocus = p.hasFocus;
        }
        if (p.pauseChanged)
        {
            out.pauseChanged = true;
            out.paused = p.paused;
        }
        if (p.reachabilityChanged)
        {
            out.reachabilityChanged = true;
            out.online = p.online;
        }
    }
    m_pushed.clear();
}

void HeadlessPlatform::OpenURL(const std::string& url)
{
    Log::Info("Open URL: {0}", url);
}
} // namespace Engine
