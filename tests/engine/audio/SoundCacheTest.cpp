// The synthesised-sound cache on disk: a whole file is served, a damaged one is made again and
// rewritten (its samples never reach the clip), and a changed description never matches an old file.
#include "engine/audio/SoundCache.h"
#include "engine/audio/SoundSynth.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace Engine;
using nlohmann::json;
namespace fs = std::filesystem;

namespace
{
json Beep(double gain)
{
    return {{"sampleRate", 8000},
            {"gain", gain},
            {"length", 0.05},
            {"layers", json::array({{{"wave", "square"}, {"length", 0.05}, {"frequency", 440}}})}};
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<int16_t> Rendered(const json& description)
{
    std::string error;
    auto clip = SoundSynth::Render(description, "beep.json", error);
    EXPECT_TRUE(clip) << error;
    return clip ? clip->Samples() : std::vector<int16_t>{};
}

class SoundCacheTest : public ::testing::Test
{
protected:
    TestSupport::CleanProcess m_clean; // the data folder and the log counters too
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("tollbrook_soundcache_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        Application::SetDataDir(m_dir.string());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::shared_ptr<AudioClip> Load(const json& description)
    {
        std::string error;
        auto clip = SoundCache::Load(description, "beep.json", error);
        EXPECT_TRUE(clip) << error;
        return clip;
    }
    fs::path m_dir;
};

TEST_F(SoundCacheTest, FirstLoadWritesTheFileAndLaterLoadsServeTheSameSound)
{
    const std::string file = SoundCache::FileFor(Beep(0.5));
    EXPECT_EQ(fs::path(file).parent_path(), m_dir / "cache" / "sounds");
    EXPECT_FALSE(fs::exists(file));
    auto first = Load(Beep(0.5));
    ASSERT_TRUE(fs::exists(file));
    const std::string written = ReadAll(file);
    auto again = Load(Beep(0.5));
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->Samples(), Rendered(Beep(0.5)));
    EXPECT_EQ(again->Frequency(), 8000);
    EXPECT_EQ(again->Name(), "beep.json");
    EXPECT_EQ(ReadAll(file), written); // a hit leaves the file alone

    // An older build's file is replaced without a word.
    std::string older = written;
    older[8] = static_cast<char>(older[8] - 1); // the format version after the 8-byte magic
    WriteAll(file, older);
    auto replaced = Load(Beep(0.5));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->Samples(), Rendered(Beep(0.5)));
    EXPECT_EQ(ReadAll(file), written);
    EXPECT_EQ(Log::WarningCount(), 0);
}

TEST_F(SoundCacheTest, AChangedDescriptionIsNotServedFromTheOldFile)
{
    const json quiet = Beep(0.2), loud = Beep(0.9);
    ASSERT_NE(Rendered(quiet), Rendered(loud));
    Load(loud);
    EXPECT_NE(SoundCache::FileFor(quiet), SoundCache::FileFor(loud));
    // Even the old file under the new name (as a hash collision would leave it) is not taken
    // for the new description, and it is left for the description it belongs to.
    const std::string loudBytes = ReadAll(SoundCache::FileFor(loud));
    WriteAll(SoundCache::FileFor(quiet), loudBytes);
    auto clip = Load(quiet);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Samples(), Rendered(quiet));
    EXPECT_EQ(ReadAll(SoundCache::FileFor(quiet)), loudBytes);
    // Key order and spacing in the file are not part of the description.
    EXPECT_EQ(SoundCache::FileFor(json::parse(loud.dump(2))), SoundCache::FileFor(loud));
    EXPECT_EQ(Log::WarningCount(), 0);
}

TEST_F(SoundCacheTest, ADamagedFileIsMadeAgainAndRewrittenNeverPlayed)
{
    const json beep = Beep(0.5);
    const std::string file = SoundCache::FileFor(beep);
    Load(beep);
    const std::string good = ReadAll(file);
    ASSERT_GT(good.size(), 200u);
    const struct
    {
        const char* what;
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"garbage", [](std::string b) { return std::string(b.size(), 'x'); }},
        {"truncated", [](std::string b) { return b.substr(0, b.size() - 7); }},
        {"longer", [](std::string b) { return b + "tail"; }},
        {"one sample flipped",
         [](std::string b)
         {
             b[b.size() - 3] ^= 0x40;
             return b;
         }},
        {"header only", [](std::string b) { return b.substr(0, 16); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int warningsBefore = Log::WarningCount();
        WriteAll(file, c.damage(good));
        auto clip = Load(beep);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Samples(), Rendered(beep));
        EXPECT_EQ(Log::WarningCount(), warningsBefore + 1);
        EXPECT_TRUE(Log::Contains("is damaged", LogLevel::Warning));
        EXPECT_EQ(ReadAll(file), good);
    }
}

TEST_F(SoundCacheTest, ABrokenDescriptionIsReportedAndNothingIsWritten)
{
    json broken = Beep(0.5);
    broken["layers"][0]["wave"] = "kazoo";
    std::string error;
    EXPECT_FALSE(SoundCache::Load(broken, "beep.json", error));
    EXPECT_NE(error.find("beep.json"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(SoundCache::FileFor(broken)));
}
} // namespace
