// The Animator's state machine, pose and events, on a small rig built in code and on the
// character controller the game ships.
#include "engine/animation/Animator.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Engine;
using nlohmann::json;

namespace
{
// Drives an Animator with controllers written as JSON in the tests, and reads back state info,
// child angles, events and log lines. Small helpers build the clips and controllers, and the
// fixture builds a root with an arm and a leg for the tracks to turn. A typical test sets the
// controller, then parameters, then advances time in steps of DT, either by calling Update
// directly or through the world's frame loop. The data tests at the end need no animator: they
// hand broken JSON to the loaders or the asset check and match the error text.
constexpr float DT = 1.0f / 64.0f; // exact in binary, so times add up without drift [s]

// A failed parse is reported with the loader's own error text and returns null. EXPECT is used
// because gtest's ASSERT macros work only in functions that return void.
std::shared_ptr<AnimatorController> Controller(const json& j)
{
    std::string error;
    auto c = AnimatorController::FromJson(j, "test.json", error);
    EXPECT_TRUE(c) << error;
    return c;
}

// A clip that turns `path` about X from 0 to `degrees` over `length` seconds.
json TurnClip(const std::string& path, float degrees, float length, bool loop = false,
              json events = json::array())
{
    // nlohmann turns a brace list into an object when each item is a pair starting with a string,
    // and into an array otherwise. So {0.0, {0, 0, 0}} becomes a [time, value] key while
    // {"length", length} becomes a field. With two keys the angle at time t is degrees * t /
    // length.
    return {{"length", length},
            {"loop", loop},
            {"tracks", {{{"path", path}, {"rotation", {{0.0, {0, 0, 0}}, {length, {degrees, 0, 0}}}}}}},
            {"events", events}};
}

// Idle and "Swing" on one layer: a trigger swings, the swing returns at its end.
json SwingController()
{
    // Neither transition gives a duration, so each switches within one update. The exit time
    // counts in clip lengths: 1.0 on Swing is the end of its 0.5 s.
    return {{"parameters", {{{"name", "swing"}, {"type", "Trigger"}}}},
            {"layers",
             {{{"name", "Base Layer"},
               {"states",
                {{{"name", "Idle"},
                  {"clip", TurnClip("Arm", 10, 1.0f, true)},
                  {"transitions",
                   {{{"to", "Swing"}, {"conditions", {{{"parameter", "swing"}, {"mode", "If"}}}}}}}},
                 {{"name", "Swing"},
                  {"clip", TurnClip("Arm", -90, 0.5f)},
                  {"transitions", {{{"to", "Idle"}, {"exitTime", 1.0}}}}}}}}}}};
}

// Angle of a child's local rotation about X [degrees, -180..180].
float AngleX(Transform* t)
{
    const float a = Math::ToEuler(t->localRotation()).x;
    // Folds the upper half of the circle to negative angles, so 315 reads as -45 and can be
    // compared with the angle written in the clip.
    return a > 180.0f ? a - 360.0f : a;
}

// Stores each event as "name:string" in order of arrival, so one vector comparison checks names,
// strings, order and count. An event without a string leaves nothing after the colon, as in
// "Hit:".
class Recorder : public Behaviour, public AnimationEventReceiver
{
public:
    std::vector<std::string> names;
    void OnAnimationEvent(const AnimationEvent& e) override
    {
        names.push_back(e.name + ":" + e.stringParameter);
    }
};

struct AnimatorTest : ::testing::Test
{
    void SetUp() override
    {
        root = GameObject::Create("Character");
        // The child names must match the "path" of the tracks in the test clips, which is how a
        // track finds what it turns.
        arm = GameObject::Create("Arm", root->transform())->transform();
        leg = GameObject::Create("Leg", root->transform())->transform();
        animator = root->AddComponent<Animator>();
    }
    void Run(float seconds)
    {
        // Rounds to the nearest number of updates, so a quotient just under a whole number does
        // not lose one. Run(0.25f) makes 16 updates.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / DT)); ++i)
            animator->Update(DT);
    }
    TestSupport::CleanProcess clean; // before the world, so it outlives it
    World world;
    GameObject* root = nullptr;
    Transform* arm = nullptr;
    Transform* leg = nullptr;
    Animator* animator = nullptr;
};
} // namespace

