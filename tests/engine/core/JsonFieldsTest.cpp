// The one reader of data assets: field lists read and written through the JSON visitor, maps of
// name: value, a field's presence, and checks after reading that name the file and the path.
#include "engine/core/JsonFields.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
// Reads JSON into small structs and writes it back to check the field visitor. One field list
// serves both directions, since the reader and the writer are passed to the same Fields method.
// Problems are collected into a single error string, one line each, with the file and path in
// front. The last test pushes numbers, vectors, quaternions and enums to and just past their
// limits.
struct Tint
{
    std::map<std::string, float> floats;
    std::map<std::string, std::vector<float>> vectors;
    int queue = -1;
    void Fields(FieldVisitor& f)
    {
        f("floats", floats);
        f("vectors", vectors);
        f("queue", queue);
    }
};
} // namespace

TEST(JsonFields, ShouldReadAndWriteMapsThroughTheSameFieldList)
{
    const auto source = nlohmann::json::parse(R"({"floats": {"_Glow": 0.5, "_Alpha": 1},
                                                  "vectors": {"_Wind": [1, 0, 2]}})");
    Tint t;
    bool hadQueue = true;
    std::string error;
    ASSERT_TRUE(ReadJsonFields(
        source, "fx.json", "a tint",
        [&](JsonFieldReader& f)
        {
            // Fields drops the result of each read, so queue is read a second time on the next
            // line to learn whether it was present.
            t.Fields(f);
            hadQueue = f("queue", t.queue);
        },
        error))
        << error;
    EXPECT_FALSE(hadQueue) << "an absent field reads as absent and keeps its default";
    EXPECT_EQ(t.floats, (std::map<std::string, float>{{"_Alpha", 1.0f}, {"_Glow", 0.5f}}));
    EXPECT_EQ(t.vectors["_Wind"], (std::vector<float>{1, 0, 2}));

    nlohmann::json written;
    JsonFieldWriter writer(written);
    t.Fields(writer);
    // The source had no queue, yet the output has -1: the writer puts out defaults as well. The
    // integer 1 given for _Alpha comes back as the float 1.0.
    EXPECT_EQ(written, nlohmann::json::parse(R"({"floats": {"_Alpha": 1.0, "_Glow": 0.5},
                                                 "vectors": {"_Wind": [1.0, 0.0, 2.0]}, "queue": -1})"));
}

// A bad field does not stop the reading: queue still arrives as 9 after two failures, so the check
// in the callback can run. Messages follow the order of the reads, and unknown fields come last.
TEST(JsonFields, ShouldNameFileAndPathOfEveryProblem)
{
    const auto source = nlohmann::json::parse(R"({"floats": {"_Glow": "bright"}, "vectors": 3,
                                                  "queue": 9, "extra": true})");
    Tint t;
    std::string error;
    EXPECT_FALSE(ReadJsonFields(
        source, "fx.json", "a tint",
        [&](JsonFieldReader& f)
        {
            t.Fields(f);
            if (t.queue > 5) f.FailAt("queue", "must be 5 or less");
        },
        error));
    EXPECT_EQ(error, "fx.json: $.floats._Glow: expected a number\n"
                     "fx.json: $.vectors: expected an object of name: value\n"
                     "fx.json: $.queue: must be 5 or less\n"
                     "fx.json: $.extra: unknown field");
    EXPECT_FALSE(ReadJsonFields(
        nlohmann::json::array(), "fx.json", "a tint", [](JsonFieldReader&) {}, error));
    // The string still held the four lines from the first call, so this equality also shows that a
    // new read replaces the old text.
    EXPECT_EQ(error, "fx.json: a tint must be a JSON object");
}

namespace
{
enum class Shade
{
    Light,
    Dark
};
// Ties each enumerator to its name in JSON; the messages for shade list these names in this order.
TOLLBROOK_ENUM(Shade, {"Light", 0}, {"Dark", 1})

struct Sample
{
    // The field types set the limits under test, so changing a width here changes which cases must
    // fail.
    int32_t count = 0;
    int64_t total = 0;
    uint32_t seed = 0;
    float weight = 0;
    Vec3 at{0};
    Quat turn{1, 0, 0, 0};
    Shade shade = Shade::Light;
};
} // namespace

TEST(JsonFields, ShouldReportValuesThatDoNotFitInsteadOfWrappingThem)
{
    struct Case
    {
        const char* json;
        const char* expected; // "" = reads
    };
    // The first case holds the extreme values of the three integer types, and later ones go one
    // step past them. -2147483649.0 is written as a float but is whole, so it fails on range and
    // not as a fraction. A shade of 1 is refused although it is Dark's number, because an enum is
    // read by name.
    const Case cases[] = {
        {R"({"count": 2147483647, "total": -9223372036854775808, "seed": 4294967295})", ""},
        {R"({"count": 2147483648})", "f.json: $.count: number out of range"},
        {R"({"count": -2147483649.0})", "f.json: $.count: number out of range"},
        {R"({"total": 9223372036854775808})", "f.json: $.total: number out of range"},
        {R"({"seed": 4294967296})", "f.json: $.seed: number out of range"},
        {R"({"seed": -1})", "f.json: $.seed: expected a whole number of 0 or more"},
        {R"({"count": 1.5})", "f.json: $.count: expected a whole number"},
        {R"({"weight": 1e39})", "f.json: $.weight: number out of range"},
        {R"({"at": [0, -1e300, 0]})", "f.json: $.at: number out of range at index 1"},
        {R"({"turn": {"quat": [0, 0, 0, 0]}})", "f.json: $.turn.quat: zero quaternion"},
        {R"({"shade": 1})", "f.json: $.shade: expected one of: Light, Dark"},
        {R"({"shade": "Dim"})", "f.json: $.shade: unknown value \"Dim\" (one of: Light, Dark)"},
    };
    for (const Case& k : cases)
    {
        Sample s;
        std::string error;
        const bool ok = ReadJsonFields(
            nlohmann::json::parse(k.json), "f.json", "a sample",
            [&](JsonFieldReader& f)
            {
                f("count", s.count);
                f("total", s.total);
                f("seed", s.seed);
                f("weight", s.weight);
                f("at", s.at);
                f("turn", s.turn);
                f.Choice("shade", s.shade);
            },
            error);
        EXPECT_EQ(ok, *k.expected == '\0') << k.json << ": " << error;
        // After a successful read an empty string stands in for the error, so what the reader left
        // in it is not checked.
        EXPECT_EQ(ok ? "" : error, k.expected) << k.json;
    }
}
