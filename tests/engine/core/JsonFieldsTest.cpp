// The one reader of data assets: field lists read and written through the JSON visitor, maps of
// name: value, a field's presence, and checks after reading that name the file and the path.
#include "engine/core/JsonFields.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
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
    EXPECT_EQ(written, nlohmann::json::parse(R"({"floats": {"_Alpha": 1.0, "_Glow": 0.5},
                                                 "vectors": {"_Wind": [1.0, 0.0, 2.0]}, "queue": -1})"));
}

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
    EXPECT_EQ(error, "fx.json: a tint must be a JSON object");
}
