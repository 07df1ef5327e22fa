// The one callback list: its rule for changes during a call, and tokens that unsubscribe.
#include "engine/core/Signal.h"

#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Engine::Signal;
using Engine::Subscription;

// Exercises a callback list whose subscriptions last as long as the tokens it hands out. Callbacks
// write to a vector or counter captured by reference, and the tests compare what ran with what was
// expected. They cover call order, changes made from inside a running call, moved tokens, and
// either the token or the list being destroyed first. The vectors and counters are declared before
// the tokens, so they outlive the callbacks that write to them.
TEST(SignalTest, ShouldCallSubscribersInOrderUntilTheirTokenGoes)
{
    Signal<int> signal;
    std::vector<int> calls;
    Subscription a = signal.Subscribe([&](int v) { calls.push_back(10 + v); });
    {
        Subscription b = signal.Subscribe([&](int v) { calls.push_back(20 + v); });
        signal.Invoke(1);
    }
    // b ended with the inner block, so this call reaches a alone and adds 10 + 2 = 12 after the 11
    // and 21 of the first call.
    signal.Invoke(2);
    EXPECT_EQ(calls, (std::vector<int>{11, 21, 12}));
    EXPECT_EQ(signal.Count(), 1u);
}

// Each case changes the list from inside the first subscriber's call.
struct DuringCallCase
{
    const char* name;
    enum
    {
        RemoveLater,
        RemoveSelf,
        AddNew,
        ClearAll
    } action;
    // The labels pushed by two successive Invoke calls on the same signal; the second list shows
    // what the change left behind.
    std::vector<std::string> firstCall;
    std::vector<std::string> secondCall;
};
TOLLBROOK_PRINT_CASE_AS_LABEL(DuringCallCase, name)

class SignalDuringCallTest : public testing::TestWithParam<DuringCallCase>
{
};

TEST_P(SignalDuringCallTest, ShouldFollowTheOneRule)
{
    const DuringCallCase& c = GetParam();
    Signal<> signal;
    std::vector<std::string> calls;
    Subscription second, added;
    // The lambda captures first inside its own initializer. That works because it touches first no
    // earlier than Invoke, when the token has been assigned.
    Subscription first = signal.Subscribe(
        [&]
        {
            calls.push_back("first");
            switch (c.action)
            {
            case DuringCallCase::RemoveLater:
                second.Reset();
                break;
            case DuringCallCase::RemoveSelf:
                // Drops the subscription whose callback is running right now; second must still be
                // called in this pass.
                first.Reset();
                break;
            case DuringCallCase::AddNew:
                // Without this guard the second Invoke would subscribe again, and the assignment
                // would drop the subscriber added in the first pass.
                if (!added)
                {
                    added = signal.Subscribe([&] { calls.push_back("added"); });
                }
                break;
            case DuringCallCase::ClearAll:
                signal.Clear();
                break;
            }
        });
    second = signal.Subscribe([&] { calls.push_back("second"); });
    signal.Invoke();
    EXPECT_EQ(calls, c.firstCall);
    calls.clear();
    signal.Invoke();
    EXPECT_EQ(calls, c.secondCall);
}

// The last argument makes each case's name part of the test name, so GoogleTest needs the names to
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignalDuringCallTest,
    testing::Values(
        DuringCallCase{"RemovedDuringACallIsNotCalled", DuringCallCase::RemoveLater, {"first"}, {"first"}},
        DuringCallCase{
            "RemovingItselfFinishesItsCall", DuringCallCase::RemoveSelf, {"first", "second"}, {"second"}},
        DuringCallCase{"AddedDuringACallWaitsForTheNext",
                       DuringCallCase::AddNew,
                       {"first", "second"},
                       {"first", "second", "added"}},
        DuringCallCase{"ClearedDuringACallStopsIt", DuringCallCase::ClearAll, {"first"}, {}}),
    [](const testing::TestParamInfo<DuringCallCase>& info) { return std::string(info.param.name); });

TEST(SignalTest, ShouldNotCallASubscriberDestroyedBeforeTheCall)
{
    struct Listener
    {
        // The callback holds the caller's counter and not the listener; the token member
        // unsubscribes it when the listener is destroyed.
        explicit Listener(Signal<>& s, int& hits) : token(s.Subscribe([&hits] { ++hits; })) {}
        Subscription token;
    };
    Signal<> signal;
    int hits = 0;
    auto listener = std::make_unique<Listener>(signal, hits);
    listener.reset();
    signal.Invoke();
    EXPECT_EQ(hits, 0);
    EXPECT_TRUE(signal.Empty());
}

TEST(SignalTest, ShouldKeepOneSubscriptionWhenTheTokenMoves)
{
    Signal<> signal;
    int hits = 0;
    Subscription moved;
    {
        Subscription original = signal.Subscribe([&] { ++hits; });
        moved = std::move(original);
        // The moved-from token must be empty, or its destructor at the end of this block would
        // unsubscribe the callback that moved now holds.
        EXPECT_FALSE(original);
    }
    signal.Invoke();
    EXPECT_EQ(hits, 1);
    // Assigning an empty token over a live one ends the subscription, so hits stays at 1.
    moved = Subscription();
    signal.Invoke();
    EXPECT_EQ(hits, 1);
}

TEST(SignalTest, ShouldLetATokenOutliveItsList)
{
    Subscription token;
    {
        Signal<> signal;
        token = signal.Subscribe([] {});
        EXPECT_TRUE(token);
    }
    EXPECT_FALSE(token);
    token.Reset(); // nothing to reach, nothing breaks
}

TEST(SignalTest, ShouldSurviveItsOwnerDestroyedDuringACall)
{
    auto owner = std::make_unique<Signal<>>();
    int after = 0;
    // The callback destroys the signal while its Invoke is still on the stack, so Invoke must not
    // read the freed object once the callback returns.
    Subscription a = owner->Subscribe([&] { owner.reset(); });
    Subscription b = owner->Subscribe([&] { ++after; });
    owner->Invoke();
    EXPECT_EQ(after, 0); // the list went with its owner, so the rest is not called
}

} // namespace
