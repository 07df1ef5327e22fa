// The autoplayer (`--bot`): plays as a person does. It reads the world to decide (positions, the
// navigation mesh, what the sites still need, what the player carries) but acts only through
// pointer events added to phase 1 of the frame after the platform's own, so they pass through
// Input, the canvas and the joystick as a finger's would. The loop: tap to start the level, walk
// to the nearest reachable resource and stay by it until it breaks, pick up what fell, walk to the
// nearest site that needs what is carried, stand in it while it takes, and again.
// Once the formation is full (no free slot and no site left that grows it), or nothing it can pay
// for is left and a unit stands, it walks into the start-fight zone and taps FIGHT where the button
// shows. In the fight it keeps near its units and goes for the nearest living enemy within their
// reach, falling back to them below a third of its health. When the fight falls back to Preparing
// it returns to the formation, waits for units and enters the zone again; dead, it taps revive
// when that is interactable, else declines; won, it spends what it can still pay for on the sites,
// then walks into the finish zone.
// The summary's "bot" entry reports, per level played, what was gathered and built, whether the
// level was won and how often the player died.
#include "engine/core/GameObject.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/platform/Runner.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/characters/CharacterStatus.h"
#include "game/combat/UnitGrid.h"
#include "game/combat/UnitInput.h"
#include "game/combat/UnitUI.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelTriggers.h"
#include "game/loot/Loot.h"
#include "game/loot/LootHolder.h"
#include "game/loot/Resource.h"
#include "game/production/ConstructionTrigger.h"
#include "game/ui/RewardedAdButtonStandIn.h"
#include "helpers/core/HelperFunctions.h"

#include <glm/geometric.hpp>

#include <array>
#include <map>
#include <set>
#include <vector>

namespace Game
{
namespace
{
using Helpers::HelperFunctions;

constexpr int TYPE_COUNT = static_cast<int>(LootType::Count);
constexpr float ARRIVE_LOOT = 0.3f;     // [m]
constexpr float ARRIVE_RESOURCE = 1.3f; // [m] close enough for the swing
constexpr float ARRIVE_SITE = 0.5f;     // [m] from the site's centre
constexpr int GIVE_UP_FRAMES = 360;     // a target that neither breaks nor comes closer in 6 s is skipped
constexpr int STAND_AT_SITE_FRAMES = 150;
constexpr int STALL_FRAMES = 3600;       // a minute without paying anything: nothing payable is left
constexpr int REGROUP_MAX_FRAMES = 2400; // waiting at the formation for its slots to fill
constexpr int ZONE_RETRY_FRAMES = 90;    // standing in the zone without the button: step out and in
constexpr int WINDOW_SETTLE_FRAMES = 40; // a window's opening animation before it is tapped
constexpr float ARRIVE_ZONE = 0.6f;      // [m]
constexpr float ARRIVE_ENEMY = 1.0f;     // [m] within the swing
constexpr float ARRIVE_UNITS = 2.0f;     // [m] beside the units
constexpr float PLAYER_REACH = 6.0f;     // [m] an enemy this near the player is gone for, units or not
constexpr float DEFAULT_AGGRO = 10.0f;   // [m] a unit without its input
constexpr int STUCK_FRAMES = 45;         // no headway this long: step aside
constexpr int SIDESTEP_FRAMES = 30;

struct LevelStats
{
    int level = 0;
    int gathered = 0;
    int stagesBuilt = 0;
    int sitesFinished = 0;
    int64_t firstSiteFrame = -1; // the frame its first site was finished
    bool won = false;
    int64_t wonFrame = -1; // the frame the fight was won
    int deaths = 0;
};

// What the bot does besides gathering and building.
enum class Mode
{
    Build,   // gather and pay until the fight is due
    ToZone,  // walk into the start-fight zone and tap FIGHT
    Regroup, // a fight fell back: wait at the formation for units
    Fight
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
    Engine::Vec2 stickAt{0.0f}; // where the stick's finger went down
    std::vector<LevelStats> levels;
    std::array<int, TYPE_COUNT> lastCounts{};
    std::map<const ConstructionTrigger*, int> lastStage;
    std::set<const Engine::Object*> skipped; // targets given up on this level
    Goal goal = Goal::None;
    Engine::Ref<Engine::Object> target;
    int64_t goalSince = 0;
    float bestDistance = 0.0f;
    int64_t bestSince = 0;

