// Order and locking guarantees of the event bus, on a private bus with a clock the test drives.
#include "helpers/events/EventManager.h"

#include "engine/core/BudgetCuts.h"
#include "tests/support/CleanProcess.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Helpers::BaseEvent;
using Helpers::EventBus;
using Helpers::IEventListener;

// Checks how an event bus delivers events, either at once through ProcessEventNow or later, when
// Process drains the queue within a time budget. Listeners subscribe per event ID; in most tests
// they are Recorders that write to one shared log, so the order of calls can be compared as a list
// of strings. An action attached to a Recorder then changes subscriptions, queues more events,
// moves the clock or throws while the bus is still dispatching. The last tests use a second thread
// to check that the bus releases its lock and serialises delivery.
class PingEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x7E570001;
    explicit PingEvent(int seq = 0) : BaseEvent(ID), seq(seq) {}
    int seq;
};

// Carries no data and has its own ID, for tests in which only the listeners called and their order
// matter.
class PongEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x7E570002;
    PongEvent() : BaseEvent(ID) {}
};

// Writes "<name>" (or "<name>:<seq>" for pings) into a shared log, then runs its action.
struct Recorder final : IEventListener
{
    Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void OnEvent(const BaseEvent& e) override
    {
        // The cast gives null for an event of another kind, so a PongEvent leaves only the
        // listener's name in the log.
        if (const auto* ping = Helpers::EventCast<PingEvent>(e))
        {
            log.push_back(name + ":" + std::to_string(ping->seq));
        }
        else
        {
            log.push_back(name);
        }
        // Runs after the log entry is written, so a call is on record even when its action throws,
        // and anything the action triggers is logged behind it.
        if (action)
        {
            action(e);
        }
    }
    std::string name;
    // Refers to the fixture's log, which must outlive the recorder.
    std::vector<std::string>& log;
    std::function<void(const BaseEvent&)> action;
};

class EventBusTest : public ::testing::Test
{
protected:
    EventBusTest()
    {
        // The lambda reads the member at each call, so time stands still for the bus until a test
        // or an action raises it.
        bus.SetRealTimeClock([this] { return now; });
    }
    Recorder& Make(const std::string& name)
    {
        // Using a name again destroys the recorder that had it. Otherwise the returned reference
        // stays valid while the map grows, because the map holds pointers.
        listeners[name] = std::make_unique<Recorder>(name, log);
        return *listeners[name];
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> out;
        // Swapping leaves the shared log empty, so each check sees only the calls made since the
        // one before.
        out.swap(log);
        return out;
    }

    EventBus bus;
    double now = 0.0; // [seconds]
    std::vector<std::string> log;
    // Declared last and so destroyed first: the recorders go while the log they refer to and the
    // bus they are subscribed to still exist.
    std::map<std::string, std::unique_ptr<Recorder>> listeners;
};

using Log = std::vector<std::string>;

TEST_F(EventBusTest, ShouldCallTheNewestListenerFirst)
{
    bus.AddListener(&Make("A"), PongEvent::ID);
    bus.AddListener(&Make("B"), PongEvent::ID);
    bus.AddListener(&Make("C"), PongEvent::ID);
    EXPECT_TRUE(bus.ProcessEventNow(PongEvent()));
    EXPECT_EQ(TakeLog(), (Log{"C", "B", "A"}));
}

TEST_F(EventBusTest, ShouldCallADoubleSubscriptionTwiceAndRemoveOnlyTheLaterEntry)
{
    Recorder& a = Make("A");
    bus.AddListener(&a, PongEvent::ID);
    bus.AddListener(&Make("B"), PongEvent::ID);
    // Subscribing again adds a second entry instead of moving the first. The list is then A, B, A
    // from oldest to newest, and removal takes the newest match.
    bus.AddListener(&a, PongEvent::ID);
    bus.ProcessEventNow(PongEvent());
    EXPECT_EQ(TakeLog(), (Log{"A", "B", "A"}));

    bus.RemoveListener(&a, PongEvent::ID);
    bus.ProcessEventNow(PongEvent());
    // The entry above B went; the first subscription of A stays below it.
    EXPECT_EQ(TakeLog(), (Log{"B", "A"}));
}

TEST_F(EventBusTest, ShouldLeaveTheListUnchangedWhenRemovingAnUnknownListener)
{
    bus.AddListener(&Make("A"), PongEvent::ID);
    bus.RemoveListener(&Make("stranger"), PongEvent::ID);
    bus.ProcessEventNow(PongEvent());
    EXPECT_EQ(TakeLog(), (Log{"A"}));
}