TEST_F(AnimatorTest, WalksFromIdleToSwingAndBackOnATrigger)
{
    animator->SetController(Controller(SwingController()));
    Run(0.25f);
    AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_TRUE(info.IsName("Base Layer.Idle"));
    EXPECT_FALSE(info.IsName("Swing"));
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(info.length, 1.0f);
    // A quarter of the way through a turn from 0 to 10 degrees.
    EXPECT_NEAR(AngleX(arm), 2.5f, 0.01f);

    animator->SetTrigger("swing");
    // The update that takes the trigger enters Swing at time 0 and plays none of it. The 16
    // updates that follow therefore give exactly 0.25 s, half of the 0.5 s clip, and an angle of
    // -45.
    animator->Update(DT);
    info = animator->GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Swing"));
    EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Swing"));
    EXPECT_FALSE(animator->GetBool("swing")) << "the transition consumes its trigger";

    Run(0.25f);
    info = animator->GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Swing"));
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-5f);
    EXPECT_NEAR(AngleX(arm), -45.0f, 0.05f);

    Run(0.25f); // the swing ends: back to idle at the exit time
    info = animator->GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    // The swing reaches its end exactly on the last update, so no time is left over to carry into
    // Idle.
    EXPECT_NEAR(info.normalizedTime, 0.0f, 1e-5f);
    Run(0.5f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle")) << "no trigger, no second swing";
}

TEST_F(AnimatorTest, CrossFadeReportsTheSourceUntilItEnds)
{
    json c = SwingController();
    // Gives the Idle to Swing transition a fade of 0.125 s, which is 8 updates. The update that
    // takes the trigger starts the fade at 0, so 4 more bring it to one half and another 4 end it.
    c["layers"][0]["states"][0]["transitions"][0]["duration"] = 0.125;
    animator->SetController(Controller(c));
    animator->SetTrigger("swing");
    animator->Update(DT);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle"));
    EXPECT_TRUE(animator->GetNextStateInfo(0).IsName("Swing"));
    Run(0.0625f);
    EXPECT_NEAR(animator->GetTransitionProgress(0), 0.5f, 1e-5f);
    Run(0.0625f);
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Swing"));
    // The destination plays while it fades in, so it is already 0.125 s into its 0.5 s clip when
    // it becomes the current state.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.125f / 0.5f, 1e-5f);
}

