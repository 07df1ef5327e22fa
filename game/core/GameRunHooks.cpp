// Ties the game manager into the program shell: the `--ads` and `--level` start-up choices of a
// run and the "state", "level", "levelName", "levelState", "levelStarted", "fight", "fights",
// "player" and "spawn" fields of the headless run summary.
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/platform/Runner.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/LootHolder.h"
#include "game/save/SaveDataManager.h"

#include <charconv>
#include <vector>

namespace Game
{
namespace
{

// The level whose start was announced last; the summary compares it with the current one.
Engine::Ref<LevelManager> s_startedLevel;
// Kept at namespace scope so that the subscription outlives the setup callback that makes it.
Engine::Subscription s_levelStartSubscription;

// The fights of the run: begun, won, and lost (each death of the player in a fight and each fall
// back to Preparing counts once).
struct FightCounts
{
    int started = 0;
    int won = 0;
    int lost = 0;
};
// Raised by the event handlers below and read by the "fights" summary field.
FightCounts s_fights;
std::vector<Engine::Subscription> s_fightSubscriptions;

// Gives "player" and "spawn" the same shape, an object with the keys x, y and z.
nlohmann::json Point(const Engine::Vec3& p)
{
    return {{"x", p.x}, {"y", p.y}, {"z", p.z}};
}

// Null when there is no current level or the level has no player, so callers test the result
// before using it.
CharacterStatus* CurrentPlayer()
{
    LevelManager* level = GameManager::CurrentLevel();
    return level ? level->PlayerStatus() : nullptr;
}

// Only hands callbacks to the runner. It runs during static initialisation, so it must not touch
// the game itself; the lambdas do that once the runner calls them. The return value exists to
// initialise the constant at the end.
bool RegisterRunHooks()
{
    Engine::Runner::AddWorldSetup(
        [](Engine::World&, Engine::Platform&)
        {
            // Made here, not at static initialisation, where the level's list may not exist yet.
            s_levelStartSubscription =
                LevelManager::OnLevelStart.Subscribe([](int) { s_startedLevel = LevelManager::Instance(); });
            // Each world setup counts from zero, and the handles of an earlier setup are let go
            // before the four new ones are stored.
            s_fights = {};
            s_fightSubscriptions.clear();
            s_fightSubscriptions.push_back(
                LevelManager::OnFightStarted.Subscribe([](int) { ++s_fights.started; }));
            s_fightSubscriptions.push_back(LevelManager::OnFightWon.Subscribe([](int) { ++s_fights.won; }));
            s_fightSubscriptions.push_back(
                LevelManager::OnFightFellBack.Subscribe([](int) { ++s_fights.lost; }));
            s_fightSubscriptions.push_back(
                LevelManager::OnPlayerDeath.Subscribe([](int) { ++s_fights.lost; }));
            // Cleared first, so that a missing or rejected --level leaves no start level behind
            // from an earlier setup.
            GameManager::SetStartLevelForRun(std::nullopt);
            if (Engine::LaunchOptions::Has("level"))
            {
                const std::string text = Engine::LaunchOptions::Get("level");
                int level = -1;
                // Parsing succeeds only if it uses up the whole text. "3" gives 3; "3x" stops at
                // the x and is refused; an empty text or a number too large for int sets ec; "-1"
                // parses but fails the check for negatives. There is no upper limit here.
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
                if (ec != std::errc() || end != text.data() + text.size() || level < 0)
                {
                    // A bad value is only logged: setup carries on with no start level chosen, and
                    // --ads is still handled.
                    Engine::Log::Error("--level: '{0}' is not a level index (0 or more)", text);
                }
                else
                {
                    GameManager::SetStartLevelForRun(level);
                }
            }
            // This return leaves the whole setup callback, so a step added below it would be
            // skipped in runs without --ads.
            if (!Engine::LaunchOptions::Has("ads"))
            {
                return;
            }
            const std::string mode = Engine::LaunchOptions::Get("ads");
            // The mode is checked by the setter, which returns false for a word it does not know;
            // the message has to list the words it accepts.
            if (!GameManager::SetAdSdkInitModeForRun(mode))
            {
                Engine::Log::Error("--ads: unknown ad start-up '{0}' (instant, never or fail)", mode);
            }
        });
    // Summary fields are passed as functions, so the value is the one at the time the runner asks
    // for it and not the one at registration.
    Engine::Runner::AddSummaryField("state", [] { return nlohmann::json(GameManager::StateName()); });
    Engine::Runner::AddSummaryField("level", [] { return nlohmann::json(GameManager::CurrentLevelIndex()); });
    // The player's loot: from its holder once that has run its first frame, else the saved counts.
    Engine::Runner::AddSummaryField(
        "loot",
        []
        {
            nlohmann::json out = nlohmann::json::object();
            const LevelManager* level = GameManager::CurrentLevel();
            const LootHolder* holder = level ? level->PlayerLootHolder() : nullptr;
            const SaveDataManager* save = GameManager::GetSaveDataManager();
            // Runs over the values 0 to 3, Wood to GoldBar; Invalid and Count never become keys.
            for (int t = 0; t < static_cast<int>(LootType::Count); ++t)
            {
                const auto type = static_cast<LootType>(t);
                // Stays 0 when neither the holder nor the save can supply a count.
                int count = 0;
                if (holder && holder->IsInitialized())
                {
                    count = holder->GetLootCount(type);
                }
                else if (save && static_cast<std::size_t>(t) < save->Data().m_lootTypeCounts.size())
                {
                    // The size check above covers a saved list shorter than the enum: with 3 saved
                    // counts, GoldBar (3) fails 3 < 3 and is reported as 0.
                    count = save->Data().m_lootTypeCounts[static_cast<std::size_t>(t)];
                }
                out[Engine::EnumName(type)] = count;
            }
            return out;
        });
    // Reports how many entries the stack has, not which types they are; without a holder the list
    // stays empty and the result is 0.
    Engine::Runner::AddSummaryField("stack",
                                    []
                                    {
                                        const LevelManager* level = GameManager::CurrentLevel();
                                        const LootHolder* holder =
                                            level ? level->PlayerLootHolder() : nullptr;
                                        std::vector<int32_t> types;
                                        if (holder)
                                        {
                                            holder->GetStackLootTypes(types);
                                        }
                                        return nlohmann::json(types.size());
                                    });
    Engine::Runner::AddSummaryField("levelName",
                                    []
                                    {
                                        SceneTemplateManager* templates =
                                            GameManager::GetSceneTemplateManager();
                                        Engine::GameObject* level =
                                            templates ? templates->CurrentScene() : nullptr;
                                        // A default-made json is null, so a reader of the summary
                                        // can tell "no level" from a level with an empty name.
                                        // Both branches are json because the conditional needs a
                                        // common type.
                                        return level ? nlohmann::json(level->name()) : nlohmann::json();
                                    });
    Engine::Runner::AddSummaryField("levelState",
                                    []
                                    {
                                        LevelManager* level = GameManager::CurrentLevel();
                                        return level ? nlohmann::json(Engine::EnumName(level->State()))
                                                     : nlohmann::json();
                                    });
    // The fight of the current level: the spawner's wave (0 of 0 and ended without one), the
    // enemies and units standing, enemies killed and whether it is won.
    Engine::Runner::AddSummaryField("fight",
                                    []
                                    {
                                        const LevelManager* level = GameManager::CurrentLevel();
                                        // Without a level the whole field is null. A level without
                                        // a spawner still gives a full object, in which the test
                                        // for a missing spawner comes before the call to HasEnded.
                                        if (!level)
                                        {
                                            return nlohmann::json();
                                        }
                                        const EnemySpawner* spawner = level->GetEnemySpawner();
                                        return nlohmann::json{
                                            {"wave", spawner ? spawner->WaveIndex() : 0},
                                            {"waves", spawner ? spawner->WaveCount() : 0},
                                            {"spawnerEnded", !spawner || spawner->HasEnded()},
                                            {"enemies", level->CountUnits(LevelManager::ENEMY_TAG)},
                                            {"units", level->CountUnits(LevelManager::PLAYER_UNIT_TAG)},
                                            {"kills", level->EnemyKillCount()},
                                            {"won", level->HasWon()}};
                                    });
    // These totals cover all levels played since the world was set up, while "fight" describes
    // only the current one.
    Engine::Runner::AddSummaryField("fights",
                                    [] {
                                        return nlohmann::json{{"started", s_fights.started},
                                                              {"won", s_fights.won},
                                                              {"lost", s_fights.lost}};
                                    });
    Engine::Runner::AddSummaryField("levelStarted",
                                    []
                                    {
                                        const LevelManager* level = GameManager::CurrentLevel();
                                        // The null test is needed because with no current level
                                        // and no announced start both sides would be null and
                                        // compare equal. After a level switch this is false until
                                        // the new level announces its own start.
                                        return nlohmann::json(level != nullptr &&
                                                              s_startedLevel.Get() == level);
                                    });
    Engine::Runner::AddSummaryField("player",
                                    []
                                    {
                                        const CharacterStatus* player = CurrentPlayer();
                                        return player ? Point(player->GetPosition()) : nlohmann::json();
                                    });
    // The position the movement component keeps as its start, to be set against the present one in
    // "player". It is null if the player or its movement component is missing.
    Engine::Runner::AddSummaryField("spawn",
                                    []
                                    {
                                        const CharacterStatus* player = CurrentPlayer();
                                        const CharacterMovement* movement =
                                            player ? player->GetCharacterMovement() : nullptr;
                                        return movement ? Point(movement->StartPosition()) : nlohmann::json();
                                    });
    return true;
}

// Defined last on purpose of order: statics in one source file are initialised from top to bottom,
// so the variables the callbacks use already exist when they are registered.
const bool s_runHooksRegistered = RegisterRunHooks();

} // namespace
} // namespace Game
