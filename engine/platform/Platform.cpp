/*
 * Defines Platform's special members and SetAudio where AudioDevice is complete, as destroying its
 * unique_ptr requires.
 */
#include "engine/platform/Platform.h"

#include "engine/platform/AudioDevice.h"
#include "engine/platform/VideoDevice.h"

namespace Engine
{
Platform::Platform() = default;
Platform::~Platform() = default;
void Platform::SetAudio(std::unique_ptr<AudioDevice> audio)
{
    m_audio = std::move(audio);
}
} // namespace Engine
