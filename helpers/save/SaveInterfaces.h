// The narrow views of the save data through which the Helpers library (skins, settings, privacy)
// reaches the game's save record without knowing it. Game::SaveDataManager implements all three.
#pragma once

#include <cstdint>
#include <vector>

namespace Helpers
{
// Skins, coins, level count and rewarded-video counts (slot order as the skin system uses it).
class ISkinSaveData
{
public:
    virtual ~ISkinSaveData() = default;
    virtual void Save() = 0;
    // The stored list itself (changes go straight into the record).
    virtual std::vector<int32_t>& GetUnlockSkinIndices() = 0;
    virtual void AddUnlockedSkinIndex(int skinIndex) = 0;
    virtual int GetEquippedSkin(int category) = 0;
    virtual void SetEquippedSkin(int skinIndex) = 0;
    virtual int64_t GetCoins() = 0;
    virtual void AddCoins(int64_t value) = 0;
    virtual int GetNumLevelsCompleted() = 0;
    virtual int GetRVWatchCount(int skinIndex) = 0;
    virtual void SetRVWatchCount(int skinIndex, int count) = 0;
};

// The sound, music and vibration switches.
class ISettings
{
public:
    virtual ~ISettings() = default;
    virtual bool IsSfxOn() = 0;
    virtual bool IsMusicOn() = 0;
    virtual bool IsVibrationOn() = 0;
};

// The privacy window's flags.
class IPrivacyPolicySaveData
{
public:
    virtual ~IPrivacyPolicySaveData() = default;
    virtual bool HasUserConsentAdvertising() = 0;
    virtual bool HasUserConsentAnalytics() = 0;
    virtual void SetHasUserConsentAdvertising(bool value) = 0;
    virtual void SetHasUserConsentAnalytics(bool value) = 0;
    virtual bool HasSeenPrivacyPolicy() = 0;
    virtual void SetHasSeenPrivacyPolicy(bool value) = 0;
    virtual void Save() = 0;
};
} // namespace Helpers
