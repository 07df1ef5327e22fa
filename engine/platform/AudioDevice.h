// Where sound goes: SDL_mixer in a window, a null device that only advances time headless.
#pragma once

namespace Engine
{
class AudioDevice
{
public:
    virtual ~AudioDevice() = default;
    virtual bool IsOpen() const = 0;
    // Advances playback by the frame time [s] (the null device's clock; SDL ignores it).
    virtual void Advance(double /*seconds*/) {}
};
} // namespace Engine
