// The autoplayer (`--bot`): plays as a person does. It reads the world to decide (positions, the
// navigation mesh, what the sites still need, what the player carries) but acts only through
// pointer events added to phase 1 of the frame after the platform's own, so they pass through
// Input, the canvas and the joystick as a finger's would. The loop: tap to start the level, walk
// to the nearest reachable resource and stay by it until it breaks, pick up what fell, walk to the
// nearest site that needs what is carried, stand in it while it takes, and again.
// The summary's "bot" entry reports, per level played, what was gathered and built.
#include "engine/core/GameObject.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "engine/platform/Runner.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/Loot.h"
#include "game/loot/LootHolder.h"
#include "game/loot/Resource.h"
#include "game/production/ConstructionTrigger.h"

#include <glm/geometric.hpp>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace Game
{
namespace
{

constexpr int TYPE_COUNT = static_cast<int>(LootType::Count);
constexpr float ARRIVE_LOOT = 0.3f;     // [m]
constexpr float ARRIVE_RESOURCE = 1.3f; // [m] close enough for the swing
constexpr float ARRIVE_SITE = 0.5f;     // [m] from the site's centre
constexpr int GIVE_UP_FRAMES = 360;     // a target that neither breaks nor comes closer in 6 s is skipped
constexpr int STAND_AT_SITE_FRAMES = 150;

struct LevelStats
{
    int level = 0;
    int gathered = 0;
    int stagesBuilt = 0;
    int sitesFinished = 0;
    int64_t firstSiteFrame = -1; // the frame its first site was finished
};

enum class Goal
{
    None,
    Resource,
    Loot,
    Site
};

struct Bot
{
    bool enabled = false;
    int64_t frame = -1;
    Engine::Ref<LevelManager> level;
    int tapPhase = 0;
    bool down = false;
    std::vector<LevelStats> levels;
    std::array<int, TYPE_COUNT> lastCounts{};
    std::map<const ConstructionTrigger*, int> lastStage;
    std::set<const Engine::Object*> skipped; // targets given up on this level
    Goal goal = Goal::None;
    Engine::Ref<Engine::Object> target;
    int64_t goalSince = 0;
    float bestDistance = 0.0f;
    int64_t bestSince = 0;
};

Bot& State()
{
    static Bot bot;
    return bot;
}

float Planar(const Engine::Vec3& a, const Engine::Vec3& b)
{
    return glm::length(Engine::Vec2(a.x - b.x, a.z - b.z));
}

bool Reachable(const Engine::Vec3& from, const Engine::Vec3& to)
{
    Engine::NavMeshPath path;
    return Engine::NavMesh::CalculatePath(from, to, Engine::NavMesh::ALL_AREAS, path) &&
           path.status == Engine::NavMeshPathStatus::PathComplete;
}

std::vector<ConstructionTrigger*> Sites(LevelManager* level)
{
    std::vector<ConstructionTrigger*> out;
    level->gameObject()->ForEachInHierarchy(
        [&](Engine::GameObject* go)
        {
            if (auto* site = go->GetComponent<ConstructionTrigger>(); site && site->isActiveAndEnabled())
            {
                out.push_back(site);
            }
        },
        false);
    return out;
}

bool Wants(const ConstructionTrigger* site, const LootHolder& holder)
{
    if (!site->IsUsable() || site->IsFinished())
    {
        return false;
    }
    for (int t = 0; t < TYPE_COUNT; ++t)
    {
        const auto type = static_cast<LootType>(t);
        if (site->GetCountLeft(type) > 0 && holder.GetLootCount(type) > 0)
        {
            return true;
        }
    }
    return false;
}

void Count(Bot& bot, LevelManager* level, const LootHolder& holder)
{
    LevelStats& stats = bot.levels.back();
    for (int t = 0; t < TYPE_COUNT; ++t)
    {
        const int now = holder.GetLootCount(static_cast<LootType>(t));
        stats.gathered += std::max(0, now - bot.lastCounts[static_cast<std::size_t>(t)]);
        bot.lastCounts[static_cast<std::size_t>(t)] = now;
    }
    for (ConstructionTrigger* site : Sites(level))
    {
        auto [it, added] = bot.lastStage.emplace(site, site->CurrentStateIndex());
        if (added)
        {
            continue;
        }
        if (site->CurrentStateIndex() > it->second)
        {
            stats.stagesBuilt += site->CurrentStateIndex() - it->second;
            if (site->IsFinished())
            {
                ++stats.sitesFinished;
                if (stats.firstSiteFrame < 0)
                {
                    stats.firstSiteFrame = bot.frame;
                }
            }
        }
        it->second = site->CurrentStateIndex();
    }
}

// Picks what to do next from where the player stands.
void Choose(Bot& bot, LevelManager* level, const LootHolder& holder, const Engine::Vec3& at)
{
    auto set = [&](Goal goal, Engine::Object* target)
    {
        bot.goal = goal;
        bot.target = Engine::Ref<Engine::Object>(target);
        bot.goalSince = bot.frame;
        bot.bestDistance = 1e9f;
        bot.bestSince = bot.frame;
    };
    // Loot lying near: pick it up first.
    const Loot* nearestLoot = nullptr;
    for (const auto& ref : level->Loots())
    {
        const Loot* loot = ref.Get();
        if (loot && loot->State() == LootState::Idle && !bot.skipped.contains(loot) &&
            !holder.HasReachedCapacity(loot->m_lootType) && Planar(loot->Position(), at) < 8.0f &&
            (!nearestLoot || Planar(loot->Position(), at) < Planar(nearestLoot->Position(), at)))
        {
            nearestLoot = loot;
        }
    }
    // A site that needs what is carried.
    ConstructionTrigger* nearestSite = nullptr;
    for (ConstructionTrigger* site : Sites(level))
    {
        const Engine::Vec3 p = site->transform()->position();
        if (Wants(site, holder) && !bot.skipped.contains(site) && Reachable(at, p) &&
            (!nearestSite || Planar(p, at) < Planar(nearestSite->transform()->position(), at)))
        {
            nearestSite = site;
        }
    }
    bool full = false;
    for (int t = 0; t < TYPE_COUNT; ++t)
    {
        full = full || (holder.GetLootCount(static_cast<LootType>(t)) > 0 &&
                        holder.HasReachedCapacity(static_cast<LootType>(t)));
    }
    // A resource to break.
    Resource* nearestResource = nullptr;
    for (const auto& ref : level->Resources())
    {
        Resource* r = ref.Get();
        if (!r || r->IsDestroyed() || !r->isActiveAndEnabled() || bot.skipped.contains(r) ||
            holder.HasReachedCapacity(r->m_lootType))
        {
            continue;
        }
        const Engine::Vec3 p = r->transform()->position();
        if ((!nearestResource || Planar(p, at) < Planar(nearestResource->transform()->position(), at)) &&
            Reachable(at, p))
        {
            nearestResource = r;
        }
    }
    if (nearestLoot && !full)
    {
        set(Goal::Loot, const_cast<Loot*>(nearestLoot));
    }
    else if (nearestSite && (full || bot.goal == Goal::Resource || !nearestResource))
    {
        // Just broke a resource and picked up its loot (or cannot carry more): pay.
        set(Goal::Site, nearestSite);
    }
    else if (nearestResource)
    {
        set(Goal::Resource, nearestResource);
    }
    else if (nearestSite)
    {
        set(Goal::Site, nearestSite);
    }
    else
    {
        set(Goal::None, nullptr);
    }
}

Engine::Vec3 TargetPosition(const Bot& bot)
{
    Engine::Object* o = bot.target.Get();
    if (auto* loot = dynamic_cast<Loot*>(o))
    {
        return loot->Position();
    }
    if (auto* c = dynamic_cast<Engine::Component*>(o))
    {
        return c->transform()->position();
    }
    return Engine::Vec3(0.0f);
}

// Whether the current goal is done (true: choose again).
bool GoalDone(Bot& bot, const LootHolder& holder, const Engine::Vec3& at)
{
    Engine::Object* o = bot.target.Get();
    switch (bot.goal)
    {
    case Goal::None:
        return bot.frame - bot.goalSince > 60;
    case Goal::Loot:
    {
        const auto* loot = dynamic_cast<Loot*>(o);
        return !loot || loot->State() != LootState::Idle;
    }
    case Goal::Resource:
    {
        const auto* r = dynamic_cast<Resource*>(o);
        return !r || r->IsDestroyed();
    }
    case Goal::Site:
    {
        const auto* site = dynamic_cast<ConstructionTrigger*>(o);
        if (!site || !Wants(site, holder))
        {
            return true;
        }
        // Standing in it: wait out stage delays and the payment block, then move on.
        return Planar(site->transform()->position(), at) < ARRIVE_SITE * 2 &&
               bot.frame - bot.bestSince > STAND_AT_SITE_FRAMES && !site->IsPaymentBlocked();
    }
    }
    return true;
}

void Emit(Engine::PlatformEvents& ev, Engine::PointerEvent::Type type, Engine::Vec2 position)
{
    Engine::PointerEvent e;
    e.type = type;
    e.id = 0;
    e.position = position;
    ev.pointers.push_back(e);
}

void Act(Engine::PlatformEvents& ev)
{
    Bot& bot = State();
    if (!bot.enabled)
    {
        return;
    }
    ++bot.frame;
    const Engine::Vec2 screen(static_cast<float>(Engine::Screen::Width()),
                              static_cast<float>(Engine::Screen::Height()));
    const Engine::Vec2 anchor(screen.x * 0.5f, screen.y * 0.3f);
    const float radius = screen.y * 0.125f;
    auto release = [&]
    {
        if (bot.down)
        {
            Emit(ev, Engine::PointerEvent::Type::Up, anchor);
            bot.down = false;
        }
    };

    LevelManager* level = GameManager::IsInitialized() ? GameManager::CurrentLevel() : nullptr;
    const LootHolder* holder = level ? level->PlayerLootHolder() : nullptr;
    const CharacterStatus* player = level ? level->PlayerStatus() : nullptr;
    if (!level || !holder || !holder->IsInitialized() || !player)
    {
        release();
        return;
    }
    if (bot.level.Get() != level)
    {
        release();
        bot.level = Engine::Ref<LevelManager>(level);
        bot.tapPhase = 0;
        bot.skipped.clear();
        bot.lastStage.clear();
        bot.goal = Goal::None;
        bot.levels.push_back({GameManager::CurrentLevelIndex(), 0, 0, 0, -1});
        for (int t = 0; t < TYPE_COUNT; ++t)
        {
            bot.lastCounts[static_cast<std::size_t>(t)] = holder->GetLootCount(static_cast<LootType>(t));
        }
    }
    // The first touch starts the level.
    if (bot.tapPhase < 12)
    {
        if (bot.tapPhase == 0)
        {
            Emit(ev, Engine::PointerEvent::Type::Down, anchor);
        }
        else if (bot.tapPhase == 1)
        {
            Emit(ev, Engine::PointerEvent::Type::Up, anchor);
        }
        ++bot.tapPhase;
        return;
    }
    Count(bot, level, *holder);

    const Engine::Vec3 at = player->GetPosition();
    if (GoalDone(bot, *holder, at))
    {
        Choose(bot, level, *holder, at);
    }
    if (bot.goal == Goal::None)
    {
        release();
        return;
    }
    const Engine::Vec3 goalAt = TargetPosition(bot);
    const float distance = Planar(goalAt, at);
    if (distance < bot.bestDistance - 0.2f)
    {
        bot.bestDistance = distance;
        bot.bestSince = bot.frame;
    }
    const float arrive = bot.goal == Goal::Loot   ? ARRIVE_LOOT
                         : bot.goal == Goal::Site ? ARRIVE_SITE
                                                  : ARRIVE_RESOURCE;
    if (bot.goal != Goal::Site && bot.frame - bot.bestSince > GIVE_UP_FRAMES)
    {
        bot.skipped.insert(bot.target.Get());
        bot.goal = Goal::None;
        bot.goalSince = bot.frame;
        release();
        return;
    }
    if (distance < arrive)
    {
        release();
        return;
    }
    // Along the navigation path, by the camera's view of the ground.
    Engine::Vec3 next = goalAt;
    Engine::NavMeshPath path;
    if (Engine::NavMesh::CalculatePath(at, goalAt, Engine::NavMesh::ALL_AREAS, path) &&
        path.corners.size() >= 2)
    {
        next = path.corners[1];
    }
    Engine::Vec2 dir(next.x - at.x, next.z - at.z);
    if (glm::length(dir) < 1e-4f)
    {
        dir = Engine::Vec2(goalAt.x - at.x, goalAt.z - at.z);
    }
    if (glm::length(dir) < 1e-4f)
    {
        release();
        return;
    }
    dir = glm::normalize(dir);
    Engine::Vec2 right(1.0f, 0.0f);
    Engine::Vec2 forward(0.0f, 1.0f);
    if (const Engine::Camera* camera = Engine::Camera::main())
    {
        const Engine::Vec3 r = camera->transform()->right();
        const Engine::Vec3 f = camera->transform()->forward();
        if (glm::length(Engine::Vec2(r.x, r.z)) > 1e-3f && glm::length(Engine::Vec2(f.x, f.z)) > 1e-3f)
        {
            right = glm::normalize(Engine::Vec2(r.x, r.z));
            forward = glm::normalize(Engine::Vec2(f.x, f.z));
        }
    }
    const Engine::Vec2 onScreen(glm::dot(dir, right), glm::dot(dir, forward));
    // The press in one frame, the drag from the next, as a finger lands and then moves.
    if (!bot.down)
    {
        Emit(ev, Engine::PointerEvent::Type::Down, anchor);
        bot.down = true;
        return;
    }
    Emit(ev, Engine::PointerEvent::Type::Move, anchor + onScreen * radius);
}

nlohmann::json Report()
{
    const Bot& bot = State();
    if (!bot.enabled)
    {
        return nlohmann::json();
    }
    nlohmann::json levels = nlohmann::json::array();
    for (const LevelStats& s : bot.levels)
    {
        levels.push_back({{"level", s.level},
                          {"gathered", s.gathered},
                          {"stagesBuilt", s.stagesBuilt},
                          {"sitesFinished", s.sitesFinished},
                          {"firstSiteFrame", s.firstSiteFrame}});
    }
    return {{"levels", levels}};
}

const bool s_registered = []
{
    Engine::Runner::AddWorldSetup(
        [](Engine::World&, Engine::Platform&)
        {
            State() = Bot();
            State().enabled = Engine::LaunchOptions::Has("bot");
        });
    Engine::Runner::AddInputSource(Act);
    Engine::Runner::AddSummaryField("bot", Report);
    return true;
}();

} // namespace
} // namespace Game
