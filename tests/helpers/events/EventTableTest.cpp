// Every event class keeps its own fixed id, and its constructor stamps it; no two event classes
// anywhere in the source tree share an id, and none is left out of the table below.
#include "game/core/GameEvents.h"
#include "helpers/events/Events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{

struct IdOfClass
{
    std::string name;
    std::uint32_t declared; // the class's ID
    std::uint32_t stamped;  // what a default-built instance carries
};

template <class T> IdOfClass Entry(const char* name)
{
    return {name, T::ID, T().id};
}

TEST(EventTable, ShouldGiveEveryClassItsOwnNonZeroIdStampedByItsConstructor)
{
    using namespace Helpers;
    using namespace Game;
    const std::vector<IdOfClass> table = {
        Entry<CameraTransitionDoneEvent>("CameraTransitionDoneEvent"),
        Entry<LoadingSceneTemplateEvent>("LoadingSceneTemplateEvent"),
        Entry<AdInitEvent>("AdInitEvent"),
        Entry<AdErrorEvent>("AdErrorEvent"),
        Entry<AdInfoEvent>("AdInfoEvent"),
        Entry<AdClosedEvent>("AdClosedEvent"),
        Entry<RewardedAdShownEvent>("RewardedAdShownEvent"),
        Entry<AdStartShowEvent>("AdStartShowEvent"),
        Entry<Event_ABTestVariablesApplied>("Event_ABTestVariablesApplied"),
        Entry<SkinUnlockedEvent>("SkinUnlockedEvent"),
        Entry<SkinEquippedEvent>("SkinEquippedEvent"),
        Entry<MessageBoxEvent>("MessageBoxEvent"),
        Entry<UIMessageBoxClickedEvent>("UIMessageBoxClickedEvent"),
        Entry<Event_ReviewPrompt>("Event_ReviewPrompt"),
        Entry<UIWindowStateEvent>("UIWindowStateEvent"),
        Entry<Event_BuildingUpgrade>("Event_BuildingUpgrade"),
        Entry<Event_ConstructionFinished>("Event_ConstructionFinished"),
        Entry<Event_LootMinerUpgrade>("Event_LootMinerUpgrade"),
        Entry<Event_PlayerExpAdded>("Event_PlayerExpAdded"),
        Entry<Event_PlayerUpgrade>("Event_PlayerUpgrade"),
        Entry<Event_PlayerLevelUp>("Event_PlayerLevelUp"),
    };
    std::set<std::uint32_t> seen;
    for (const IdOfClass& e : table)
    {
        EXPECT_NE(e.declared, 0u) << e.name;
        EXPECT_EQ(e.stamped, e.declared) << e.name;
        EXPECT_TRUE(seen.insert(e.declared).second) << e.name << " shares its id";
    }

    // Every class of the tree that declares an event id, read from the headers: a new event
    // class anywhere must have an id of its own and a line in the table above.
    namespace fs = std::filesystem;
    const std::regex classLine(R"(^\s*(?:class|struct)\s+(\w+)\b[^;]*$)");
    const std::regex idLine(
        R"(static\s+constexpr\s+(?:std::)?uint32_t\s+ID\s*=\s*(0[xX][0-9A-Fa-f]+|\d+)\s*;)");
    std::map<std::uint32_t, std::string> byId;
    std::set<std::string> declaring;
    for (const char* layer : {"engine", "sdk", "helpers", "game", "app"})
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(TOLLBROOK_SOURCE_DIR) / layer))
        {
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::string line, owner;
            std::smatch m;
            while (std::getline(in, line))
            {
                if (std::regex_search(line, m, classLine)) owner = m[1];
                if (!std::regex_search(line, m, idLine)) continue;
                const auto id = static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 0));
                const std::string where =
                    owner + " (" + fs::relative(entry.path(), TOLLBROOK_SOURCE_DIR).string() + ")";
                const auto [it, added] = byId.emplace(id, where);
                EXPECT_TRUE(added) << where << " takes the id of " << it->second;
                declaring.insert(owner);
            }
        }
    std::set<std::string> listed;
    for (const IdOfClass& e : table)
    {
        listed.insert(e.name);
        EXPECT_EQ(byId.count(e.declared), 1u) << e.name << " was not found in the headers";
    }
    for (const std::string& name : declaring)
        EXPECT_EQ(listed.count(name), 1u) << name << " declares an event id but is not in the table";
}

TEST(EventTable, ShouldDowncastOnlyToTheClassTheIdNames)
{
    const Helpers::RewardedAdShownEvent shown(1);
    const Helpers::BaseEvent& base = shown;
    ASSERT_NE(Helpers::EventCast<Helpers::RewardedAdShownEvent>(base), nullptr);
    EXPECT_EQ(Helpers::EventCast<Helpers::RewardedAdShownEvent>(base)->adId, 1);
    // 0x0266A17B is one above; a confused switch must not take the wrong class.
    EXPECT_EQ(Helpers::EventCast<Helpers::AdStartShowEvent>(base), nullptr);
}

} // namespace
