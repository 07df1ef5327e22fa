// SoundTable: loading and the asset check.
#include "helpers/audio/SoundTable.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"

#include <set>

namespace Helpers
{

namespace
{

// `tollbrook assets check`: the table must load as the game loads it.
const bool s_validatorRegistered = []
{
    Engine::Assets::RegisterValidator(SoundTable::DEFAULT_ASSET_PATH,
                                      [](const std::string& path)
                                      {
                                          std::vector<std::string> problems;
                                          std::string error;
                                          const std::shared_ptr<SoundTable> table =
                                              SoundTable::LoadAsset(path, error);
                                          if (table)
                                          {
                                              return table->m_problems;
                                          }
                                          {
                                              for (std::string& line : Engine::Assets::SplitLines(error))
                                                  problems.push_back(std::move(line));
                                          }
                                          return problems;
                                      });
    return true;
}();

} // namespace

std::shared_ptr<SoundTable> SoundTable::LoadAsset(const std::string& path, std::string& error)
{
    auto table = std::make_shared<SoundTable>();
    std::string readError;
    if (!Engine::ReadAssetFields(
            path, "the sound table", [&](Engine::FieldVisitor& f) { table->Fields(f); }, readError))
    {
        // A sound that can't be loaded costs its own row only (it stays without a clip and is
        // skipped); anything else wrong with the table fails it.
        std::vector<std::string> clipProblems;
        for (std::string& line : Engine::Assets::SplitLines(readError))
        {
            if (line.find(": $.m_dataArray[") == std::string::npos ||
                line.find("].m_clip: ") == std::string::npos)
            {
                error = readError;
                return nullptr;
            }
            clipProblems.push_back(std::move(line));
        }
        table->m_problems = std::move(clipProblems);
    }

    // Row problems leave the other rows usable; the audio manager skips the bad ones.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < table->m_dataArray.size(); ++i)
    {
        const SoundData& row = table->m_dataArray[i];
        const std::string where = path + ": $.m_dataArray[" + std::to_string(i) + "]";
        if (row.m_ID.empty())
        {
            table->m_problems.push_back(where + ".m_ID: the id is empty");
        }
        else if (!seen.insert(row.m_ID).second)
        {
            table->m_problems.push_back(where + ".m_ID: the id \"" + row.m_ID +
                                        "\" is used twice; the first row counts");
        }
        if (!row.m_clip)
        {
            table->m_problems.push_back(where + ".m_clip: no clip for \"" + row.m_ID + "\"");
        }
        if (!(row.m_volume >= 0.0f && row.m_volume <= 1.0f))
        {
            table->m_problems.push_back(where + ".m_volume: " + std::to_string(row.m_volume) +
                                        " is outside 0 to 1");
        }
    }
    return table;
}

} // namespace Helpers
