/*
 * Keeps voices without output: a slot table for ids, loop flags and volumes, and beside it a
 * vector of the same size for clip, length, position and pause. Play fills both at one index, and
 * Stop, StopAll and Advance clear both, so the two must change together. Positions move only in
 * Advance, and the calls that take a voice id find it through Locate.
 */
#include "engine/audio/NullAudioDevice.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
NullAudioDevice::NullAudioDevice(std::string reason) : m_reason(std::move(reason)) {}

// Searches effects first, then music. The table and voices outputs are set only on success, so
// callers must test the result before using them; slot is written either way.
bool NullAudioDevice::Locate(VoiceId id, VoiceTable*& table, std::vector<Voice>*& voices, int& slot)
{
    if ((slot = m_effects.Find(id)) >= 0)
    {
        table = &m_effects;
        voices = &m_effectVoices;
        return true;
    }
    if ((slot = m_music.Find(id)) >= 0)
    {
        table = &m_music;
        voices = &m_musicVoice;
        return true;
    }
    return false;
}

bool NullAudioDevice::Locate(VoiceId id, const VoiceTable*& table, const std::vector<Voice>*& voices,
                             int& slot) const
{
    VoiceTable* t = nullptr;
    std::vector<Voice>* v = nullptr;
    // The cast lets both overloads share one search; the non-const one changes nothing in the
    // device, and the results go back out as pointers to const.
    const bool found = const_cast<NullAudioDevice*>(this)->Locate(id, t, v, slot);
    table = t;
    voices = v;
    return found;
}

VoiceId NullAudioDevice::Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop,
                              VoiceKind kind)
{
    // An empty clip would have length 0, and the fmod in Advance needs a length above 0.
    if (!clip || clip->Frames() == 0) return 0;
    VoiceTable& table = kind == VoiceKind::Music ? m_music : m_effects;
    std::vector<Voice>& voices = kind == VoiceKind::Music ? m_musicVoice : m_effectVoices;
    const int slot = table.Pick([&](int i) { return table[i].id != 0; });
    // Overwrites what the slot held, so a replaced voice's clip reference goes with it.
    voices[static_cast<size_t>(slot)] = Voice{clip, clip->Length(), 0.0, false};
    return table.Assign(slot, loop, std::clamp(volume, 0.0f, 1.0f));
}

void NullAudioDevice::Stop(VoiceId voice)
{
    VoiceTable* table;
    std::vector<Voice>* voices;
    int slot;
    if (!Locate(voice, table, voices, slot)) return;
    table->Release(slot);
    (*voices)[static_cast<size_t>(slot)] = {};
}

void NullAudioDevice::SetPaused(VoiceId voice, bool paused)
{
    VoiceTable* table;
    std::vector<Voice>* voices;
    int slot;
    if (Locate(voice, table, voices, slot)) (*voices)[static_cast<size_t>(slot)].paused = paused;
}

void NullAudioDevice::SetVolume(VoiceId voice, float volume)
{
    VoiceTable* table;
    std::vector<Voice>* voices;
    int slot;
    if (Locate(voice, table, voices, slot)) (*table)[slot].volume = std::clamp(volume, 0.0f, 1.0f);
}

VoiceState NullAudioDevice::State(VoiceId voice) const
{
    const VoiceTable* table;
    const std::vector<Voice>* voices;
    int slot;
    if (!Locate(voice, table, voices, slot)) return VoiceState::Stopped;
    return (*voices)[static_cast<size_t>(slot)].paused ? VoiceState::Paused : VoiceState::Playing;
}

double NullAudioDevice::Position(VoiceId voice) const
{
    const VoiceTable* table;
    const std::vector<Voice>* voices;
    int slot;
    return Locate(voice, table, voices, slot) ? (*voices)[static_cast<size_t>(slot)].position : 0.0;
}

float NullAudioDevice::EffectiveVolume(VoiceId voice) const
{
    const VoiceTable* table;
    const std::vector<Voice>* voices;
    int slot;
    return Locate(voice, table, voices, slot) ? (*table)[slot].volume * m_master : 0.0f;
}

int NullAudioDevice::ActiveVoices() const
{
    int n = 0;
    for (int i = 0; i < m_effects.Size(); ++i)
        n += m_effects[i].id != 0;
    return n + (m_music[0].id != 0);
}

void NullAudioDevice::StopAll()
{
    for (int i = 0; i < m_effects.Size(); ++i)
    {
        m_effects.Release(i);
        m_effectVoices[static_cast<size_t>(i)] = {};
    }
    m_music.Release(0);
    m_musicVoice[0] = {};
}

void NullAudioDevice::Advance(double seconds)
{
    if (seconds <= 0.0) return;
    // Counts time even when no voice runs or all are paused.
    m_clock += seconds;
    auto run = [&](VoiceTable& table, std::vector<Voice>& voices)
    {
        for (int i = 0; i < table.Size(); ++i)
        {
            Voice& v = voices[static_cast<size_t>(i)];
            // A paused voice keeps its position and also its slot, so it still counts in
            // ActiveVoices.
            if (table[i].id == 0 || v.paused) continue;
            v.position += seconds;
            // One step may span several rounds: a 2 s loop at 1.5 s advanced by 5 s reaches 6.5
            // and goes on at 0.5.
            if (v.position < v.length) continue;
            if (table[i].loop)
                v.position = std::fmod(v.position, v.length);
            else
            {
                table.Release(i);
                v = {};
            }
        }
    };
    run(m_effects, m_effectVoices);
    run(m_music, m_musicVoice);
}
} // namespace Engine
