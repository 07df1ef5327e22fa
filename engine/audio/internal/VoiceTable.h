// The voice bookkeeping both devices share: which slot a new voice gets (a free one, else the
// oldest one-shot, else the oldest loop), and the id of the voice each slot holds now.
#pragma once

#include "engine/platform/AudioDevice.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class VoiceTable
{
public:
    struct Slot
    {
        VoiceId id = 0;         // the voice the slot holds; 0 when it held none yet
        uint64_t startedAt = 0; // start order, for stealing
        bool loop = false;
        float volume = 1.0f; // [0, 1] before the master volume
    };

    explicit VoiceTable(int slots) : m_slots(static_cast<size_t>(slots)) {}

    int Size() const { return static_cast<int>(m_slots.size()); }
    Slot& operator[](int i) { return m_slots[static_cast<size_t>(i)]; }
    const Slot& operator[](int i) const { return m_slots[static_cast<size_t>(i)]; }

    // A free slot (isBusy false), else the one to steal.
    template <class IsBusy> int Pick(IsBusy&& isBusy) const
    {
        int oldestShot = -1, oldest = -1;
        for (int i = 0; i < Size(); ++i)
        {
            if (!isBusy(i)) return i;
            const Slot& s = m_slots[static_cast<size_t>(i)];
            if (oldest < 0 || s.startedAt < m_slots[static_cast<size_t>(oldest)].startedAt) oldest = i;
            if (!s.loop &&
                (oldestShot < 0 || s.startedAt < m_slots[static_cast<size_t>(oldestShot)].startedAt))
                oldestShot = i;
        }
        return oldestShot >= 0 ? oldestShot : oldest;
    }

    VoiceId Assign(int slot, bool loop, float volume)
    {
        Slot& s = m_slots[static_cast<size_t>(slot)];
        s.id = s_nextId++;
        s.startedAt = m_nextOrder++;
        s.loop = loop;
        s.volume = volume;
        return s.id;
    }

    // The slot holding `voice` now, or -1.
    int Find(VoiceId voice) const
    {
        if (voice == 0) return -1;
        for (int i = 0; i < Size(); ++i)
            if (m_slots[static_cast<size_t>(i)].id == voice) return i;
        return -1;
    }

    void Release(int slot) { m_slots[static_cast<size_t>(slot)].id = 0; }

private:
    std::vector<Slot> m_slots;
    // Ids are shared by every table of the process, so that a music id never names an effect.
    static inline VoiceId s_nextId = 1;
    uint64_t m_nextOrder = 1;
};
} // namespace Engine