TEST_F(EventBusTest, ShouldUnhookAListenerDestroyedWithoutRemovingItself)
{
    bus.AddListener(&Make("A"), PongEvent::ID);
    bus.AddListener(&Make("B"), PongEvent::ID);
    bus.AddListener(listeners["B"].get(), PingEvent::ID);
    // B goes without a RemoveListener call while subscribed to two IDs, and its entries must
    // disappear from both lists; a leftover one would point at freed memory.
    listeners["B"].reset();
    EXPECT_EQ(bus.ListenerCount(PongEvent::ID), 1u);
    EXPECT_EQ(bus.ListenerCount(PingEvent::ID), 0u);
    EXPECT_TRUE(bus.ProcessEventNow(PongEvent()));
    EXPECT_TRUE(bus.ProcessEventNow(PingEvent(1))); // the list stays, empty
    EXPECT_EQ(TakeLog(), (Log{"A"}));
}

// Listeners A, B, C, D subscribed in that order (so called D, C, B, A). During the first event
// the listener `actor` changes the subscriptions; every entry still subscribed must be called
// exactly once, removed ones not at all, and added ones only from the next event on.
struct MutationCase
{
    const char* label;
    const char* actor;
    // Gets the bus and the recorders by name, so a case can unsubscribe, subscribe or destroy any
    // listener while the dispatch is running.
    std::function<void(EventBus&, std::map<std::string, std::unique_ptr<Recorder>>&)> change;
    Log firstEvent;
    Log secondEvent;
};
TOLLBROOK_PRINT_CASE_AS_LABEL(MutationCase, label)

class EventBusMutationTest : public EventBusTest, public ::testing::WithParamInterface<MutationCase>
{
};

TEST_P(EventBusMutationTest, ShouldCallEachRemainingListenerExactlyOnce)
{
    const MutationCase& c = GetParam();
    for (const char* name : {"A", "B", "C", "D"})
    {
        bus.AddListener(&Make(name), PongEvent::ID);
    }
    // Exists but is not subscribed, so that a case can add it in the middle of a dispatch.
    Make("E");
    bool changed = false;
    listeners[c.actor]->action = [&](const BaseEvent&)
    {
        // The actor may be called again for the second event. The flag limits the change to the
        // first, so the second shows the settled list.
        if (!changed)
        {
            changed = true;
            // A case may destroy another listener here but not the actor itself, whose action is
            // still running.
            c.change(bus, listeners);
        }
    };
    bus.ProcessEventNow(PongEvent());
    EXPECT_EQ(TakeLog(), c.firstEvent) << c.label;
    bus.ProcessEventNow(PongEvent());
    EXPECT_EQ(TakeLog(), c.secondEvent) << c.label;
}

// Removing an entry shifts others in the list, so a dispatch that kept a bare position could skip
// a listener or call one twice. When B removes D, for example, D has already been called: the
// first event must still go on to A, and only the second lacks D.
INSTANTIATE_TEST_SUITE_P(
    DuringDispatch, EventBusMutationTest,
    ::testing::Values(
        MutationCase{"removes itself",
                     "C",
                     [](EventBus& b, auto& l) { b.RemoveListener(l["C"].get(), PongEvent::ID); },
                     {"D", "C", "B", "A"},
                     {"D", "B", "A"}},
        MutationCase{"the newest removes itself",
                     "D",
                     [](EventBus& b, auto& l) { b.RemoveListener(l["D"].get(), PongEvent::ID); },
                     {"D", "C", "B", "A"},
                     {"C", "B", "A"}},
        MutationCase{"removes one below that has not been called",
                     "C",
                     [](EventBus& b, auto& l) { b.RemoveListener(l["A"].get(), PongEvent::ID); },
                     {"D", "C", "B"},
                     {"D", "C", "B"}},
        MutationCase{"removes two below",
                     "D",
                     [](EventBus& b, auto& l)
                     {
                         // Both removed listeners are still waiting for their call when D runs, so
                         // the dispatch has to go from D straight to A.
                         b.RemoveListener(l["B"].get(), PongEvent::ID);
                         b.RemoveListener(l["C"].get(), PongEvent::ID);
                     },
                     {"D", "A"},
                     {"D", "A"}},
        MutationCase{"destroys one below without removing it",
                     "C",
                     [](EventBus&, auto& l) { l["A"].reset(); },
                     {"D", "C", "B"},
                     {"D", "C", "B"}},
        MutationCase{"removes one above that was already called",
                     "B",
                     [](EventBus& b, auto& l) { b.RemoveListener(l["D"].get(), PongEvent::ID); },
                     {"D", "C", "B", "A"},
                     {"C", "B", "A"}},
        MutationCase{"adds a new listener",
                     "C",
                     [](EventBus& b, auto& l) { b.AddListener(l["E"].get(), PongEvent::ID); },
                     {"D", "C", "B", "A"},
                     {"E", "D", "C", "B", "A"}},
        MutationCase{"removes itself and subscribes again",
                     "B",
                     [](EventBus& b, auto& l)
                     {
                         // The new entry is the newest one, so B comes first in the next event. In
                         // the current event it must not be called a second time.
                         b.RemoveListener(l["B"].get(), PongEvent::ID);
                         b.AddListener(l["B"].get(), PongEvent::ID);
                     },
                     {"D", "C", "B", "A"},
                     {"B", "D", "C", "A"}},
        MutationCase{"removes everyone",
                     "D",
                     [](EventBus& b, auto& l)
                     {
                         // The list empties under the running dispatch, which must then end after
                         // D.
                         for (const char* n : {"A", "B", "C", "D"})
                         {
                             b.RemoveListener(l[n].get(), PongEvent::ID);
                         }
                     },
                     {"D"},
                     {}}),
    TestSupport::LabelName());

