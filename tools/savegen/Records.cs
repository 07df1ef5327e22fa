// The save record classes as the game's earlier releases declared them: names, member order and
// member types here are the file format that helpers/save and game/save read and write.
using System;
using System.Collections.Generic;
using System.Reflection;

[assembly: AssemblyVersion("1.0.0.0")]

namespace Assets.Scripts.Game
{
    [Serializable]
    public class Settings
    {
        public bool sfxOn = true;
        public bool musicOn = true;
        public bool vibration = true;
        public int graphicsQuality = 0;
    }

    [Serializable]
    public class ConstructionSaveData
    {
        public string id;
        public List<int> progressCounts;
        public int upgradeLevel;
    }

    [Serializable]
    public class LootMinerSaveData
    {
        public string id;
        public int upgradeLevel;
        public int farmCount;
    }

    [Serializable]
    public class BuildingSaveData
    {
        public string id;
        public int upgradeLevel;
    }

    [Serializable]
    public class BuffData
    {
        public float value;
        public float timeLeft;
    }

    [Serializable]
    public enum PetSaveState
    {
        Locked = 0,
        Unlocked = 1,
        Equipped = 2,
    }

    [Serializable]
    public class PetSaveData
    {
        public string id;
        public PetSaveState state;
    }

    [Serializable]
    public class SaveData
    {
        public int m_levelIndex;
        public int m_numCompletedLevels;
        public int m_levelCount;
        public int m_gameplayStartCount;
        public Settings m_settings = new Settings();
        public bool m_hasSeenPrivacyPolicy;
        public bool m_hasConsentAnalytics;
        public bool m_hasConsentAdvertising;
        public List<int> m_lootTypeCounts;
        public List<int> m_lootTypeStack;
        public List<ConstructionSaveData> m_constructions;
        public List<LootMinerSaveData> m_lootMiners;
        public List<BuildingSaveData> m_buildings;
        public long m_timeLastSave;
        public float m_totalPlayTime;
        public bool m_hasSeenReviewPrompt;
        public List<BuffData> m_buffs;
        public List<int> m_unlockSkinIndices;
        public List<int> m_equippedSkins;
        public List<int> m_rvWatchCounts;
        public int m_playerLevel;
        public List<int> m_statLevels;
        public List<PetSaveData> m_pets;
        public int m_playerExp;
        public List<int> m_lootTypesVisible;
        public List<string> m_skinPopupsSeen;
    }
}

// Earlier and later shapes of SaveData, written under the name Assets.Scripts.Game.SaveData by the
// generator's binder, so that the fixtures cover files from older and newer releases.
namespace Tollbrook.SaveGen.Shapes
{
    // A release before buffs, skins, stats, pets and the HUD lists existed.
    [Serializable]
    public class SaveDataV1
    {
        public int m_levelIndex;
        public int m_numCompletedLevels;
        public int m_levelCount;
        public int m_gameplayStartCount;
        public Assets.Scripts.Game.Settings m_settings = new Assets.Scripts.Game.Settings();
        public bool m_hasSeenPrivacyPolicy;
        public bool m_hasConsentAnalytics;
        public bool m_hasConsentAdvertising;
        public List<int> m_lootTypeCounts;
        public List<int> m_lootTypeStack;
        public List<Assets.Scripts.Game.ConstructionSaveData> m_constructions;
        public List<Assets.Scripts.Game.LootMinerSaveData> m_lootMiners;
        public List<Assets.Scripts.Game.BuildingSaveData> m_buildings;
        public long m_timeLastSave;
        public float m_totalPlayTime;
        public bool m_hasSeenReviewPrompt;
        public List<int> m_statLevels;
    }

    // A later release with members this game does not know, some of them in between known ones.
    [Serializable]
    public class SaveDataFuture
    {
        public int m_levelIndex;
        public string m_futureName;
        public int m_numCompletedLevels;
        public int m_levelCount;
        public int m_gameplayStartCount;
        public Assets.Scripts.Game.Settings m_settings = new Assets.Scripts.Game.Settings();
        public List<double> m_futureDoubles;
        public bool m_hasSeenPrivacyPolicy;
        public bool m_hasConsentAnalytics;
        public bool m_hasConsentAdvertising;
        public List<int> m_lootTypeCounts;
        public double m_futureDouble;
        public List<Assets.Scripts.Game.PetSaveData> m_futurePets;
        public long m_timeLastSave;
        public float m_totalPlayTime;
        public List<int> m_statLevels;
        public Assets.Scripts.Game.BuffData m_futureBuff;
        public byte m_futureByte;
        public short m_futureShort;
        public char m_futureChar;
        public DateTime m_futureDate;
        public decimal m_futureDecimal;
        public int[] m_futureArray;
        public string[] m_futureStrings;
    }
}