TEST_F(AnimatorTest, LoopingStateOffersItsExitTimeOncePerPass)
{
    // Idle loops every second; the exit at 0.5 is taken only in a pass where "go" holds then.
    json c = {{"parameters", {{{"name", "go"}, {"type", "Bool"}}}},
              {"layers",
               {{{"name", "L"},
                 {"states",
                  {{{"name", "Idle"},
                    {"clip", TurnClip("Arm", 10, 1.0f, true)},
                    {"transitions",
                     {{{"to", "Next"},
                       {"exitTime", 0.5},
                       {"conditions", {{{"parameter", "go"}, {"mode", "If"}}}}}}}},
                   {{"name", "Next"}, {"clip", TurnClip("Arm", 10, 1.0f, true)}}}}}}}};
    animator->SetController(Controller(c));
    Run(0.75f);
    animator->SetBool("go", true); // after this pass's exit time
    Run(0.5f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle")) << "waits for the next pass";
    // A looping state's normalized time keeps counting across passes: 1.25 means one full pass and
    // a quarter of the second.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 1.25f, 1e-5f);
    // Moves the clock from 1.25 to one step beyond 1.5, past the second pass's exit point, this
    // time with the flag set.
    Run(0.25f + DT);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Next"));
}

TEST_F(AnimatorTest, ConditionsCompareParametersByMode)
{
    struct Case
    {
        const char* type;
        const char* mode;
        float threshold;
        json value;
        bool fires;
    };
    // The Greater row with 0.5 against 0.5 pins the comparison as strict. Both values are exact in
    // binary, so rounding can't decide that row.
    const Case cases[] = {
        {"Bool", "If", 0, true, true},          {"Bool", "If", 0, false, false},
        {"Bool", "IfNot", 0, false, true},      {"Float", "Greater", 0.5f, 0.6, true},
        {"Float", "Greater", 0.5f, 0.5, false}, {"Float", "Less", 0.5f, 0.4, true},
        {"Int", "Equals", 1, 1, true},          {"Int", "Equals", 1, 0, false},
        {"Int", "NotEqual", 1, 0, true},        {"Int", "Greater", 1, 2, true},
    };
    for (const Case& k : cases)
    {
        // State A has no clip and its transition no exit time, so the condition alone decides
        // whether one update reaches B. The name of the current state then tells whether it fired.
        json c = {
            {"parameters", {{{"name", "p"}, {"type", k.type}}}},
            {"layers",
             {{{"name", "L"},
               {"states",
                {{{"name", "A"},
                  {"transitions",
                   {{{"to", "B"},
                     {"conditions", {{{"parameter", "p"}, {"mode", k.mode}, {"threshold", k.threshold}}}}}}}},
                 {{"name", "B"}}}}}}}};
        // Setting a new controller starts over in state A, so a case that fired does not affect
        // the next.
        animator->SetController(Controller(c));
        // The parameter type picks both the setter and the way the JSON value is read; exactly one
        // of these lines runs per case.
        if (std::string(k.type) == "Bool") animator->SetBool("p", k.value.get<bool>());
        if (std::string(k.type) == "Float") animator->SetFloat("p", k.value.get<float>());
        if (std::string(k.type) == "Int") animator->SetInteger("p", k.value.get<int>());
        animator->Update(DT);
        EXPECT_EQ(animator->GetCurrentStateInfo(0).IsName("B"), k.fires)
            << k.type << " " << k.mode << " " << k.value;
    }
}

TEST_F(AnimatorTest, AnyStateTransitionDoesNotRestartItsOwnDestination)
{
    json c = {
        {"parameters", {{{"name", "dead"}, {"type", "Bool"}}}},
        {"layers",
         {{{"name", "L"},
           {"states", {{{"name", "Idle"}}, {{"name", "Death"}, {"clip", TurnClip("Arm", 90, 1.0f)}}}},
           {"anyState", {{{"to", "Death"}, {"conditions", {{{"parameter", "dead"}, {"mode", "If"}}}}}}}}}}};
    animator->SetController(Controller(c));
    animator->SetBool("dead", true);
    Run(0.5f);
    const AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
    EXPECT_TRUE(info.IsName("Death"));
    // The flag stays true for all 32 updates. The first enters Death at time 0 and the other 31
    // play it, giving 31/64. If the transition were taken again on each update, the time would
    // stay at 0.
    EXPECT_NEAR(info.normalizedTime, 0.5f - DT, 1e-5f) << "entered once, then kept playing";
}

TEST_F(AnimatorTest, AnyStateTransitionCutsIntoACrossFade)
{
    // Death must not wait for a long cross-fade to end.
    json c = {
        {"parameters", {{{"name", "walk"}, {"type", "Bool"}}, {{"name", "dead"}, {"type", "Bool"}}}},
        {"layers",
         {{{"name", "L"},
           {"states",
            {{{"name", "Idle"},
              {"transitions",
               {{{"to", "Walk"},
                 {"duration", 1.0},
                 {"conditions", {{{"parameter", "walk"}, {"mode", "If"}}}}}}}},
             {{"name", "Walk"}, {"clip", TurnClip("Leg", 30, 1.0f, true)}},
             {{"name", "Death"}, {"clip", TurnClip("Arm", 90, 1.0f)}}}},
           {"anyState", {{{"to", "Death"}, {"conditions", {{{"parameter", "dead"}, {"mode", "If"}}}}}}}}}}};
    animator->SetController(Controller(c));
    animator->SetBool("walk", true);
    // The first of these 16 updates starts the one-second fade and 15 advance it, so it is less
    // than a quarter done when Death is requested.
    Run(0.25f);
    // Must hold before going on: without a running fade, the checks below would say nothing about
    // cutting into one.
    ASSERT_TRUE(animator->IsInTransition(0));
    animator->SetBool("dead", true);
    animator->Update(DT);
    // The transition to Death has no duration, so it replaces the fade at once instead of starting
    // another.
    EXPECT_FALSE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Death"));
}

TEST_F(AnimatorTest, EventsFireOncePerPassAndReachReceivers)
{
    auto* rec = root->AddComponent<Recorder>();
    json step = json::array({{{"time", 0.0}, {"name", "Step"}, {"string", "L"}},
                             {{"time", 0.5}, {"name", "Step"}, {"string", "R"}}});
    json c = {{"layers",
               {{{"name", "L"},
                 {"states", {{{"name", "Walk"}, {"clip", TurnClip("Leg", 30, 1.0f, true, step)}}}}}}}};
    animator->SetController(Controller(c));
    // Covers two full passes and a quarter of the third. Steps are due at 0, 0.5, 1, 1.5 and 2 s,
    // hence five names, the first from the very start of the clip.
    Run(2.25f);
    EXPECT_EQ(rec->names, (std::vector<std::string>{"Step:L", "Step:R", "Step:L", "Step:R", "Step:L"}));

    // Drops the footsteps, so the next comparison sees only what the second controller sends.
    rec->names.clear();
    json once = json::array({{{"time", 0.25}, {"name", "Hit"}}});
    animator->SetController(Controller(
        {{"layers",
          {{{"name", "L"},
            {"states", {{{"name", "Swing"}, {"clip", TurnClip("Arm", 30, 0.5f, false, once)}}}}}}}}));
    // Six times the length of the 0.5 s clip, long enough for a repeat to show if time wrapped
    // around.
    Run(3.0f);
    EXPECT_EQ(rec->names, (std::vector<std::string>{"Hit:"})) << "a clip that does not loop fires once";
}

TEST_F(AnimatorTest, UpperLayerMixesByWeightInsideItsMask)
{
    // The upper layer turns the arm by 80 and the leg by 40, but its mask holds only the arm.
    json both = {{"length", 1.0},
                 {"tracks",
                  {{{"path", "Arm"}, {"rotation", {{0.0, {80, 0, 0}}}}},
                   {{"path", "Leg"}, {"rotation", {{0.0, {40, 0, 0}}}}}}}};
    json c = {{"layers",
               {{{"name", "Base Layer"},
                 {"states", {{{"name", "Idle"}, {"clip", TurnClip("Leg", 0, 1.0f, true)}}}}},
                {{"name", "Torso"},
                 {"weight", 0.5},
                 {"mask", {"Arm"}},
                 {"states", {{{"name", "Up"}, {"clip", both}}}}}}}};
    animator->SetController(Controller(c));
    EXPECT_EQ(animator->GetLayerIndex("Torso"), 1);
    EXPECT_EQ(animator->GetLayerIndex("Legs"), -1);
    animator->Update(DT);
    // No track of the base layer moves the arm, so the upper layer mixes with the rest pose: half
    // of the way from 0 to 80 is 40.
    EXPECT_NEAR(AngleX(arm), 40.0f, 0.05f);
    EXPECT_NEAR(AngleX(leg), 0.0f, 0.05f) << "outside the mask";
    animator->SetLayerWeight(1, 1.0f);
    animator->Update(DT);
    EXPECT_NEAR(AngleX(arm), 80.0f, 0.05f);
    // At weight 0 the arm must return to 0. Were the last mixed pose left in place, it would still
    // read 80.
    animator->SetLayerWeight(1, 0.0f);
    animator->Update(DT);
    EXPECT_NEAR(AngleX(arm), 0.0f, 0.05f) << "back to the rest pose";
}

TEST_F(AnimatorTest, BlendWeighsPoseAndLengthByItsParameter)
{
    // "still" holds the leg at 0 over 1 s; "stride" turns it to 60 over 0.5 s.
    json c = {{"parameters", {{{"name", "speed"}, {"type", "Float"}}}},
              {"layers",
               {{{"name", "L"},
                 {"states",
                  {{{"name", "Move"},
                    {"loop", true},
                    {"blend",
                     {{"parameter", "speed"},
                      {"motions",
                       {{{"threshold", 0.0}, {"clip", TurnClip("Leg", 0, 1.0f)}},
                        {{"threshold", 2.0},
                         {"clip",
                          {{"length", 0.5},
                           {"tracks", {{{"path", "Leg"}, {"rotation", {{0.0, {60, 0, 0}}}}}}}}}}}}}}}}}}}}};
    animator->SetController(Controller(c));
    // The parameter is placed between the thresholds 0 and 2. At speed 0.5 "stride" weighs 0.25,
    // so the angle is 0.25 * 60 = 15 and the length 0.75 * 1 + 0.25 * 0.5 = 0.875. Speeds -1 and 3
    // lie outside and give the same results as the nearest threshold.
    const struct
    {
        float speed, angle, length;
    } cases[] = {{-1.0f, 0.0f, 1.0f},  {0.0f, 0.0f, 1.0f},  {0.5f, 15.0f, 0.875f},
                 {1.0f, 30.0f, 0.75f}, {2.0f, 60.0f, 0.5f}, {3.0f, 60.0f, 0.5f}};
    for (const auto& k : cases)
    {
        animator->SetFloat("speed", k.speed);
        // One update per case is enough: "still" turns from 0 to 0 and "stride" has one key, so
        // the leg's angle does not depend on the time reached.
        animator->Update(DT);
        EXPECT_NEAR(AngleX(leg), k.angle, 0.05f) << k.speed;
        EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).length, k.length) << k.speed;
    }
}

