// Input scripts: parsing, per-frame delivery and the primary pointer.
#include "engine/platform/InputScript.h"
#include "engine/core/Input.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(InputScript, ParsesEveryEventKindByFrame)
{
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse(R"({"frame":12,"pointer":"down","x":270,"y":720}

{"frame":12,"pointer":"move","x":280,"y":700,"id":0}
{"frame":30,"key":"back"}
{"frame":40,"focus":false}
{"frame":50,"pause":true}
{"frame":60,"online":false}
{"frame":900,"quit":true})",
                        "s.jsonl", error))
        << error;
    const PlatformEvents f12 = s.EventsFor(12);
    ASSERT_EQ(f12.pointers.size(), 2u);
    EXPECT_EQ(f12.pointers[0].type, PointerEvent::Type::Down);
    EXPECT_EQ(f12.pointers[0].position, Vec2(270, 720));
    EXPECT_TRUE(s.EventsFor(30).backKey);
    EXPECT_TRUE(s.EventsFor(40).focusChanged);
    EXPECT_FALSE(s.EventsFor(40).hasFocus);
    EXPECT_TRUE(s.EventsFor(50).paused);
    EXPECT_FALSE(s.EventsFor(60).online);
    EXPECT_TRUE(s.EventsFor(900).quitRequested);
    EXPECT_TRUE(s.EventsFor(13).pointers.empty());
}

TEST(InputScript, BadLinesNameTheLineAndTheProblem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"{\"frame\":1,\"pointer\":\"press\",\"x\":1,\"y\":1}", "s:1: unknown pointer action \"press\""},
        {"{\"pointer\":\"down\",\"x\":1,\"y\":1}", "s:1: \"frame\" must be a whole number"},
        {"{\"frame\":-1,\"key\":\"back\"}", "s:1: \"frame\" must be a whole number of 0 or more"},
        {"{\"frame\":1,\"pointer\":\"down\",\"x\":1}", "s:1: a pointer event needs numbers \"x\" and \"y\""},
        {"\n{\"frame\":1,\"key\":\"home\"}", "s:2: unknown key \"home\""},
        {"{\"frame\":1,\"focus\":\"no\"}", "s:1: \"focus\" must be true or false"},
        {"{\"frame\":1,\"jump\":true}", "s:1: unknown field \"jump\""},
        {"{\"frame\":1}", "s:1: no event on this line"},
        {"frame 1 down", "s:1: not a JSON object"},
    };
    for (auto& [text, expected] : cases)
    {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(text, "s", error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << "got: " << error;
    }
}

TEST(Input, PrimaryPointerIsTheFirstDownUntilItLifts)
{
    TestSupport::CleanProcess clean;
    using T = PointerEvent::Type;
    Input::BeginFrame({{T::Down, 1, {10, 10}}, {T::Down, 2, {50, 50}}}, false);
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_EQ(Input::PrimaryPointerId(), 1);
    EXPECT_EQ(Input::PointerCount(), 2);
    Input::BeginFrame({{T::Move, 2, {60, 60}}, {T::Move, 1, {12, 14}}}, false);
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::PointerPosition(), Vec2(12, 14));
    Input::BeginFrame({{T::Up, 2, {60, 60}}}, false);
    EXPECT_FALSE(Input::GetPointerUp()) << "a second finger lifting is not the primary";
    Input::BeginFrame({{T::Up, 1, {13, 14}}}, true);
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_TRUE(Input::BackPressed());
}
