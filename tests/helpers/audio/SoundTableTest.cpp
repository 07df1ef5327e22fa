// The sound table: a sound asset that can't be loaded costs its own row only.
#include "helpers/audio/SoundTable.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Loads a sound table from scratch asset files and checks how far one bad entry reaches. A clip
// that can't be loaded leaves its row in place with an empty reference and adds a line to the
// table's problems. An error in the table's own fields makes LoadAsset return null instead.
TEST(SoundTableTest, ShouldSkipARowWhoseSoundCantBeLoadedAndKeepTheRest)
{
    TestSupport::TempAssets assets({"audio/sfx"});
    assets.Write("audio/sfx/good.json",
                 R"({"layers": [{"wave": "sine", "length": 0.05, "frequency": 440}]})");
    // Cut off in the middle of a key, so the file exists but doesn't parse. The third row covers
    // the other case, a file that was never written.
    assets.Write("audio/sfx/cut.json", R"({"layers": [{"wave": "sine", "len)");
    assets.Write("audio/sounds.json", R"({"m_dataArray": [
        {"m_ID": "good", "m_clip": "audio/sfx/good.json"},
        {"m_ID": "cut", "m_clip": "audio/sfx/cut.json"},
        {"m_ID": "gone", "m_clip": "audio/sfx/none.json"}]})");
    std::string error;
    const auto table = Helpers::SoundTable::LoadAsset("audio/sounds.json", error);
    ASSERT_NE(table, nullptr) << error;
    ASSERT_EQ(table->m_dataArray.size(), 3u);
    EXPECT_TRUE(table->m_dataArray[0].m_clip) << "the good row keeps its sound";
    EXPECT_FALSE(table->m_dataArray[1].m_clip);
    EXPECT_FALSE(table->m_dataArray[2].m_clip);
    std::string problems;
    for (const std::string& p : table->m_problems)
        problems += p + "\n";
    // The message names both the row's path in the table and the sound file, so the bad entry can
    // be found from the log alone.
    EXPECT_NE(problems.find("audio/sounds.json: $.m_dataArray[1].m_clip: audio/sfx/cut.json"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("$.m_dataArray[2].m_clip: missing asset: audio/sfx/none.json"), std::string::npos)
        << problems;

    // The id is a number where a string belongs, so this fault lies in the table itself rather
    // than in a sound it refers to.
    assets.Write("audio/sounds.json", R"({"m_dataArray": [{"m_ID": 3}]})");
    EXPECT_EQ(Helpers::SoundTable::LoadAsset("audio/sounds.json", error), nullptr)
        << "other errors still fail it";
}

} // namespace