TEST_F(AnimatorTest, PlayAndCrossFadeJumpByName)
{
    animator->SetController(Controller(SwingController()));
    // Play takes effect at once: the state and its start time are read back with no update in
    // between.
    animator->Play("Swing", 0, 0.5f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Swing"));
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).normalizedTime, 0.5f);
    animator->CrossFade("Idle", 0.25f);
    // One step of about 0.016 is far shorter than the fade of 0.25, so the transition is still
    // under way for the checks below.
    animator->Update(DT);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetNextStateInfo(0).IsName("Idle"));
    // The unknown name is tried while a fade runs, so the last check shows that the call neither
    // stops nor replaces it.
    animator->Play("Nowhere");
    EXPECT_TRUE(Log::Contains("no state \"Nowhere\"", LogLevel::Warning));
    EXPECT_TRUE(animator->IsInTransition(0)) << "an unknown state changes nothing";
}

TEST_F(AnimatorTest, PlaybackSpeedScalesTime)
{
    animator->SetController(Controller(SwingController()));
    animator->SetSpeed(2.0f);
    // 0.25 s at double speed is half of the one-second Idle clip. At speed 0 the same number of
    // updates leaves the time where it was.
    Run(0.25f);
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.5f, 1e-5f);
    animator->SetSpeed(0.0f);
    Run(0.25f);
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.5f, 1e-5f);
}