TEST_F(EventBusTest, ShouldDropEventsForAnIdThatNeverHadAListener)
{
    // Both calls report false because no list was ever made for this ID, and the queued event is
    // discarded at once instead of waiting for a drain.
    EXPECT_FALSE(bus.QueueEvent(std::make_unique<PongEvent>()));
    EXPECT_FALSE(bus.ProcessEventNow(PongEvent()));
    EXPECT_EQ(bus.PendingCount(), 0u);
}

TEST_F(EventBusTest, ShouldKeepQueueingForAnIdWhoseListenersAllLeft)
{
    Recorder& a = Make("A");
    bus.AddListener(&a, PongEvent::ID);
    bus.RemoveListener(&a, PongEvent::ID);
    // Acceptance depends on the list, which outlives its last listener, and not on the number of
    // listeners. The drain then removes the event without calling anyone.
    EXPECT_TRUE(bus.Queue<PongEvent>());
    EXPECT_EQ(bus.PendingCount(), 1u);
    bus.Process(1.0f);
    EXPECT_EQ(bus.PendingCount(), 0u);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EventBusTest, ShouldDeliverQueuedEventsOnlyAtTheNextDrainInQueueOrder)
{
    bus.AddListener(&Make("A"), PingEvent::ID);
    for (int seq = 1; seq <= 3; ++seq)
    {
        bus.Queue<PingEvent>(seq);
    }
    EXPECT_TRUE(TakeLog().empty());
    bus.Process(1.0f);
    EXPECT_EQ(TakeLog(), (Log{"A:1", "A:2", "A:3"}));
}

TEST_F(EventBusTest, ShouldHoldAnEventQueuedDuringTheDrainForTheNextCall)
{
    Recorder& a = Make("A");
    a.action = [&](const BaseEvent& e)
    {
        const int seq = Helpers::EventCast<PingEvent>(e)->seq;
        if (seq < 3)
        {
            // Queued while the drain is running, so it waits for the next Process call although
            // the clock stands still and budget remains. A listener that keeps queueing therefore
            // cannot keep one drain going forever.
            bus.Queue<PingEvent>(seq + 1);
        }
    };
    bus.AddListener(&a, PingEvent::ID);
    bus.Queue<PingEvent>(1);
    bus.Process(1.0f);
    EXPECT_EQ(TakeLog(), (Log{"A:1"}));
    bus.Process(1.0f);
    EXPECT_EQ(TakeLog(), (Log{"A:2"}));
    bus.Process(1.0f);
    EXPECT_EQ(TakeLog(), (Log{"A:3"}));
    bus.Process(1.0f);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EventBusTest, ShouldDeliverWhatDidNotFitIntoTheBudgetAheadOfNewerEvents)
{
    // Each delivery costs 4 ms; with a budget of 1/180 s a drain stops after its second event.
    Recorder& a = Make("A");
    a.action = [&](const BaseEvent&) { now += 0.004; };
    bus.AddListener(&a, PingEvent::ID);
    for (int seq = 1; seq <= 5; ++seq)
    {
        bus.Queue<PingEvent>(seq);
    }
    // The budget is about 5.6 ms. After the first event 4 ms are used and the drain goes on; after
    // the second 8 ms are used and it stops.
    bus.Process(Helpers::EventManager::PROCESS_MAX_TIME); // frame k+1
    EXPECT_EQ(TakeLog(), (Log{"A:1", "A:2"}));

    // Pings 3 to 5 are still waiting at this point, so 6 has to line up behind them: the next
    // drains deliver 3 and 4, then 5 and 6.
    bus.Queue<PingEvent>(6);                              // queued during frame k+1
    bus.Process(Helpers::EventManager::PROCESS_MAX_TIME); // frame k+2
    EXPECT_EQ(TakeLog(), (Log{"A:3", "A:4"}));

    bus.Queue<PingEvent>(7);
    bus.Process(Helpers::EventManager::PROCESS_MAX_TIME);
    EXPECT_EQ(TakeLog(), (Log{"A:5", "A:6"}));
    bus.Process(Helpers::EventManager::PROCESS_MAX_TIME);
    EXPECT_EQ(TakeLog(), (Log{"A:7"}));
    EXPECT_EQ(bus.PendingCount(), 0u);
}

