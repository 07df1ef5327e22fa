// The character controller the game ships (assets/animation/controllers/character.json), driven
// through the world's frame loop the way the character components drive it.
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
// Plays the shipped character controller on a rig of named children and checks how its base and
// torso layers work side by side. The fixture builds the rig, loads the controller and looks up
// the torso layer; tests then set parameters, run whole world frames and ask which state a layer
// is in or how many events arrived. The remaining tests load the animation assets from disk and
// build animators from object templates, with the controller present and with it missing.
constexpr float DT = 1.0f / 64.0f; // [s]

// Sits on the same object as the animator and keeps event names in order of arrival. Count
// compares whole names and covers everything since the fixture was built.
class StepCounter : public Behaviour, public AnimationEventReceiver
{
public:
    std::vector<std::string> events;
    void OnAnimationEvent(const AnimationEvent& e) override { events.push_back(e.name); }
    int Count(const std::string& name) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), name));
    }
};

struct CharacterControllerTest : ::testing::Test
{
    void SetUp() override
    {
        root = GameObject::Create("Character");
        // The rig of assets/animation/README.md.
        Transform* body = Child("Body", root->transform(), {0, 0, 0});
        // Positions are relative to the parent, so the head at 0.55 above the torso ends up 1.45
        // above the root.
        Transform* torso = Child("Torso", body, {0, 0.9f, 0});
        Child("Head", torso, {0, 0.55f, 0});
        Child("Arm.L", torso, {-0.3f, 0.4f, 0});
        armR = Child("Arm.R", torso, {0.3f, 0.4f, 0});
        Child("Leg.L", body, {-0.15f, 0.9f, 0});
        legR = Child("Leg.R", body, {0.15f, 0.9f, 0});
        events = root->AddComponent<StepCounter>();
        animator = root->AddComponent<Animator>();
        AssetRef<AnimatorController> controller;
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // controller.
        ASSERT_TRUE(controller.Load("animation/controllers/character.json", error)) << error;
        animator->SetController(controller);
        // Looked up once the controller is set, since the layers come from it. An unknown layer
        // would give -1.
        torsoLayer = animator->GetLayerIndex("Torso");
    }
    static Transform* Child(const char* name, Transform* parent, Vec3 position)
    {
        Transform* t = GameObject::Create(name, parent)->transform();
        t->SetLocalPosition(position);
        return t;
    }
    void Frames(float seconds)
    {
        // Rounds to whole frames: 0.1 s is 6.4 steps and runs 6 frames, 0.2 s is 12.8 and runs 13.
        // The expected times below count in frames for this reason.
        for (int i = 0; i < static_cast<int>(std::lround(seconds / DT)); ++i)
            world.Step(DT, Time::RealtimeSinceStartup() + DT);
    }
    bool BaseIs(const char* state) const { return animator->GetCurrentStateInfo(0).IsName(state); }
    bool TorsoIs(const char* state) const { return animator->GetCurrentStateInfo(torsoLayer).IsName(state); }

    TestSupport::CleanProcess clean; // before the world, so it outlives it
    World world;
    GameObject* root = nullptr;
    Transform* armR = nullptr;
    Transform* legR = nullptr;
    StepCounter* events = nullptr;
    Animator* animator = nullptr;
    int torsoLayer = -1;
};
} // namespace

TEST_F(CharacterControllerTest, SpeedBlendsIdleIntoWalkWithFootsteps)
{
    Frames(0.5f);
    EXPECT_TRUE(BaseIs("Locomotion"));
    const Quat idleLeg = legR->localRotation();
    // The quaternion 1, 0, 0, 0 is no rotation, so this measures how far idle turns the leg from
    // its unturned pose.
    EXPECT_LT(Math::Angle(idleLeg, Quat(1, 0, 0, 0)), 0.5f) << "idle keeps the legs still";

    animator->SetFloat("speed", 1.0f);
    float swing = 0.0f;           // [degrees] widest leg swing seen
    // 102 frames last 1.59 s, just short of two cycles of 0.8 s. The four footsteps expected below
    // are two per cycle.
    for (int i = 0; i < 102; ++i) // two walk cycles
    {
        Frames(DT);
        // Keeps the maximum because the leg swings to and fro, and a single sample could catch it
        // anywhere in between.
        swing = std::max(swing, Math::Angle(legR->localRotation(), idleLeg));
    }
    EXPECT_NEAR(swing, 30.0f, 1.0f);
    EXPECT_TRUE(BaseIs("Locomotion"));
    EXPECT_FLOAT_EQ(animator->GetCurrentStateInfo(0).length, 0.8f) << "at full speed the walk sets the pace";
    EXPECT_EQ(events->Count("Footstep"), 4);
}