TEST_F(AnimatorTest, SwappingTheControllerRestartsAndRestoresTheRestPose)
{
    // Turned before anything animates, so the pose to restore is 5 degrees and can't be confused
    // with a plain reset to 0.
    arm->SetLocalEulerAngles({5, 0, 0}); // rest pose
    animator->SetController(Controller(SwingController()));
    animator->SetTrigger("swing");
    // One update takes the trigger and 15 play the swing: 15/64 s of 0.5 s puts the arm near -42,
    // well away from rest.
    Run(0.25f);
    EXPECT_LT(AngleX(arm), -30.0f);
    // Has no track for the arm, so only restoring the rest pose can bring it back to 5. The
    // parameter's default gives GetFloat something other than 0 to return.
    json legOnly = {
        {"parameters", {{{"name", "speed"}, {"type", "Float"}, {"default", 0.5}}}},
        {"layers",
         {{{"name", "Legs"}, {"states", {{{"name", "Walk"}, {"clip", TurnClip("Leg", 30, 1.0f, true)}}}}}}}};
    animator->SetController(Controller(legOnly));
    // Read with no update after the swap: the pose is restored within SetController itself.
    EXPECT_NEAR(AngleX(arm), 5.0f, 0.01f);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Walk"));
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.5f);
    EXPECT_FALSE(animator->HasParameter("swing"));
}

