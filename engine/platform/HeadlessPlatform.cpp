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

double HeadlessPlatform::EndFrame(int)
{
    m_now += FRAME_TIME;
    ++m_frame;
    if (Audio()) Audio()->Advance(FRAME_TIME);
    return FRAME_TIME;
}

void HeadlessPlatform::PollEvents(PlatformEvents& out)
{
    out = m_script.EventsFor(m_frame);
    for (const PlatformEvents& p : m_pushed)
    {
        out.pointers.insert(out.pointers.end(), p.pointers.begin(), p.pointers.end());
        out.backKey |= p.backKey;
        out.quitRequested |= p.quitRequested;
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
