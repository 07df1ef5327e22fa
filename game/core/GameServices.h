// Which class serves each of the game's roles, and how game code reaches them.
//
// Every long-lived service lives in the world's `Engine::Services` (engine/core/Services.h), one typed
// slot per role, set by the service at creation and cleared (only if still itself) at destruction:
//   GameManager, SaveDataManager, GameAdTimeManager   set by the game manager
//   Helpers::UIManager                                 set by the UI manager's Init
//   Helpers::BaseAudioManager2D                        set by the audio manager (Game::AudioManager)
//   Helpers::TimeScaleManager (and its pause count)    set by the time-scale manager
//   SceneTemplateManager, GameUIManager                set by themselves at creation
//   IUnitRegistry, LevelManager                        set by the level manager at creation
//   HUD                                                set by the HUD at creation
//   ISavePlayerLootHolder                              set by the player's loot holder
// The static accessors (`GameManager::Instance()`, `AudioManager::Instance()`, `IUnitRegistry::Current()`,
// `UIManager::InstanceBase()`, ...) are one-line forwards to those slots, and so are the ones of the
// managers still to come (`LevelManager::Instance()`, `HUD::Instance()`).
//
// A stand-in (StandIns.h) gives way to its real class by changing its line below: scenes name the role
// ("SceneTemplateManager", "GameUIManager"), which a stand-in answers to only until a real class
// registers that name (TOLLBROOK_REGISTER_STAND_IN), so no scene changes.
#pragma once

#include "engine/core/Services.h"
#include "game/core/StandIns.h"
#include "game/ui/GameUIManager.h"
#include "helpers/levels/SceneTemplateManager.h"

namespace Game
{

using SceneTemplateManager = Helpers::SceneTemplateManager;
using SkinSystem = StandIns::SkinSystem;
using GameAdTimeManager = StandIns::GameAdTimeManager;
using IdleGold = StandIns::IdleGold;

} // namespace Game