TEST_F(AnimatorTest, UnknownParameterWarnsOnceAndIsIgnored)
{
    animator->SetController(Controller(SwingController()));
    // Repeats the call as per-frame code would; one warning per name keeps such a slip from
    // filling the log.
    for (int i = 0; i < 3; ++i)
        animator->SetFloat("sped", 1.0f);
    EXPECT_EQ(Log::Count("no parameter \"sped\""), 1);
    animator->Update(DT);
    EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, SystemStepsOnlyEnabledAnimatorsEachFrame)
{
    animator->SetController(Controller(SwingController()));
    // One full world frame, so it is the animation system that updates the animator here, not the
    // test.
    auto frame = [&] { world.Step(DT, Time::RealtimeSinceStartup() + DT); };
    for (int i = 0; i < 16; ++i)
        frame();
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.25f, 1e-5f);
    animator->SetEnabled(false);
    for (int i = 0; i < 16; ++i)
        frame();
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.25f, 1e-5f)
        << "culled: holds its state and pose";
    animator->SetEnabled(true);
    // One frame after re-enabling adds just one step; the 16 frames spent disabled are not made
    // up.
    frame();
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 0.25f + DT, 1e-5f);
    // Two frames are given for the destruction to go through and the system to drop its entry.
    // Nothing below uses root or animator.
    Object::Destroy(root);
    frame();
    frame();
    EXPECT_EQ(world.GetSystem<AnimationSystem>()->AnimatorCount(), 0u);
}

// ---- broken data ----

TEST(AnimatorControllerData, BrokenControllersNameFileAndPath)
{
    // A valid clip for the duplicate name row, where the two states share a name but differ in
    // content.
    const json idle = {{"tracks", {{{"path", "A"}, {"rotation", {{0.0, {0, 0, 0}}}}}}}};
    struct Case
    {
        json controller;
        const char* expected;
    };
    // Each row holds one mistake. Indexes in the reported path count from 0, so the second state
    // of the first layer is $.layers[0].states[1]. Rows that start with "test.json: " check the
    // file name as well; shorter ones match just the part that matters.
    const Case cases[] = {
        {{{"layers", json::array()}}, "test.json: $.layers: a controller needs at least one layer"},
        {{{"layers",
           {{{"name", "L"},
             {"states", {{{"name", "A"}, {"transitions", {{{"to", "B"}, {"duration", 0.1}}}}}}}}}}},
         "test.json: $.layers[0].states[0].transitions[0].to: no state named \"B\" in layer \"L\""},
        {{{"layers",
           {{{"name", "L"}, {"states", {{{"name", "A"}}, {{"name", "B"}}}}, {"defaultState", "C"}}}}},
         "test.json: $.layers[0].defaultState: no state named \"C\""},
        {{{"layers", {{{"name", "L"}, {"states", {{{"name", "A"}, {"transitions", {{{"to", "A"}}}}}}}}}}},
         "needs an exit time"},
        {{{"parameters", {{{"name", "f"}, {"type", "Float"}}}},
          {"layers",
           {{{"name", "L"},
             {"states",
              {{{"name", "A"},
                {"transitions",
                 {{{"to", "A"}, {"conditions", {{{"parameter", "f"}, {"mode", "If"}}}}}}}}}}}}}},
         "$.layers[0].states[0].transitions[0].conditions[0].mode: mode If does not apply to a Float "
         "parameter"},
        {{{"layers",
           {{{"name", "L"},
             {"states",
              {{{"name", "A"},
                {"transitions",
                 {{{"to", "A"}, {"exitTime", 1}, {"conditions", {{{"parameter", "nope"}}}}}}}}}}}}}},
         "conditions[0].parameter: no parameter named \"nope\""},
        {{{"parameters", {{{"name", "p"}, {"type", "Number"}}}},
          {"layers", {{{"name", "L"}, {"states", {{{"name", "A"}}}}}}}},
         "$.parameters[0].type: unknown value \"Number\""},
        {{{"layers", {{{"name", "L"}, {"states", {{{"name", "A"}, {"clip", idle}}, {{"name", "A"}}}}}}}},
         "$.layers[0].states[1].name: a second state \"A\""},
        {{{"layers", {{{"name", "L"}, {"states", {{{"name", "A"}, {"speeed", 2}}}}}}}},
         "$.layers[0].states[0].speeed: unknown field"},
    };
    for (const Case& k : cases)
    {
        std::string error;
        // The loader reports failure by returning null and filling in the error. The string is new
        // for each case, so text from an earlier row can't satisfy a later one.
        EXPECT_FALSE(AnimatorController::FromJson(k.controller, "test.json", error)) << k.controller;
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    }
}