TEST_F(EventBusTest, ShouldLetOneSlowListenerOverrunTheBudgetOnlyOnce)
{
    Recorder& a = Make("A");
    a.action = [&](const BaseEvent& e) { now += Helpers::EventCast<PingEvent>(e)->seq == 1 ? 0.5 : 0.0; };
    bus.AddListener(&a, PingEvent::ID);
    bus.Queue<PingEvent>(1);
    bus.Queue<PingEvent>(2);
    // The budget cannot interrupt a delivery: ping 1 takes its whole 0.5 s, and only then does the
    // drain stop. Ping 2 is delivered by the next call, so the overrun does not carry over.
    bus.Process(Helpers::EventManager::PROCESS_MAX_TIME);
    EXPECT_EQ(TakeLog(), (Log{"A:1"}));
    bus.Process(Helpers::EventManager::PROCESS_MAX_TIME);
    EXPECT_EQ(TakeLog(), (Log{"A:2"}));
}

// Where the budget cut a drain is kept per frame, and a replay cuts there and nowhere else,
// whether its own machine is faster (the clock never moves) or slower (always over budget).
TEST_F(EventBusTest, ShouldReplayTheRecordedBudgetCutsWhateverTheClockSays)
{
    TestSupport::CleanProcess clean;
    Recorder& a = Make("A");
    double cost = 0.004; // each delivery [s]: a drain of 1/180 s stops after its second event
    // Captures the cost by reference, so the replays below can change it without attaching a new
    // action.
    a.action = [&](const BaseEvent&) { now += cost; };
    bus.AddListener(&a, PingEvent::ID);
    // Queues five pings, drains them over four frames and returns what each frame delivered. With
    // a map given, it also collects the cuts of each frame that had any.
    auto play = [&](std::map<int64_t, std::vector<Engine::BudgetCuts::Cut>>* cuts)
    {
        for (int seq = 1; seq <= 5; ++seq)
            bus.Queue<PingEvent>(seq);
        std::vector<Log> frames;
        for (int64_t frame = 0; frame < 4; ++frame)
        {
            // Has to come before Process, so that a cut belongs to the right frame. The numbers
            // start at 0 in each run, which lets a replay find the cuts of the live run.
            Engine::BudgetCuts::BeginFrame(frame);
            bus.Process(Helpers::EventManager::PROCESS_MAX_TIME);
            frames.push_back(TakeLog());
            if (cuts && !Engine::BudgetCuts::FrameCuts().empty())
                (*cuts)[frame] = Engine::BudgetCuts::FrameCuts();
        }
        return frames;
    };
    std::map<int64_t, std::vector<Engine::BudgetCuts::Cut>> cuts;
    const std::vector<Log> live = play(&cuts);
    // Frames 0 and 1 are cut after two pings each. Frame 2 has only ping 5 left and ends without a
    // cut.
    EXPECT_EQ(live, (std::vector<Log>{{"A:1", "A:2"}, {"A:3", "A:4"}, {"A:5"}, {}}));
    // Left to the clock, a cost of 0 would deliver all five pings in the first frame, and a cost
    // of 1 s would stop each drain after a single ping.
    for (double replayCost : {0.0, 1.0})
    {
        Engine::BudgetCuts::Replay(cuts);
        cost = replayCost;
        EXPECT_EQ(play(nullptr), live) << "each delivery costs " << replayCost << " s";
    }
}