TEST_F(CharacterControllerTest, SwingRunsOnTheTorsoLayerWhileTheLegsWalk)
{
    ASSERT_EQ(torsoLayer, 1);
    animator->SetFloat("speed", 1.0f);
    Frames(0.25f);
    const Quat restArm = armR->localRotation();
    EXPECT_TRUE(TorsoIs("Empty"));

    // What the character's swing request does: the flag stays set for 0.1 s.
    animator->SetBool("isAttacking", true);
    Frames(0.1f);
    animator->SetBool("isAttacking", false);
    EXPECT_TRUE(TorsoIs("Swing Axe"));
    EXPECT_TRUE(animator->GetCurrentStateInfo(torsoLayer).IsName("Torso.Swing Axe"));
    // Six frames: the request, four frames of cross-fade (0.05 s), then the swing runs alone.
    EXPECT_NEAR(animator->GetCurrentStateInfo(torsoLayer).normalizedTime, 5 * DT / 0.9f, 1e-4f);

    Frames(0.2f); // the axe is held out, wound up to the right
    EXPECT_GT(Math::Angle(armR->localRotation(), restArm), 60.0f);
    EXPECT_TRUE(BaseIs("Locomotion")) << "the legs keep walking";

    // 51 more frames bring the swing to 69/64, about 1.08 s, which is past the 0.9 s clip and the
    // way back to Empty.
    Frames(0.8f);
    EXPECT_TRUE(TorsoIs("Empty"));
    EXPECT_FALSE(animator->IsInTransition(torsoLayer));
    EXPECT_EQ(events->Count("SwingHit"), 1);
    // Waits once more after the return, so a second swing from the same request would show.
    Frames(0.5f);
    EXPECT_TRUE(TorsoIs("Empty")) << "one request, one swing";
}

TEST_F(CharacterControllerTest, DeathKindFollowsTypeDeathAndReviveReturnsToLocomotion)
{
    const struct
    {
        int typeDeath;
        const char* state;
    } cases[] = {{0, "Death"}, {1, "Death Explosion"}};
    for (const auto& k : cases)
    {
        // Kind and flag are both set before a frame runs, so the transition sees them together.
        animator->SetInteger("type_death", k.typeDeath);
        animator->SetBool("death", true);
        Frames(1.5f);
        EXPECT_TRUE(BaseIs(k.state)) << k.typeDeath;
        EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsTag("Dead"));
        // 96 frames outlast the clip, and the time goes on past 1. Entering the state again would
        // set it back.
        EXPECT_GT(animator->GetCurrentStateInfo(0).normalizedTime, 1.0f)
            << "entered once, holds the last pose";

        animator->SetTrigger("takeDamage");
        Frames(0.1f);
        EXPECT_TRUE(BaseIs(k.state)) << "the dead take no hits";
        // No transition took this trigger, so it is still set. Left that way, it could play a hit
        // once the character is back in Locomotion.
        animator->ResetTrigger("takeDamage");

        // The flag is cleared before reviving, since a death condition that still holds could
        // claim the character again. Each case ends in Locomotion, where the next one starts.
        animator->SetBool("death", false);
        animator->SetTrigger("revive");
        Frames(0.2f);
        EXPECT_TRUE(BaseIs("Revive"));
        Frames(1.0f);
        EXPECT_TRUE(BaseIs("Locomotion"));
    }
}

TEST_F(CharacterControllerTest, HitsAndVictoryPlayTheirStates)
{
    animator->SetTrigger("takeDamage");
    Frames(0.1f);
    EXPECT_TRUE(BaseIs("Take Damage"));
    // A hit is a trigger and its state ends by itself. The win below is a Bool, which the test has
    // to clear before Locomotion returns.
    Frames(0.5f);
    EXPECT_TRUE(BaseIs("Locomotion"));

    animator->SetBool("win", true);
    Frames(0.5f);
    EXPECT_TRUE(BaseIs("Win"));
    animator->SetBool("win", false);
    Frames(0.5f);
    EXPECT_TRUE(BaseIs("Locomotion"));
    // The check comes last, after hit and win clips have played, so a track whose path matches no
    // child would have been logged by now.
    EXPECT_EQ(Log::Count("no child"), 0) << "the rig has every animated child";
}

