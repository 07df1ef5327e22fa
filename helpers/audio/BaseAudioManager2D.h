// BaseAudioManager2D: two-dimensional sound by id. One-shots play on fresh temporary sources
// that are removed the frame after they stop; looping sounds keep one source per id; one music
// track plays on the source of the manager's own object. Reacts to the UI, skin and ad events
// of the bus with standard sounds and by pausing the music while a rewarded ad plays.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Services.h"
#include "helpers/audio/SoundTable.h"
#include "helpers/events/IEventListener.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Helpers
{

class BaseAudioManager2D : public Engine::Behaviour, public IEventListener
{
public:
    static constexpr std::size_t AUDIO_SOURCE_LIST_CAPACITY = 100;

    // When a sound id last played [s, unscaled] and the cooldown it asked for [s].
    struct SoundMeta
    {
        double lastTimePlayed = 0.0;
        float cooldown = 0.0f;
    };

    // The one current manager; nullptr when there is none.
    static BaseAudioManager2D* InstanceBase() { return Engine::Services::Get<BaseAudioManager2D>(); }

    // A one-shot; nothing when sounds are not allowed or the id is empty or unknown.
    virtual void PlaySound(std::string_view soundId);
    // Plays unless the same id played less than `cooldown` [s, unscaled] ago.
    void PlaySoundWithCooldown(std::string_view soundId, float cooldown);
    void StartLoopSound(std::string_view soundId);
    void StopLoopSound(std::string_view soundId);
    // Keeps the music going when it already plays that clip; an empty or unknown id stops it.
    void PlayMusic(std::string_view soundId);
    void StopMusic();
    // The music source is on exactly while music is enabled; turning it on resumes the track.
    virtual void SetMusicEnabled(bool musicEnabled);
    // The row of that id, or nullptr.
    const SoundData* GetSoundData(std::string_view soundId) const;
    // The base allows sounds while the application has the input focus.
    virtual bool IsAllowedToPlaySounds() const;

    // ---- state, for the HUD, debugging and tests ----
    bool IsDuplicate() const { return m_isDuplicate; }
    std::size_t PlayingOneShotCount() const { return m_audioSourceList.size(); }
    Engine::AudioSource* MusicSource() const { return m_musicAudioSource.Get(); }
    Engine::AudioSource* LoopSource(std::string_view soundId) const;
    bool IsMusicPausedForAd() const { return m_musicPausedForAd; }
    // The one-shot sources playing now, oldest first.
    std::vector<Engine::AudioSource*> OneShotSources() const;

    // Tests and tools: use this table instead of the editor-set one (before creation).
    void UseSoundTable(std::shared_ptr<SoundTable> table)
    {
        m_soundTable = Engine::AssetRef<SoundTable>(std::move(table));
    }

    void Fields(Engine::FieldVisitor& f) override { f("m_soundTable", m_soundTable); }
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnEvent(const BaseEvent& baseEvent) override;

protected:
    BaseAudioManager2D() = default;
    Engine::AudioSource* AddSource(const SoundData& data, bool loop);
    void ApplyMusicPause();

    Engine::AssetRef<SoundTable> m_soundTable;

private:
    std::vector<Engine::Ref<Engine::AudioSource>> m_audioSourceList; // playing one-shots
    std::map<std::string, Engine::Ref<Engine::AudioSource>, std::less<>> m_loopAudioSources;
    std::map<std::string, SoundData, std::less<>> m_soundDataCache;
    std::map<std::string, SoundMeta, std::less<>> m_soundMetas;
    Engine::Ref<Engine::AudioSource> m_musicAudioSource; // on this object, looping
    bool m_musicWanted = false;                          // PlayMusic ran and StopMusic did not since
    bool m_musicPausedForAd = false;                     // between RewardedAdShownEvent and AdClosedEvent
    bool m_musicPausedForFocus = false;                  // while the application lacks focus
    bool m_isDuplicate = false;
    bool m_subscribed = false;
};

} // namespace Helpers