    Mode mode = Mode::Build;
    int64_t modeSince = 0;
    LevelState lastState = LevelState::Preparing;
    bool wasDead = false;
    int64_t lastProgressFrame = 0; // the last frame a site took something
    long long lastProgress = -1;
    int64_t zoneArrivedFrame = -1;
    bool leavingZone = false;
    int64_t windowSeen = -1; // the frame a window to tap was first seen
    // A tap in progress: 0 none, then release the stick, press, lift.
    int tapStep = 0;
    Engine::Vec2 tapAt{0.0f};
    int64_t lastTapFrame = -1000;
    // Unsticking a walk that makes no headway (a tree or a body in the way, which the mesh lacks).
    Engine::Vec3 walkGoal{1e9f};
    float walkBest = 1e9f;
    int64_t walkBestSince = 0;
    int64_t sidestepUntil = -1;
    float sidestepSign = 1.0f;
};

Bot& State()
{
    static Bot bot;
    return bot;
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

// The living characters of one kind in the level's registry.
std::vector<CharacterStatus*> Living(const LevelManager* level, CharacterType type)
{
    std::vector<CharacterStatus*> out;
    for (std::size_t i = 0; i < level->UnitCount(); ++i)
    {
        CharacterStatus* c = level->UnitAt(i);
        if (c && !c->IsDead() && c->Type() == type && c->isActiveAndEnabled())
        {
            out.push_back(c);
        }
    }
    return out;
}

// Near a living enemy: while the level is prepared, enemies standing about still strike a player
// who walks up to them, so targets this close to one are left alone.
constexpr float ENEMY_CLEARANCE = 3.0f; // [m]
bool NearEnemy(const LevelManager* level, const Engine::Vec3& p)
{
    if (level->State() == LevelState::Fighting)
    {
        return false;
    }
    for (const CharacterStatus* e : Living(level, CharacterType::EnemyUnit))
    {
        if (HelperFunctions::DistanceXZ(e->GetPosition(), p) < ENEMY_CLEARANCE)
        {
            return true;
        }
    }
    return false;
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
            !holder.HasReachedCapacity(loot->m_lootType) &&
            HelperFunctions::DistanceXZ(loot->Position(), at) < 8.0f && !NearEnemy(level, loot->Position()) &&
            (!nearestLoot || HelperFunctions::DistanceXZ(loot->Position(), at) <
                                 HelperFunctions::DistanceXZ(nearestLoot->Position(), at)))
        {
            nearestLoot = loot;
        }
    }
    // A site that needs what is carried.
    ConstructionTrigger* nearestSite = nullptr;
    for (ConstructionTrigger* site : Sites(level))
    {
        const Engine::Vec3 p = site->transform()->position();
        if (Wants(site, holder) && !bot.skipped.contains(site) && !NearEnemy(level, p) && Reachable(at, p) &&
            (!nearestSite || HelperFunctions::DistanceXZ(p, at) <
                                 HelperFunctions::DistanceXZ(nearestSite->transform()->position(), at)))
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
        if ((!nearestResource ||
             HelperFunctions::DistanceXZ(p, at) <
                 HelperFunctions::DistanceXZ(nearestResource->transform()->position(), at)) &&
            !NearEnemy(level, p) && Reachable(at, p))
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
        return HelperFunctions::DistanceXZ(site->transform()->position(), at) < ARRIVE_SITE * 2 &&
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

template <class T> std::vector<T*> ActiveBelow(LevelManager* level)
{
    std::vector<T*> out;
    for (T* c : level->gameObject()->GetComponentsInChildren<T>(false))
    {
        if (c->isActiveAndEnabled())
        {
            out.push_back(c);
        }
    }
    return out;
}

// A screen rectangle's centre, for a tap.
Engine::Vec2 Centre(const Engine::Rect& r)
{
    return Engine::Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}

// Whether the grid's site can still add slots to it.
bool CanGrow(const UnitGrid& grid, const Engine::Vec3& at)
{
    const ConstructionTrigger* site = grid.m_constructionTrigger.Get();
    return site && site->IsUsable() && !site->IsFinished() &&
           grid.SlotCountAt(site->UpgradeLevel() + 1) > grid.SlotCountAt(site->UpgradeLevel()) &&
           Reachable(at, site->transform()->position());
}

// Every slot taken and no site left that would open more.
bool FormationFull(LevelManager* level, const Engine::Vec3& at)
{
    const std::vector<UnitGrid*> grids = ActiveBelow<UnitGrid>(level);
    if (grids.empty())
    {
        return false;
    }
    for (const UnitGrid* grid : grids)
    {
        if (grid->GetNumFreeSlots() > 0 || CanGrow(*grid, at))
        {
            return false;
        }
    }
    return true;
}

// No reachable site asks for what is carried or can be found on the level.
bool NothingToPay(LevelManager* level, const LootHolder& holder, const Engine::Vec3& at)
{
    std::array<bool, TYPE_COUNT> available{};
    for (int t = 0; t < TYPE_COUNT; ++t)
    {
        available[static_cast<std::size_t>(t)] = holder.GetLootCount(static_cast<LootType>(t)) > 0;
    }
    for (const auto& ref : level->Resources())
    {
        if (const Resource* r = ref.Get(); r && !r->IsDestroyed() && r->isActiveAndEnabled())
        {
            available[static_cast<std::size_t>(r->m_lootType)] = true;
        }
    }
    for (const auto& ref : level->Loots())
    {
        if (const Loot* loot = ref.Get(); loot && loot->State() == LootState::Idle)
        {
            available[static_cast<std::size_t>(loot->m_lootType)] = true;
        }
    }
    for (const ConstructionTrigger* site : Sites(level))
    {
        if (!site->IsUsable() || site->IsFinished() || !Reachable(at, site->transform()->position()))
        {
            continue;
        }
        for (int t = 0; t < TYPE_COUNT; ++t)
        {
            if (site->GetCountLeft(static_cast<LootType>(t)) > 0 && available[static_cast<std::size_t>(t)])
            {
                return false;
            }
        }
    }
    return true;
}

// What the sites hold so far, as one number that grows with every payment and stage.
long long SiteProgress(LevelManager* level)
{
    long long sum = 0;
    std::vector<int32_t> paid;
    for (const ConstructionTrigger* site : Sites(level))
    {
        sum += 100000LL * (site->CurrentStateIndex() + 1);
        site->GetProgressCounts(paid);
        for (int32_t p : paid)
        {
            sum += p;
        }
    }
    return sum;
}

class Driver
{
public:
    Driver(Bot& bot, Engine::PlatformEvents& ev) : m_bot(bot), m_ev(ev)
    {
        m_screen = Engine::Vec2(static_cast<float>(Engine::Screen::Width()),
                                static_cast<float>(Engine::Screen::Height()));
        m_anchor = Engine::Vec2(m_screen.x * 0.5f, m_screen.y * 0.3f);
        m_radius = m_screen.y * 0.125f;
    }

    void Release()
    {
        if (m_bot.down)
        {
            Emit(m_ev, Engine::PointerEvent::Type::Up, m_bot.stickAt);
            m_bot.down = false;
        }
    }

    // Starts a tap at a screen point: the stick is let go first, then a press and a lift.
    void Tap(const Engine::Vec2& at)
    {
        if (m_bot.tapStep == 0 && m_bot.frame - m_bot.lastTapFrame > 20)
        {
            m_bot.tapStep = 1;
            m_bot.tapAt = at;
            m_bot.lastTapFrame = m_bot.frame;
        }
    }

    // Runs a tap in progress; true while it takes the frame.
    bool StepTap()
    {
        switch (m_bot.tapStep)
        {
        case 1:
            Release();
            m_bot.tapStep = 2;
            return true;
        case 2:
            Emit(m_ev, Engine::PointerEvent::Type::Down, m_bot.tapAt);
            m_bot.tapStep = 3;
            return true;
        case 3:
            Emit(m_ev, Engine::PointerEvent::Type::Up, m_bot.tapAt);
            m_bot.tapStep = 0;
            return true;
        default:
            return false;
        }
    }

    // Walks the player along the navigation path towards goalAt; false once within `arrive`.
    bool Walk(const Engine::Vec3& at, const Engine::Vec3& goalAt, float arrive, const Engine::Rect* avoid)
    {
        if (HelperFunctions::DistanceXZ(goalAt, at) < arrive)
        {
            Release();
            return false;
        }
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
            Release();
            return false;
        }
        dir = glm::normalize(dir);
        const float distance = HelperFunctions::DistanceXZ(goalAt, at);
        if (HelperFunctions::DistanceXZ(goalAt, m_bot.walkGoal) > 1.0f)
        {
            m_bot.walkGoal = goalAt;
            m_bot.walkBest = distance;
            m_bot.walkBestSince = m_bot.frame;
        }
        else if (distance < m_bot.walkBest - 0.2f)
        {
            m_bot.walkBest = distance;
            m_bot.walkBestSince = m_bot.frame;
        }
        else if (m_bot.frame - m_bot.walkBestSince > STUCK_FRAMES && m_bot.sidestepUntil < m_bot.frame)
        {
            m_bot.sidestepUntil = m_bot.frame + SIDESTEP_FRAMES;
            m_bot.sidestepSign = -m_bot.sidestepSign;
            m_bot.walkBestSince = m_bot.frame + SIDESTEP_FRAMES;
        }
        if (m_bot.frame < m_bot.sidestepUntil)
        {
            // Half across, half on: round the obstacle's side.
            dir = glm::normalize(Engine::Vec2(-dir.y, dir.x) * m_bot.sidestepSign + dir * 0.3f);
        }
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
        // The press in one frame, the drag from the next, as a finger lands and then moves. The
        // finger lands clear of a button on screen, so that walking never taps it.
        if (!m_bot.down)
        {
            Engine::Vec2 stick = m_anchor;
            if (avoid && avoid->width > 0.0f)
            {
                const Engine::Rect grown{avoid->x - m_radius, avoid->y - m_radius,
                                         avoid->width + 2 * m_radius, avoid->height + 2 * m_radius};
                if (grown.Contains(stick))
                {
                    stick.y = grown.y > m_radius * 1.2f ? grown.y - m_radius * 0.2f
                                                        : grown.y + grown.height + m_radius * 0.2f;
                }
            }
            m_bot.stickAt = stick;
            Emit(m_ev, Engine::PointerEvent::Type::Down, stick);
            m_bot.down = true;
            return true;
        }
        Emit(m_ev, Engine::PointerEvent::Type::Move, m_bot.stickAt + onScreen * m_radius);
        return true;
    }

private:
    Bot& m_bot;
    Engine::PlatformEvents& m_ev;
    Engine::Vec2 m_screen;
    Engine::Vec2 m_anchor;
    float m_radius = 0.0f;
};

void SetMode(Bot& bot, Mode mode)
{
    if (bot.mode != mode)
    {
        bot.mode = mode;
        bot.modeSince = bot.frame;
        bot.zoneArrivedFrame = -1;
        bot.leavingZone = false;
    }
}

// The gathering and building loop of a level being prepared.
void Build(Bot& bot, Driver& drive, LevelManager* level, const LootHolder& holder, const Engine::Vec3& at,
           const Engine::Rect* avoid)
{
    if (GoalDone(bot, holder, at))
    {
        Choose(bot, level, holder, at);
    }
    if (bot.goal == Goal::None)
    {
        drive.Release();
        return;
    }
    const Engine::Vec3 goalAt = TargetPosition(bot);
    const float distance = HelperFunctions::DistanceXZ(goalAt, at);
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
        drive.Release();
        return;
    }
    drive.Walk(at, goalAt, arrive, avoid);
}

// Into the start-fight zone, and FIGHT tapped once it shows; out and in again when it does not.
void EnterZone(Bot& bot, Driver& drive, LevelManager* level, const Engine::Vec3& at)
{
    const std::vector<TriggerStartFight*> zones = ActiveBelow<TriggerStartFight>(level);
    const TriggerStartFight* zone = nullptr;
    for (const TriggerStartFight* z : zones)
    {
        if (Reachable(at, z->transform()->position()) &&
            (!zone || HelperFunctions::DistanceXZ(z->transform()->position(), at) <
                          HelperFunctions::DistanceXZ(zone->transform()->position(), at)))
        {
            zone = z;
        }
    }
    if (!zone)
    {
        drive.Release();
        return;
    }
    if (zone->IsElementShown())
    {
        const UIStartFight* element = zone->Element();
        const Engine::Button* button = element ? element->m_buttonStartFight.Get() : nullptr;
        if (button && bot.windowSeen < 0)
        {
            bot.windowSeen = bot.frame;
        }
        drive.Release();
        if (button && bot.frame - bot.windowSeen > WINDOW_SETTLE_FRAMES / 2)
        {
            if (const auto* rect = button->gameObject()->GetComponent<Engine::RectTransform>())
            {
                drive.Tap(Centre(rect->ScreenRect()));
            }
        }
        return;
    }
    bot.windowSeen = -1;
    const Engine::Vec3 centre = zone->transform()->position();
    if (bot.leavingZone)
    {
        // A few metres out towards where the player came from, then back.
        Engine::Vec3 out = centre + Engine::Vec3(4.0f, 0.0f, 0.0f);
        for (const UnitGrid* grid : ActiveBelow<UnitGrid>(level))
        {
            const Engine::Vec3 g = grid->transform()->position();
            if (HelperFunctions::DistanceXZ(g, centre) > 1.0f)
            {
                out = centre + glm::normalize(g - centre) * 4.0f;
            }
            break;
        }
        if (!drive.Walk(at, out, ARRIVE_ZONE * 2, nullptr))
        {
            bot.leavingZone = false;
            bot.zoneArrivedFrame = -1;
        }
        return;
    }
    if (!drive.Walk(at, centre, ARRIVE_ZONE, nullptr))
    {
        if (bot.zoneArrivedFrame < 0)
        {
            bot.zoneArrivedFrame = bot.frame;
        }
        else if (bot.frame - bot.zoneArrivedFrame > ZONE_RETRY_FRAMES)
        {
            bot.leavingZone = true;
        }
    }
}

void Fight(Driver& drive, LevelManager* level, const CharacterStatus& player, const Engine::Vec3& at)
{
    const std::vector<CharacterStatus*> units = Living(level, CharacterType::PlayerUnit);
    Engine::Vec3 nearestUnit(0.0f);
    float nearestUnitDistance = 1e9f;
    for (const CharacterStatus* u : units)
    {
        if (HelperFunctions::DistanceXZ(u->GetPosition(), at) < nearestUnitDistance)
        {
            nearestUnitDistance = HelperFunctions::DistanceXZ(u->GetPosition(), at);
            nearestUnit = u->GetPosition();
        }
    }
    const int maxHealth = player.GetStats().maxHealth;
    if (!units.empty() && maxHealth > 0 && player.Health() * 3 < maxHealth)
    {
        drive.Walk(at, nearestUnit, ARRIVE_UNITS, nullptr); // hurt: back to the units
        return;
    }
    const CharacterStatus* target = nullptr;
    for (const CharacterStatus* e : Living(level, CharacterType::EnemyUnit))
    {
        const Engine::Vec3 p = e->GetPosition();
        bool inReach = HelperFunctions::DistanceXZ(p, at) <= PLAYER_REACH;
        for (const CharacterStatus* u : units)
        {
            const UnitInput* input = u->gameObject()->GetComponent<UnitInput>();
            inReach = inReach || HelperFunctions::DistanceXZ(p, u->GetPosition()) <=
                                     (input ? input->m_aggroRange : DEFAULT_AGGRO);
        }
        if (inReach && (!target || HelperFunctions::DistanceXZ(p, at) <
                                       HelperFunctions::DistanceXZ(target->GetPosition(), at)))
        {
            target = e;
        }
    }
    if (target)
    {
        drive.Walk(at, target->GetPosition(), ARRIVE_ENEMY, nullptr);
    }
    else if (!units.empty())
    {
        drive.Walk(at, nearestUnit, ARRIVE_UNITS, nullptr);
    }
    else
    {
        drive.Release();
    }
}

// The death window: revive when the button takes a tap, else decline.
void AnswerDeath(Bot& bot, Driver& drive)
{
    Engine::World* world = Engine::World::Current();
    UIDeath* window = world ? world->FindObjectOfType<UIDeath>() : nullptr;
    if (!window || window->IsClosing())
    {
        bot.windowSeen = -1;
        return;
    }
    if (bot.windowSeen < 0)
    {
        bot.windowSeen = bot.frame;
    }
    if (bot.frame - bot.windowSeen < WINDOW_SETTLE_FRAMES || window->IsPlayingAnimation())
    {
        return;
    }
    const GameRewardedAdButtonStandIn* revive = window->m_rvButtonRevive.Get();
    const Engine::Component* pick = nullptr;
    if (revive && revive->IsInteractable())
    {
        pick = revive;
    }
    else
    {
        pick = window->m_buttonClose.Get();
    }
    if (const auto* rect = pick ? pick->gameObject()->GetComponent<Engine::RectTransform>() : nullptr)
    {
        drive.Tap(Centre(rect->ScreenRect()));
    }
}

void Act(Engine::PlatformEvents& ev)
{
    Bot& bot = State();
    if (!bot.enabled)
    {
        return;
    }
    ++bot.frame;
    Driver drive(bot, ev);
    if (drive.StepTap())
    {
        return;
    }

    LevelManager* level = GameManager::IsInitialized() ? GameManager::CurrentLevel() : nullptr;
    const LootHolder* holder = level ? level->PlayerLootHolder() : nullptr;
    const CharacterStatus* player = level ? level->PlayerStatus() : nullptr;
    if (!level || !holder || !holder->IsInitialized() || !player)
    {
        drive.Release();
        return;
    }
    if (bot.level.Get() != level)
    {
        drive.Release();
        bot.level = Engine::Ref<LevelManager>(level);
        bot.tapPhase = 0;
        bot.skipped.clear();
        bot.lastStage.clear();
        bot.goal = Goal::None;
        bot.mode = Mode::Build;
        bot.modeSince = bot.frame;
        bot.lastState = LevelState::Preparing;
        bot.wasDead = false;
        bot.lastProgress = -1;
        bot.lastProgressFrame = bot.frame;
        bot.windowSeen = -1;
        // A level started again after a declined revive goes on in the same entry.
        const int index = GameManager::CurrentLevelIndex();
        if (bot.levels.empty() || bot.levels.back().level != index || bot.levels.back().won)
        {
            bot.levels.push_back({index, 0, 0, 0, -1, false, -1, 0});
        }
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
            drive.Tap(Engine::Vec2(static_cast<float>(Engine::Screen::Width()) * 0.5f,
                                   static_cast<float>(Engine::Screen::Height()) * 0.3f));
            bot.lastTapFrame = -1000;
        }
        ++bot.tapPhase;
        return;
    }
    Count(bot, level, *holder);
    LevelStats& stats = bot.levels.back();
    if (player->IsDead() && !bot.wasDead)
    {
        ++stats.deaths;
    }
    bot.wasDead = player->IsDead();
    if (level->HasWon() && !stats.won)
    {
        stats.won = true;
        stats.wonFrame = bot.frame;
        bot.lastProgressFrame = bot.frame;
    }
    if (const long long progress = SiteProgress(level); progress != bot.lastProgress)
    {
        bot.lastProgress = progress;
        bot.lastProgressFrame = bot.frame;
    }