TEST(AnimationAssets, EveryShippedClipAndControllerLoads)
{
    namespace fs = std::filesystem;
    // Counts what was loaded, so that empty folders fail the test instead of passing without
    // checking anything.
    int files = 0;
    for (const char* folder : {"animation/clips", "animation/controllers"})
        for (const auto& entry : fs::directory_iterator(fs::path(Assets::Root()) / folder))
        {
            if (entry.path().extension() != ".json") continue;
            // Assets are named relative to the asset root, as in
            // "animation/controllers/character.json", while the directory entry holds the full
            // path.
            const std::string path = std::string(folder) + "/" + entry.path().filename().string();
            std::string error;
            if (std::string(folder) == "animation/clips")
                EXPECT_TRUE(AnimationClip::LoadAsset(path, error)) << error;
            else
                EXPECT_TRUE(AnimatorController::LoadAsset(path, error)) << error;
            ++files;
        }
    EXPECT_GT(files, 0) << "no animation assets under " << Assets::Root();
}

TEST(AnimatorTemplate, TemplateWithTheCharacterControllerAnimatesOnceBuilt)
{
    TestSupport::CleanProcess clean;
    World world;
    const auto t = Template::FromJson(nlohmann::json::parse(R"({
        "name": "Hero",
        "components": [{"type": "Animator", "m_controller": "animation/controllers/character.json", "m_speed": 2}],
        "children": [{"name": "Body", "children": [
            {"name": "Torso", "position": [0, 0.9, 0], "children": [
                {"name": "Head", "position": [0, 0.55, 0]},
                {"name": "Arm.L", "position": [-0.3, 0.4, 0]},
                {"name": "Arm.R", "position": [0.3, 0.4, 0]}]},
            {"name": "Leg.L", "position": [-0.15, 0.9, 0]},
            {"name": "Leg.R", "position": [0.15, 0.9, 0]}]}]})"),
                                      "hero.json");
    GameObject* hero = Instantiate(*t);
    ASSERT_TRUE(hero);
    auto* animator = hero->GetComponent<Animator>();
    ASSERT_TRUE(animator && animator->controller());
    EXPECT_FLOAT_EQ(animator->speed(), 2.0f);
    animator->SetFloat("speed", 1.0f);
    for (int i = 0; i < 16; ++i)
        world.Step(DT, Time::RealtimeSinceStartup() + DT);
    // 16 frames are 0.25 s, doubled by the template's speed of 2, over the 0.8 s walk: 0.625. The
    // result confirms that both the controller and the speed came through from the JSON.
    EXPECT_NEAR(animator->GetCurrentStateInfo(0).normalizedTime, 16 * DT * 2.0f / 0.8f, 1e-4f);
    EXPECT_EQ(Log::Count("no child"), 0);

    // A copy of the live tree animates its own children.
    GameObject* copy = Instantiate(hero);
    ASSERT_TRUE(copy);
    world.Step(DT, Time::RealtimeSinceStartup() + DT);
    EXPECT_TRUE(copy->GetComponent<Animator>()->GetCurrentStateInfo(0).IsName("Locomotion"));
    EXPECT_EQ(Log::Count("no child"), 0);
}

// A controller (or a state's clip) that can't be loaded costs only itself: the animator stays,
// without it, and the object is built; the error names the file and the JSON path.
TEST(AnimatorTemplate, AMissingControllerOrClipIsLeftOutAndTheObjectIsBuilt)
{
    World world;
    // This test has no CleanProcess, so it empties the captured log itself; a "no parameter" line
    // from an earlier test would spoil the count below.
    Log::ClearCapture();
    const auto t = Template::FromJson(
        nlohmann::json::parse(
            R"({"name": "X", "components": [{"type": "Animator", "m_controller": "animation/controllers/none.json"}]})"),
        "bad.json");
    GameObject* x = Instantiate(*t);
    // The object must exist in spite of the missing controller, and the lines below rely on it.
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->GetComponent<Animator>()->controller());
    EXPECT_TRUE(Log::Contains(
        "bad.json: $.components[0].m_controller: left out animation/controllers/none.json", LogLevel::Error));
    x->GetComponent<Animator>()->SetFloat("speed", 1.0f);
    EXPECT_EQ(Log::Count("no parameter"), 0); // nothing to miss without a controller

    std::string error;
    const auto controller = AnimatorController::FromJson(
        nlohmann::json::parse(
            R"({"layers": [{"name": "L", "states": [{"name": "A", "clip": "animation/clips/none.json"}]}]})"),
        "test.json", error);
    // Contrast with the broken JSON cases: a clip that can't be loaded is logged and left out, yet
    // the controller is still returned.
    ASSERT_TRUE(controller) << error;
    EXPECT_TRUE(Log::Contains("test.json: $.layers[0].states[0].clip: left out animation/clips/none.json",
                              LogLevel::Error));
}
