// The house form of JSON assets: what goes on one line, what fills its lines, that the form keeps
// every value, and that the game's own assets are in it (so a hand edit that drifts fails here).
#include "engine/core/JsonStyle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace Engine;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Checks the JSON formatter from three sides: one value turned to text, a temporary folder of
// files, and the real asset folder. The first test builds a value with short and long parts,
// compares the text, measures its lines and parses it back. The tree tests use one function whose
// flag selects reporting only or rewriting as well; it returns a list of complaints, so an empty
// list means success.
TEST(JsonStyle, ShouldPutShortValuesOnOneLineAndLetLongListsFillTheirLines)
{
    Json keys = Json::array();
    // Each frame is short, such as [0.75, [0, 0.9, -3]] for k = 3, but the twelve together are too
    // long for one line.
    for (int k = 0; k < 12; ++k)
        keys.push_back(Json::array({k * 0.25, Json::array({0, 0.9, -k})}));
    const Json v = Json::parse(R"({"name": "Walk", "size": [96, 96], "empty": {}, "none": [],
        "components": [{"type": "RectTransform", "m_sizeDelta": [860, 620]}, {"type": "Button"}],
        "nested": {"colorKeys": [], "alphaKeys": [{"alpha": 0.0, "time": 0.0}]}, "text": "é\"日"})",
                               nullptr, true);
    // The ordered type keeps insertion order, so "keys" comes last and the text before it can be
    // compared whole.
    Json withKeys = v;
    withKeys["keys"] = keys;
    const std::string text = JsonStyle::Format(withKeys);
    EXPECT_EQ(text.substr(0, text.find("\n  \"keys\"")),
              "{\n"
              "  \"name\": \"Walk\",\n"
              "  \"size\": [96, 96],\n"
              "  \"empty\": {},\n"
              "  \"none\": [],\n"
              "  \"components\": [{\"type\": \"RectTransform\", \"m_sizeDelta\": [860, 620]}, {\"type\": "
              "\"Button\"}],\n"
              "  \"nested\": {\"colorKeys\": [], \"alphaKeys\": [{\"alpha\": 0.0, \"time\": 0.0}]},\n"
              "  \"text\": \"é\\\"日\",");
    // The key frames fill lines of at most the limit, several to a line.
    const std::string tail = text.substr(text.find("\"keys\""));
    EXPECT_EQ(tail.substr(0, tail.find('\n')), "\"keys\": [");
    size_t lines = 0;
    // The length leaves out the newline and counts bytes, not characters.
    for (size_t at = 0, next; (next = text.find('\n', at)) != std::string::npos; at = next + 1, ++lines)
        EXPECT_LE(next - at, JsonStyle::LINE_LIMIT) << text.substr(at, next - at);
    // Nine newlines come up to and including the one after "keys": [, so twelve frames set one to
    // a line would give at least 21 and fail here.
    EXPECT_LT(lines, 16u) << text;

    EXPECT_EQ(Json::parse(text), withKeys) << "the form keeps every value and member order";
    std::string error;
    EXPECT_TRUE(JsonStyle::IsFormatted(text, error)) << error;
    // Same value, other layout: the check is on the text, not on what it parses to.
    EXPECT_FALSE(JsonStyle::IsFormatted(withKeys.dump(1), error));
    EXPECT_NE(error.find("tollbrook assets format"), std::string::npos) << error;
}

TEST(JsonStyle, ShouldReportAndRewriteFilesOfATree)
{
    const fs::path dir = fs::temp_directory_path() / ("tollbrook-jsonstyle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ui");
    std::ofstream(dir / "ui" / "a.json") << "{\n \"m_size\": [\n  1,\n  2\n ]\n}";
    std::ofstream(dir / "b.json") << "{\"x\": 1}\n";
    std::ofstream(dir / "c.json") << "{\"x\": ";
    std::ofstream(dir / "notes.txt") << "not JSON, not checked";
    // Complaints come sorted by path relative to the folder; b.json is already in form and gives
    // none.
    EXPECT_EQ(JsonStyle::FormatTree(dir.string(), false),
              (std::vector<std::string>{
                  "c.json: not valid JSON",
                  "ui/a.json: not in the house JSON form (tollbrook assets format rewrites it)"}));
    // Rewriting mends ui/a.json, so only the file that can't be parsed is still reported.
    EXPECT_EQ(JsonStyle::FormatTree(dir.string(), true), std::vector<std::string>{"c.json: not valid JSON"});
    std::ifstream in(dir / "ui" / "a.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"m_size\": [1, 2]}\n");
    fs::remove_all(dir);
}

TEST(JsonStyle, ShouldHoldForEveryAssetOfTheGame)
{
    // The flag stays false so that a test run never changes the assets.
    EXPECT_EQ(JsonStyle::FormatTree(TOLLBROOK_SOURCE_DIR "/assets", false), std::vector<std::string>{});
}
