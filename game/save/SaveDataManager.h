// Owns the one SaveData record of the run: loads and migrates it at start, writes it to
// Tollbrook.dat on Save, and answers the save queries of the rest of the game. Embedded in
// GameManager; reaches the game around it through ISaveDataHost (SaveDataHost.h).
#pragma once

#include "game/core/GameTypes.h"
#include "game/save/Reward.h"
#include "game/save/SaveData.h"
#include "game/save/SaveDataHost.h"
#include "helpers/save/SaveInterfaces.h"

#include <cstdint>
#include <string>

namespace Game
{
class SaveDataManager final : public Helpers::ISkinSaveData,
                              public Helpers::ISettings,
                              public Helpers::IPrivacyPolicySaveData
{
public:
    static constexpr const char* FILE_NAME = "Tollbrook";
    static constexpr const char* FILE_EXTENSION = ".dat";

    // Wiring (GameManager, or a test's stand-ins). Both may stay unset: then the game is not
    // initialised, nothing is saved and the skin table is empty.
    void SetHost(ISaveDataHost* host) { m_host = host; }
    void SetSkinTable(const ISaveSkinTable* skinTable) { m_skinTable = skinTable; }
    void SetStartGoldCount(int count) { m_startGoldCount = count; }

    // Builds the paths in the engine's persistent data folder (or `folderPath`) and a fresh record.
    void Create();
    void Create(const std::string& folderPath);
    // Reads the file, moving an unreadable one aside, then migrates and checks the record.
    void Load(bool& isNewInstall);
    // Updates the record from the level and writes the file; nothing happens before the game is
    // initialised or while the current level's player loot holder has not started.
    void Save() override;

    SaveData& Data() { return m_saveData; }
    const SaveData& Data() const { return m_saveData; }
    const std::string& FolderPath() const { return m_folderPath; }
    const std::string& FilePath() const { return m_filePath; }

    ConstructionSaveData* GetConstruction(const std::string& id);
    LootMinerSaveData* GetLootMiner(const std::string& id);
    BuildingSaveData* GetBuilding(const std::string& id);

    // IPrivacyPolicySaveData
    bool HasSeenPrivacyPolicy() override { return m_saveData.m_hasSeenPrivacyPolicy; }
    void SetHasSeenPrivacyPolicy(bool value) override { m_saveData.m_hasSeenPrivacyPolicy = value; }
    bool HasUserConsentAdvertising() override { return m_saveData.m_hasConsentAdvertising; }
    void SetHasUserConsentAdvertising(bool value) override { m_saveData.m_hasConsentAdvertising = value; }
    bool HasUserConsentAnalytics() override { return m_saveData.m_hasConsentAnalytics; }
    void SetHasUserConsentAnalytics(bool value) override { m_saveData.m_hasConsentAnalytics = value; }

    // ISettings
    bool IsSfxOn() override { return m_saveData.m_settings.sfxOn; }
    bool IsMusicOn() override { return m_saveData.m_settings.musicOn; }
    bool IsVibrationOn() override { return m_saveData.m_settings.vibration; }

    // [s] UTC now minus the last save; 0 when never saved, when the stored time is no valid
    // time, and when the clock went back.
    double GetTimeSinceLastSave() const;
    int64_t GetTimeSinceLastSaveTicks() const;

    // ISkinSaveData
    std::vector<int32_t>& GetUnlockSkinIndices() override { return m_saveData.m_unlockSkinIndices; }
    void AddUnlockedSkinIndex(int skinIndex) override;
    int GetEquippedSkin(int category) override;
    void SetEquippedSkin(int skinIndex) override;
    int64_t GetCoins() override;
    void AddCoins(int64_t value) override;
    int GetNumLevelsCompleted() override { return m_saveData.m_numCompletedLevels; }
    int GetRVWatchCount(int skinIndex) override;
    void SetRVWatchCount(int skinIndex, int count) override;

    // Loot goes to the player loot holder once it exists, else straight into the record.
    void AddLoot(LootType lootType, int value);
    bool IsPlayerLootHolderInitialized() const;

    int GetStatLevel(StatType statType) const;
    void SetPetSaveState(const std::string& id, PetSaveState state);
    PetSaveData* GetPetSaveData(const std::string& id);
    // Progress within the current player level, 0 to 1 (0 when the level has no table entry).
    float GetExpPercentage() const;
    void GiveReward(const Reward& reward, const std::string& unlockSource);
    bool HasRoyalSkinEquipped();
    bool IsLootTypeVisible(LootType lootType) const;
    void AddLootTypeVisible(LootType lootType);
    bool HasSeenSkinPopup(const std::string& skinName) const;
    void SetHasSeenSkinPopup(const std::string& skinName);

    // Index of the first skin of `category` in the skin table, or -1.
    int FirstSkinOfCategory(int category) const;
    int FindSkinByName(const std::string& name) const;

    static void ResetRoyalSkinIndex() { s_royalSkinIndex = -1; }

private:
    void Migrate();
    void CheckValues();
    void CollectLevelState();
    bool WriteFile();
    int SkinCount() const { return m_skinTable != nullptr ? m_skinTable->SkinCount() : 0; }

    const ISaveSkinTable* m_skinTable = nullptr; // editor-set skin table
    int m_startGoldCount = 10;                   // Gold of a new install
    SaveData m_saveData;                         // the live record
    std::string m_folderPath;
    std::string m_filePath;
    ISaveDataHost* m_host = nullptr;
    static int s_royalSkinIndex; // looked up by name on first use; -1 while not found
};
} // namespace Game
