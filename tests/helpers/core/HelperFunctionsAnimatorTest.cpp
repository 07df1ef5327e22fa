// HelperFunctions on an animator: "playing" is anything but resting in the idle state, and the
// clip end needs the layer out of any cross-fade.
#include "helpers/core/HelperFunctions.h"

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Engine;
using Helpers::HelperFunctions;
using nlohmann::json;

// With this step the 0.125 s fade takes exactly 8 updates and the 0.5 s swing 32, so the summed
// time carries no rounding error.
constexpr float DT = 1.0f / 64.0f; // [s], exact in binary

// The track is bound by name, so "Arm" must match the child that SetUp creates under the animator.
json Clip(float length, bool loop)
{
    return {{"length", length},
            {"loop", loop},
            {"tracks", {{{"path", "Arm"}, {"rotation", {{0.0, {0, 0, 0}}, {length, {45, 0, 0}}}}}}}};
}

// Idle loops; a trigger cross-fades (0.125 s) into a half-second swing that returns at its end.
json SwingController()
{
    // Swing lists no transitions and its clip does not loop, so a layer that gets there stays
    // there, which the clip end check needs.
    return {{"parameters", {{{"name", "swing"}, {"type", "Trigger"}}}},
            {"layers",
             {{{"name", "Base Layer"},
               {"states",
                {{{"name", "Idle"},
                  {"clip", Clip(1.0f, true)},
                  {"transitions",
                   {{{"to", "Swing"},
                     {"duration", 0.125},
                     {"conditions", {{{"parameter", "swing"}, {"mode", "If"}}}}}}}},
                 {{"name", "Swing"}, {"clip", Clip(0.5f, false)}}}}}}}};
}

class HelperFunctionsAnimatorTest : public ::testing::Test
{
protected:
    // No controller is set here, so a test starts with an animator that has no states.
    void SetUp() override
    {
        GameObject* root = GameObject::Create("Character");
        GameObject::Create("Arm", root->transform());
        animator = root->AddComponent<Animator>();
    }
    void Run(float seconds)
    {
        // Rounding gives 16 updates for 0.25 s; a plain cast could lose one if the quotient fell
        // just short of a whole number.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / DT)); ++i)
        {
            animator->Update(DT);
        }
    }
    TestSupport::CleanProcess clean; // before the world, so it outlives it
    World world;
    Animator* animator = nullptr;
};

TEST_F(HelperFunctionsAnimatorTest, ShouldCallTheAnimatorPlayingUnlessItRestsInTheIdleState)
{
    EXPECT_FALSE(HelperFunctions::IsAnimatorPlaying(animator, "Idle", 0)) << "no controller: no state at all";
    std::string error;
    auto controller = AnimatorController::FromJson(SwingController(), "swing.json", error);
    ASSERT_TRUE(controller) << error;
    animator->SetController(controller);
    Run(0.25f);
    EXPECT_FALSE(HelperFunctions::IsAnimatorPlaying(animator, "Idle", 0));
    EXPECT_FALSE(HelperFunctions::IsAnimatorAtClipEnd(animator, 0));

    animator->SetTrigger("swing");
    // One update takes up the trigger and covers at most 1/64 s of the 0.125 s fade, so the layer
    // is still between both states.
    animator->Update(DT);
    ASSERT_TRUE(animator->IsInTransition(0));
    EXPECT_TRUE(HelperFunctions::IsAnimatorPlaying(animator, "Idle", 0)) << "leaving idle counts as playing";

    // After 17 updates, about 0.27 s, the fade is over but the 0.5 s clip is not.
    Run(0.25f);
    EXPECT_TRUE(HelperFunctions::IsAnimatorPlaying(animator, "Idle", 0));
    EXPECT_FALSE(HelperFunctions::IsAnimatorAtClipEnd(animator, 0));
    // Now 49 updates, about 0.77 s, have passed: more than fade and clip added together (0.625 s).
    Run(0.5f); // the swing holds its last pose
    EXPECT_TRUE(HelperFunctions::IsAnimatorAtClipEnd(animator, 0));

    EXPECT_FALSE(HelperFunctions::IsAnimatorPlaying(animator, "Idle", 5)) << "a layer it does not have";
    EXPECT_FALSE(HelperFunctions::IsAnimatorAtClipEnd(nullptr, 0));
}

} // namespace
