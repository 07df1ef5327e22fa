/*
 * Numbers each Work in order of construction within a frame and counts its items, so a stop is
 * known by that pair. Live stops join the frame's list; replayed ones are looked up by frame. Both
 * runs must therefore create their Works in the same order after BeginFrame.
 */
#include "engine/core/BudgetCuts.h"

#include <algorithm>

namespace Engine
{
namespace
{
using Cut = BudgetCuts::Cut;

struct State
{
    int64_t frame = 0;
    int nextCall = 0;
    std::vector<Cut> cuts; // this frame's
    bool replaying = false;
    std::map<int64_t, std::vector<Cut>> replay;
};

State& S()
{
    static State s;
    return s;
}
} // namespace

BudgetCuts::Work::Work() : m_call(S().nextCall++) {}

bool BudgetCuts::Work::Stop(bool overBudget)
{
    // Counted before the test, so a stop after the third item is kept with 3 and matches when the
    // count reaches 3 again.
    ++m_done;
    State& s = S();
    if (s.replaying)
    {
        const auto it = s.replay.find(s.frame);
        if (it == s.replay.end()) return false;
        const Cut here{m_call, m_done};
        return std::find(it->second.begin(), it->second.end(), here) != it->second.end();
    }
    if (overBudget) s.cuts.push_back({m_call, m_done});
    return overBudget;
}

void BudgetCuts::BeginFrame(int64_t frame)
{
    State& s = S();
    s.frame = frame;
    s.nextCall = 0;
    s.cuts.clear();
}

const std::vector<BudgetCuts::Cut>& BudgetCuts::FrameCuts()
{
    return S().cuts;
}

void BudgetCuts::Replay(std::map<int64_t, std::vector<Cut>> cuts)
{
    S().replaying = true;
    S().replay = std::move(cuts);
}

bool BudgetCuts::Replaying()
{
    return S().replaying;
}

void BudgetCuts::Reset()
{
    S() = State{};
}
} // namespace Engine
