// Work that runs until a real-time budget is spent (the event bus's drain) stops wherever the
// machine's speed says, so two runs of the same frames can stop in different places. Every such
// stop goes through here: in a live run the clock decides and each stop is kept for a recording;
// in a replay the recorded stops decide, whatever the clock says.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Engine
{
class BudgetCuts
{
public:
    struct Cut
    {
        int call = 0;      // which budgeted work of its frame, counted from 0
        int64_t after = 0; // items it finished before it stopped
        bool operator==(const Cut&) const = default;
    };

    // One piece of budgeted work: make one where the work starts, ask Stop after each item
    // while items remain.
    class Work
    {
    public:
        Work();
        // True when the work stops here. `overBudget`: whether the clock says so.
        bool Stop(bool overBudget);

    private:
        int m_call;
        int64_t m_done = 0;
    };

    // The runner, at the start of each frame: numbers calls from 0 again, forgets the last
    // frame's stops.
    static void BeginFrame(int64_t frame);
    // The stops of this frame so far (for the recording).
    static const std::vector<Cut>& FrameCuts();
    // Replays exactly these stops (by frame) and no others, whatever the clock says.
    static void Replay(std::map<int64_t, std::vector<Cut>> cuts);
    static bool Replaying();
    // A live run again, at frame 0.
    static void Reset();
};
} // namespace Engine
