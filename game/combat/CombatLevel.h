// What the fighting reads of the level around it: its state and the enemy kill count. The loaded
// level's manager answers unless a test put its own level in the world's services.
#pragma once

#include "engine/core/Services.h"
#include "game/level/LevelManager.h"

namespace Game
{

class ICombatLevel
{
public:
    virtual ~ICombatLevel() = default;
    virtual LevelState FightState() const = 0;
    virtual void AddEnemyKill() = 0;
};

struct CombatLevel
{
    // The level's state; Won (nobody fights) between levels.
    static LevelState State()
    {
        if (const ICombatLevel* level = Engine::Services::Get<ICombatLevel>())
        {
            return level->FightState();
        }
        const LevelManager* manager = LevelManager::Instance();
        return manager ? manager->State() : LevelState::Won;
    }
    static void AddEnemyKill()
    {
        if (ICombatLevel* level = Engine::Services::Get<ICombatLevel>())
        {
            level->AddEnemyKill();
        }
        else if (LevelManager* manager = LevelManager::Instance())
        {
            manager->AddEnemyKill();
        }
    }
    // Whether the level's unit list holds a living fighting unit of the player.
    static bool HasLivingPlayerUnit();
};

} // namespace Game
