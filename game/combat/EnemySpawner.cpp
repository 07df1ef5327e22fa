// EnemySpawner: the wave routine in scaled game time and the pause countdown.
#include "game/combat/EnemySpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/characters/CharacterStatus.h"
#include "game/level/LevelManager.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::EnemySpawner, "EnemySpawner");

// Both signals are static and shared by all spawners; listeners receive the wave index but not
// which spawner sent it.
Engine::Signal<int> EnemySpawner::OnWaveStart;
Engine::Signal<int> EnemySpawner::OnWaveEnd;

void EnemySpawner::Fields(Engine::FieldVisitor& f)
{
    f("m_firstWaveDelay", m_firstWaveDelay, Engine::FieldRanges::Seconds);
    f("m_timeBetweensWaves", m_timeBetweensWaves, Engine::FieldRanges::Seconds);
    f("m_lastWaveEndTime", m_lastWaveEndTime, Engine::FieldRanges::Seconds);
    f("m_spawnDelay", m_spawnDelay, Engine::FieldRanges::Seconds);
    f("m_waves", m_waves);
    f("m_skipAllEnemiesDeadCheck", m_skipAllEnemiesDeadCheck);
    f("m_waitfor1stWave", m_waitfor1stWave);
}

void EnemySpawner::OnStart()
{
    m_waveIndex = 0;
    m_waveCleared = false;
    m_hasEnded = false;
    m_intermissionTime = m_firstWaveDelay;
    m_isIntermission = true;
    StartRoutine(WaveRoutine());
}

// This countdown is for readers of IntermissionTime. The routine does its own waiting, so changing
// the value here would not bring the next wave forward.
void EnemySpawner::OnUpdate()
{
    if (m_isIntermission)
    {
        // Clamped so that the last frame cannot go below zero: 0.01 s left minus a 0.016 s frame
        // gives 0.
        m_intermissionTime = std::max(0.0f, m_intermissionTime - Engine::Time::DeltaTime());
    }
}

// Dereferences the entry's template without a check, so the caller must have ruled out an unset
// one. The index arguments other than pointIndex serve the log messages.
CharacterStatus* EnemySpawner::CreateEnemy(const EnemySpawnData& entry, std::size_t wave,
                                           std::size_t entryIndex, std::size_t pointIndex,
                                           Engine::Transform* parent)
{
    Engine::Transform* point = entry.spawnPoints[pointIndex].Get();
    if (!point)
    {
        Engine::Log::Error(
            "EnemySpawner '{0}': wave {1} entry {2} spawn point {3} is gone; it makes no enemy", name(), wave,
            entryIndex, pointIndex);
        return nullptr;
    }
    Engine::GameObject* enemy =
        Engine::Instantiate(*entry.enemyTemplate.Get(), point->position(), point->rotation(), parent);
    CharacterStatus* status = enemy ? enemy->GetComponent<CharacterStatus>() : nullptr;
    if (!status)
    {
        Engine::Log::Error("EnemySpawner '{0}': template '{1}' has no CharacterStatus at its root", name(),
                           entry.enemyTemplate.Path());
        if (enemy)
        {
            // The instance already exists in the level at this point; without this it would stay
            // there untracked by the wave.
            Engine::Object::Destroy(enemy);
        }
        return nullptr;
    }
    status->AddStats(entry.stats);
    return status;
}

// Runs as a coroutine started by OnStart: first delay, then for each wave the spawning, the
// optional wait for removal and the pause. The references to waves and entries live across its
// waits, so m_waves must not be resized while it runs.
Engine::Routine EnemySpawner::WaveRoutine()
{
    m_waveEnemies.clear();
    LevelManager* level = LevelManager::Instance();
    Engine::Transform* parent = level ? level->transform() : transform()->parent();

    co_await Engine::WaitSeconds(m_firstWaveDelay);
    m_waitfor1stWave = false;

    for (std::size_t i = 0; i < m_waves.size(); ++i)
    {
        // Index and flags are set before the signal, so listeners that query the spawner see the
        // new wave.
        m_waveIndex = static_cast<int>(i);
        m_waveCleared = false;
        m_isIntermission = false;
        OnWaveStart.Invoke(m_waveIndex);

        const EnemyWave& wave = m_waves[i];
        for (std::size_t e = 0; e < wave.enemySpawns.size(); ++e)
        {
            const EnemySpawnData& entry = wave.enemySpawns[e];
            // An entry with neither template nor spawn points passes silently, since the loop
            // below has nothing to do for it.
            if (!entry.enemyTemplate && !entry.spawnPoints.empty())
            {
                Engine::Log::Error(
                    "EnemySpawner '{0}': wave {1} entry {2} has no enemy template; it makes no enemy", name(),
                    i, e);
                continue;
            }
            for (std::size_t p = 0; p < entry.spawnPoints.size(); ++p)
            {
                CharacterStatus* enemy = CreateEnemy(entry, i, e, p, parent);
                if (!enemy)
                {
                    // A failed point also skips the spawn delay, so the next point is tried at
                    // once.
                    continue;
                }
                ++m_enemiesCreated;
                m_waveEnemies.emplace_back(enemy->gameObject());
                // The delay follows the last enemy too: three enemies at 1 s each keep the wave in
                // its spawning phase for 3 s.
                co_await Engine::WaitSeconds(m_spawnDelay);
            }
        }

        if (!m_skipAllEnemiesDeadCheck)
        {
            // A reference turns false once its object is gone, so a dead enemy whose object still
            // exists holds the wave open. If the wave created nobody, none_of is true on the empty
            // list and the wait ends.
            co_await Engine::WaitUntil(
                [this]
                {
                    return std::none_of(m_waveEnemies.begin(), m_waveEnemies.end(),
                                        [](const Engine::Ref<Engine::GameObject>& e)
                                        { return static_cast<bool>(e); });
                });
        }

        m_waveEnemies.clear();
        // Listeners run before the flags below change, so during this signal WaveCleared and
        // IsIntermission still return false.
        OnWaveEnd.Invoke(m_waveIndex);
        m_waveCleared = true;
        m_isIntermission = true;
        // With three waves, i = 2 is the last and takes m_lastWaveEndTime; i = 0 and 1 take the
        // normal pause.
        m_intermissionTime = i + 1 == m_waves.size() ? m_lastWaveEndTime : m_timeBetweensWaves;
        co_await Engine::WaitSeconds(m_intermissionTime);
    }
    // With no waves configured, this is reached right after the first delay.
    m_hasEnded = true;
}

} // namespace Game