    const LevelState state = level->State();
    const bool fellBack = bot.lastState == LevelState::Fighting && state == LevelState::Preparing;
    bot.lastState = state;
    const Engine::Vec3 at = player->GetPosition();
    if (state == LevelState::Dead)
    {
        drive.Release();
        AnswerDeath(bot, drive);
        return;
    }
    if (state == LevelState::Won)
    {
        drive.Release();
        return;
    }
    if (state == LevelState::Fighting)
    {
        SetMode(bot, Mode::Fight);
        bot.windowSeen = -1;
        if (level->HasWon())
        {
            // What is left to pay for is built first (a level whose formation fills at once is
            // fought before its sites), then on to the next level.
            if (bot.frame - bot.lastProgressFrame <= STALL_FRAMES && !NothingToPay(level, *holder, at))
            {
                Build(bot, drive, level, *holder, at, nullptr);
                return;
            }
            if (const std::vector<TriggerCompleteLevel*> finish = ActiveBelow<TriggerCompleteLevel>(level);
                !finish.empty())
            {
                drive.Walk(at, finish.front()->transform()->position(), ARRIVE_ZONE, nullptr);
                return;
            }
            drive.Release();
            return;
        }
        Fight(drive, level, *player, at);
        return;
    }

    // Preparing.
    if (fellBack || bot.mode == Mode::Fight)
    {
        SetMode(bot, Mode::Regroup);
    }
    // A button on screen (the zone's) is kept clear of the stick.
    Engine::Rect avoid{};
    for (const TriggerStartFight* zone : ActiveBelow<TriggerStartFight>(level))
    {
        const UIStartFight* element = zone->IsElementShown() ? zone->Element() : nullptr;
        const Engine::Button* button = element ? element->m_buttonStartFight.Get() : nullptr;
        if (const auto* rect = button ? button->gameObject()->GetComponent<Engine::RectTransform>() : nullptr)
        {
            avoid = rect->ScreenRect();
        }
    }
    const int standing = static_cast<int>(Living(level, CharacterType::PlayerUnit).size());
    if (bot.mode == Mode::Regroup)
    {
        const std::vector<UnitGrid*> grids = ActiveBelow<UnitGrid>(level);
        int free = 0;
        for (const UnitGrid* grid : grids)
        {
            free += grid->GetNumFreeSlots();
        }
        const bool waitedEnough = bot.frame - bot.modeSince > REGROUP_MAX_FRAMES && standing > 0;
        if ((free == 0 && standing > 0) || waitedEnough)
        {
            SetMode(bot, Mode::ToZone);
        }
        else if (!grids.empty())
        {
            drive.Walk(at, grids.front()->transform()->position() + Engine::Vec3(-2.0f, 0.0f, 0.0f),
                       ARRIVE_UNITS, &avoid);
            return;
        }
    }
    if (bot.mode == Mode::Build && standing > 0 &&
        (FormationFull(level, at) || bot.frame - bot.lastProgressFrame > STALL_FRAMES ||
         NothingToPay(level, *holder, at)))
    {
        SetMode(bot, Mode::ToZone);
    }
    if (bot.mode == Mode::ToZone)
    {
        EnterZone(bot, drive, level, at);
        return;
    }
    Build(bot, drive, level, *holder, at, &avoid);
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
                          {"firstSiteFrame", s.firstSiteFrame},
                          {"won", s.won},
                          {"wonFrame", s.wonFrame},
                          {"deaths", s.deaths}});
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