TEST(AnimationClipData, BrokenClipsNameFileAndPath)
{
    struct Case
    {
        json clip;
        const char* expected;
    };
    // The path points at the value at fault: with key times 0.5 and then 0.2 it is the second key,
    // rotation[1]. Within a key, index 0 is the time and index 1 the value, so a short position
    // shows as position[0][1].
    const Case cases[] = {
        {{{"tracks", {{{"path", "A"}, {"rotation", {{0.5, {0, 0, 0}}, {0.2, {0, 0, 0}}}}}}}},
         "clip.json: $.tracks[0].rotation[1]: key times must increase"},
        {{{"tracks", {{{"path", "A"}, {"position", {{0.0, {0, 0}}}}}}}},
         "clip.json: $.tracks[0].position[0][1]: expected an array of 3 numbers"},
        {{{"tracks", {{{"path", "A"}}}}},
         "clip.json: $.tracks[0]: a track needs position, rotation or scale keys"},
        {{{"tracks", {{{"path", "A"}, {"rotation", {{0.0, {0, 0, 0}}}}, {"interpolation", "Cubic"}}}}},
         "$.tracks[0].interpolation: unknown value \"Cubic\""},
        {{{"length", 0.5}, {"tracks", {{{"path", "A"}, {"rotation", {{1.0, {0, 0, 0}}}}}}}},
         "$.length: keys or events lie after the end of the clip"},
        {{{"events", {{{"time", 0.1}}}}}, "clip.json: $.events[0]: missing \"name\""},
        {{{"tracks", {{{"path", "A"}, {"rotation", {{0.0, {{"quat", {0, 0, 0, 0}}}}}}}}}}, "zero quaternion"},
    };
    for (const Case& k : cases)
    {
        std::string error;
        EXPECT_FALSE(AnimationClip::FromJson(k.clip, "clip.json", error)) << k.clip;
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    }
}

TEST(AnimationAssetCheck, AssetsCheckReportsBrokenClipsAndControllers)
{
    namespace fs = std::filesystem;
    // A separate folder for each process, so that test processes running side by side don't remove
    // each other's files.
    const fs::path root = fs::temp_directory_path() / ("tollbrook-anim-check-" + std::to_string(::getpid()));
    fs::create_directories(root / "animation/clips");
    fs::create_directories(root / "animation/controllers");
    auto write = [&](const char* path, const char* text) { std::ofstream(root / path) << text; };
    write("animation/clips/ok.json", R"({"tracks": [{"path": "A", "rotation": [[0, [0, 0, 0]]]}]})");
    write("animation/clips/bad.json", R"({"tracks": [{"path": "A", "rotation": [[0, [0, 0]]]}]})");
    // The controller is well formed; only the clip it refers to is absent. That makes the check
    // follow references as well as parse files.
    write("animation/controllers/uses_missing.json",
          R"({"layers": [{"name": "L", "states": [{"name": "S", "clip": "animation/clips/gone.json"}]}]})");
    const std::vector<std::string> problems = Assets::CheckAll(root.string());
    // Done before the ASSERT, which leaves the test when it fails and would leave the folder
    // behind.
    fs::remove_all(root);
    ASSERT_EQ(problems.size(), 2u) << ::testing::PrintToString(problems);
    // Joins both messages so the checks don't depend on the order in which files are visited. The
    // size check above makes the two indexes valid.
    std::string all = problems[0] + "\n" + problems[1];
    EXPECT_NE(
        all.find("animation/clips/bad.json: $.tracks[0].rotation[0][1]: expected an array of 3 numbers"),
        std::string::npos)
        << all;
    EXPECT_NE(all.find("animation/controllers/uses_missing.json: $.layers[0].states[0].clip: left out "
                       "animation/clips/gone.json, which can't be loaded"),
              std::string::npos)
        << all;
}
