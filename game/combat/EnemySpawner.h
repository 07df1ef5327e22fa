// EnemySpawner: the level's fixed script of enemy waves. After a first delay it creates the enemies
// of each wave one by one at their spawn points (with the entry's stats added), pauses, and goes on
// with the next wave; after the last wave and a final pause it has ended. The level manager reads
// HasEnded for the win, the HUD the wave index and the pause countdown.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Signal.h"
#include "engine/core/Template.h"
#include "game/core/GameTypes.h"

#include <vector>

namespace Game
{

class CharacterStatus;

// One kind of enemy in a wave: created once at each spawn point.
struct EnemySpawnData
{
    Engine::AssetRef<Engine::Template> enemyTemplate; // root carries a CharacterStatus
    Stats stats;                                      // added to the template's base stats
    std::vector<Engine::Ref<Engine::Transform>> spawnPoints;

    void Fields(Engine::FieldVisitor& f)
    {
        f("enemyTemplate", enemyTemplate);
        f("stats", stats);
        f("spawnPoints", spawnPoints);
    }
};

struct EnemyWave
{
    std::vector<EnemySpawnData> enemySpawns;
    void Fields(Engine::FieldVisitor& f) { f("enemySpawns", enemySpawns); }
};

class EnemySpawner final : public Engine::Behaviour
{
public:
    static Engine::Signal<int> OnWaveStart; // (wave index)
    static Engine::Signal<int> OnWaveEnd;   // (wave index)

    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override;
    void OnUpdate() override;

    int WaveIndex() const { return m_waveIndex; }
    bool WaveCleared() const { return m_waveCleared; }
    bool HasEnded() const { return m_hasEnded; }
    float IntermissionTime() const { return m_intermissionTime; }
    bool IsIntermission() const { return m_isIntermission; }
    int WaveCount() const { return static_cast<int>(m_waves.size()); }
    // Enemies created so far by this spawner.
    int EnemiesCreated() const { return m_enemiesCreated; }

    // ---- editor-set ----
    float m_firstWaveDelay = 0.0f;    // [s]
    float m_timeBetweensWaves = 5.0f; // [s]
    float m_lastWaveEndTime = 2.5f;   // [s]
    float m_spawnDelay = 1.0f;        // [s] after each created enemy
    std::vector<EnemyWave> m_waves;
    bool m_skipAllEnemiesDeadCheck = true; // false: a wave waits until all its enemies are removed
    bool m_waitfor1stWave = true;

private:
    Engine::Routine WaveRoutine();
    // The enemy of one spawn point of an entry with a template, or nullptr (logged) when the entry or the
    // point is broken.
    CharacterStatus* CreateEnemy(const EnemySpawnData& entry, std::size_t wave, std::size_t entryIndex,
                                 std::size_t pointIndex, Engine::Transform* parent);

    int m_waveIndex = 0;
    bool m_waveCleared = false;
    bool m_hasEnded = false;
    float m_intermissionTime = 0.0f;
    bool m_isIntermission = false;
    int m_enemiesCreated = 0;
    std::vector<Engine::Ref<Engine::GameObject>> m_waveEnemies;
};

} // namespace Game
