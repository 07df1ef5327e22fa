/*
 * Plays voices through SDL_mixer channels while keeping a second account of them in the voice
 * tables and m_channels. Play converts the clip or finds its cached chunk, takes a slot and starts
 * the matching mixer channel. Later calls turn a voice id back into a channel with Locate and do
 * nothing when the voice is gone. Advance moves positions and ends voices by frame time, and state
 * queries read that account rather than ask the mixer. Devices are made by Open, and the
 * destructor undoes its steps so that another can be opened.
 */
#include "engine/audio/MixerAudioDevice.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <dlfcn.h>

namespace Engine
{
namespace
{
bool s_open = false; // SDL_mixer has one output per process

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

// While SDL probes for a sound card, ALSA prints each step that fails straight to stderr (eight
// lines on a machine without one). A failed open is reported in one line of the game's own, so
// the library's are switched off. ALSA is loaded the way SDL loads it, at run time, and stays
// loaded so SDL gets the same library with the quiet handler; without ALSA there is nothing to do.
void QuietAlsa()
{
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&SilentAlsaError);
}
} // namespace

std::unique_ptr<MixerAudioDevice> MixerAudioDevice::Open(std::string& error)
{
    if (s_open)
    {
        error = "an audio device is already open";
        return nullptr;
    }
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        error = SDL_GetError();
        return nullptr;
    }
    if (Mix_OpenAudio(OUTPUT_RATE, AUDIO_S16SYS, 2, BUFFER_FRAMES) != 0)
    {
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const int channels = EFFECT_VOICES + 1;
    if (Mix_AllocateChannels(channels) != channels)
    {
        error = "can't allocate " + std::to_string(channels) + " mixer channels";
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The music channel is never handed out by SDL_mixer's own channel picking either.
    Mix_ReserveChannels(1);
    // Set only once the steps that can fail are past; the failing paths above undo what they
    // opened, so a later Open can try again.
    s_open = true;
    std::unique_ptr<MixerAudioDevice> device(new MixerAudioDevice());
    const char* driver = SDL_GetCurrentAudioDriver();
    device->m_driver = driver ? driver : "?";
    Log::Info("Audio: SDL_mixer on \"{0}\", {1} effect channels and a music channel", device->m_driver,
              EFFECT_VOICES);
    return device;
}

MixerAudioDevice::~MixerAudioDevice()
{
    // Silence first, then free: a channel must not read a chunk that is gone. The mixer closes
    // after the chunks are freed.
    Mix_HaltChannel(-1);
    for (auto& [clip, cached] : m_chunks)
        Mix_FreeChunk(cached.chunk);
    m_chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s_open = false;
}

std::string MixerAudioDevice::Name() const
{
    return "SDL_mixer (" + m_driver + ")";
}

int MixerAudioDevice::AllocatedChannels() const
{
    return Mix_AllocateChannels(-1);
}

int MixerAudioDevice::Locate(VoiceId voice) const
{
    // Free slots hold id 0, so without this test voice 0 would match an idle music slot.
    if (voice == 0) return -1;
    if (m_music[0].id == voice) return MUSIC_CHANNEL;
    const int slot = m_effects.Find(voice);
    return slot >= 0 ? slot + 1 : -1;
}

// Clears the bookkeeping only; Stop and StopAll halt the mixer channel themselves, while Advance
// lets the mixer finish.
void MixerAudioDevice::Release(int channel)
{
    if (channel == MUSIC_CHANNEL)
        m_music.Release(0);
    else
        m_effects.Release(channel - 1);
    m_channels[channel] = {};
}

// The chunk returned stays owned by m_chunks, so callers must not free it. A miss also sweeps out
// expired entries; a hit returns before the sweep. Running voices hold their clip in m_channels,
// so their entries can't expire.
Mix_Chunk* MixerAudioDevice::ChunkFor(const std::shared_ptr<const AudioClip>& clip)
{
    if (auto it = m_chunks.find(clip.get()); it != m_chunks.end())
    {
        if (it->second.clip.lock() == clip) return it->second.chunk;
        Mix_FreeChunk(it->second.chunk); // a new clip at the address of a freed one
        m_chunks.erase(it);
    }
    // Chunks of clips that are gone and no longer play.
    for (auto it = m_chunks.begin(); it != m_chunks.end();)
        if (it->second.clip.expired())
        {
            Mix_FreeChunk(it->second.chunk);
            it = m_chunks.erase(it);
        }
        else
            ++it;
    const std::vector<unsigned char> wav = clip->EncodeWav();
    // The mixer makes its own converted copy, so wav may go out of scope afterwards; the 1 makes
    // it close the SDL_RWops.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!chunk)
    {
        Log::Error("Audio: can't convert clip '{0}': {1}", clip->Name(), Mix_GetError());
        return nullptr;
    }
    m_chunks[clip.get()] = {clip, chunk};
    return chunk;
}

void MixerAudioDevice::ApplyVolume(int channel)
{
    const float v = channel == MUSIC_CHANNEL ? m_music[0].volume : m_effects[channel - 1].volume;
    // A voice at 0.5 under a master of 0.5 gives 0.25, which is 32 of MIX_MAX_VOLUME's 128.
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(v * m_master, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

VoiceId MixerAudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop,
                               VoiceKind kind)
{
    // Refusing empty clips also keeps the length above 0, which the fmod in Advance divides by.
    if (!clip || clip->Frames() == 0) return 0;
    Mix_Chunk* chunk = ChunkFor(clip);
    if (!chunk) return 0;
    volume = std::clamp(volume, 0.0f, 1.0f);
    int channel;
    VoiceId id;
    if (kind == VoiceKind::Music)
    {
        channel = MUSIC_CHANNEL;
        id = m_music.Assign(0, loop, volume);
    }
    else
    {
        // A slot is busy while its table id is set, whether or not the mixer has finished the
        // sound, so the choice follows the frame clock.
        const int slot = m_effects.Pick([&](int i) { return m_effects[i].id != 0; });
        channel = slot + 1;
        id = m_effects.Assign(slot, loop, volume);
    }
    // The channel may still sound, from a stolen voice or from one that Advance ended before the
    // mixer did. The volume is set before the start so that the first samples come at the right
    // level.
    Mix_HaltChannel(channel);
    ApplyVolume(channel);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0)
    {
        Log::Error("Audio: can't play clip '{0}': {1}", clip->Name(), Mix_GetError());
        return 0;
    }
    m_channels[channel] = Channel{clip, clip->Length(), 0.0, false};
    return id;
}

void MixerAudioDevice::Stop(VoiceId voice)
{
    const int channel = Locate(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    Release(channel);
}

void MixerAudioDevice::SetPaused(VoiceId voice, bool paused)
{
    const int channel = Locate(voice);
    if (channel < 0) return;
    Channel& c = m_channels[channel];
    c.paused = paused;
    if (paused && !Mix_Paused(channel))
        Mix_Pause(channel);
    else if (!paused && Mix_Paused(channel))
        Mix_Resume(channel);
}

void MixerAudioDevice::SetVolume(VoiceId voice, float volume)
{
    const int channel = Locate(voice);
    if (channel < 0) return;
    (channel == MUSIC_CHANNEL ? m_music[0] : m_effects[channel - 1]).volume = std::clamp(volume, 0.0f, 1.0f);
    ApplyVolume(channel);
}

VoiceState MixerAudioDevice::State(VoiceId voice) const
{
    const int channel = Locate(voice);
    if (channel < 0) return VoiceState::Stopped;
    return m_channels[channel].paused ? VoiceState::Paused : VoiceState::Playing;
}

double MixerAudioDevice::Position(VoiceId voice) const
{
    const int channel = Locate(voice);
    return channel < 0 ? 0.0 : m_channels[channel].position;
}

int MixerAudioDevice::ActiveVoices() const
{
    int n = m_music[0].id != 0;
    for (int i = 0; i < m_effects.Size(); ++i)
        n += m_effects[i].id != 0;
    return n;
}

void MixerAudioDevice::Advance(double seconds)
{
    if (seconds <= 0.0) return;
    for (int channel = 0; channel <= EFFECT_VOICES; ++channel)
    {
        const VoiceTable::Slot& slot = channel == MUSIC_CHANNEL ? m_music[0] : m_effects[channel - 1];
        Channel& c = m_channels[channel];
        if (slot.id == 0 || c.paused) continue;
        c.position += seconds;
        // A 2 s clip at 1.9 s advanced by 0.25 s reaches 2.15: a loop goes on at 0.15, a one-shot
        // ends. Reaching the length exactly counts as the end.
        if (c.position < c.length) continue;
        if (slot.loop)
            c.position = std::fmod(c.position, c.length);
        else
            Release(channel);
    }
}

void MixerAudioDevice::SetMasterVolume(float volume)
{
    m_master = std::clamp(volume, 0.0f, 1.0f);
    for (int channel = 0; channel <= EFFECT_VOICES; ++channel)
        ApplyVolume(channel);
}

void MixerAudioDevice::StopAll()
{
    // Also cuts sounds still ringing out after their voice ended, which Stop can no longer reach.
    Mix_HaltChannel(-1);
    for (int channel = 0; channel <= EFFECT_VOICES; ++channel)
        Release(channel);
}
} // namespace Engine