TEST_F(EventBusTest, ShouldLetAnImmediateEventOvertakeQueuedOnes)
{
    Recorder& a = Make("A");
    bus.AddListener(&a, PingEvent::ID);
    bus.AddListener(&Make("P"), PongEvent::ID);
    a.action = [&](const BaseEvent& e)
    {
        if (Helpers::EventCast<PingEvent>(e)->seq == 1)
        {
            // The dispatch happens inside A's own call, so the lock must let the thread that holds
            // it enter again. P lands between A:1 and A:2 in the log.
            EXPECT_TRUE(bus.ProcessEventNow(PongEvent())); // re-enters the lock from inside a drain
        }
    };
    bus.Queue<PingEvent>(1);
    bus.Queue<PingEvent>(2);
    bus.Process(1.0f);
    EXPECT_EQ(TakeLog(), (Log{"A:1", "P", "A:2"}));
}

// Runs `probe` on another thread; true when it got through (the bus's lock was free).
bool CompletesOnAnotherThread(std::function<void()> probe)
{
    // Shared with the thread, which is detached and may still be running after this function has
    // given up waiting; the promise must not go away before it.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread(
        [probe = std::move(probe), done]
        {
            probe();
            done->set_value();
        })
        .detach();
    // The time limit turns a lock that is never released into a failed check, where joining the
    // thread would hang the test run. A free lock returns without using up the ten seconds.
    return finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST_F(EventBusTest, ShouldReleaseTheLockWhenAListenerThrowsDuringImmediateDispatch)
{
    Recorder& thrower = Make("T");
    thrower.action = [](const BaseEvent&) { throw std::runtime_error("listener failed"); };
    bus.AddListener(&Make("A"), PongEvent::ID);
    bus.AddListener(&thrower, PongEvent::ID);

    EXPECT_THROW(bus.ProcessEventNow(PongEvent()), std::runtime_error);
    EXPECT_EQ(TakeLog(), (Log{"T"})); // the listener below the thrower is not reached
    // The probe needs a thread of its own: the lock lets its holder enter again, so a call from
    // this thread would succeed even if the lock had been left held.
    EXPECT_TRUE(CompletesOnAnotherThread([this] { bus.AddListener(listeners["A"].get(), PingEvent::ID); }));
}

TEST_F(EventBusTest, ShouldKeepTheRestOfTheQueueWhenAListenerThrowsDuringTheDrain)
{
    Recorder& a = Make("A");
    a.action = [](const BaseEvent& e)
    {
        if (Helpers::EventCast<PingEvent>(e)->seq == 2)
        {
            throw std::runtime_error("listener failed");
        }
    };
    bus.AddListener(&a, PingEvent::ID);
    for (int seq = 1; seq <= 4; ++seq)
    {
        bus.Queue<PingEvent>(seq);
    }
    // Ping 2 counts as delivered although its listener threw, and is not tried again. Pings 3 and
    // 4 stay queued, and ping 5, added from the other thread, goes behind them.
    EXPECT_THROW(bus.Process(1.0f), std::runtime_error);
    EXPECT_EQ(TakeLog(), (Log{"A:1", "A:2"}));
    EXPECT_TRUE(CompletesOnAnotherThread([this] { bus.Queue<PingEvent>(5); }));

    bus.Process(1.0f);
    EXPECT_EQ(TakeLog(), (Log{"A:3", "A:4", "A:5"}));
}

TEST(EventBusThreads, ShouldSerialiseDispatchFromAnotherThreadWithTheDrain)
{
    // A callback thread dispatching immediately while the main thread drains: every event
    // arrives once and the listener never runs on two threads at the same time.
    EventBus bus;
    struct Counter final : IEventListener
    {
        void OnEvent(const BaseEvent&) override
        {
            // fetch_add returns the value before the addition, so anything but 0 means that
            // another thread is inside the listener at this moment.
            EXPECT_EQ(inside.fetch_add(1), 0);
            ++count;
            inside.fetch_sub(1);
        }
        std::atomic<int> inside{0};
        // A plain int on purpose of the check: it relies on the bus to keep the two threads apart,
        // and calls that overlapped could lose increments.
        int count = 0;
    } counter;
    // Subscribed before the thread starts, because events for an ID without a list would be
    // dropped and the total would fall short.
    bus.AddListener(&counter, PongEvent::ID);

    constexpr int EVENTS_PER_SIDE = 2000;
    std::thread sdk(
        [&]
        {
            for (int i = 0; i < EVENTS_PER_SIDE; ++i)
            {
                bus.ProcessEventNow(PongEvent());
            }
        });
    for (int i = 0; i < EVENTS_PER_SIDE; ++i)
    {
        bus.Queue<PongEvent>();
        bus.Process(1.0f);
    }
    // The count is read only after the thread has finished, and the bus and listener it uses are
    // locals that must outlive it. The total is 2 * 2000 = 4000.
    sdk.join();
    EXPECT_EQ(counter.count, 2 * EVENTS_PER_SIDE);
}

} // namespace
