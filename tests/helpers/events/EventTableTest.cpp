// Every event class keeps its own fixed id, and its constructor stamps it.
#include "game/core/GameEvents.h"
#include "helpers/events/Events.h"

#include <gtest/gtest.h>

#include <cstdint>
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
