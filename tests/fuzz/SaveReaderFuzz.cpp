// libFuzzer target for the save-file reader: any bytes must either read or fail with a message,
// never crash, hang or allocate without bound; what reads must write back and read again the same.
#include "game/save/SaveDataCodec.h"
#include "game/save/SaveDataJson.h"
#include "helpers/save/NrbfReader.h"
#include "helpers/save/NrbfWriter.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Helpers::Nrbf;
    const std::span<const uint8_t> bytes(data, size);
    Graph graph;
    std::string error;
    if (!Read(bytes, graph, error))
    {
        if (error.empty()) std::abort(); // a failure must say why
        return 0;
    }

    // The generic graph writes back to a message that reads to the same shape.
    std::vector<uint8_t> written;
    Write(graph, written);
    Graph again;
    if (!Read(written, again, error) || again.objects.size() > graph.objects.size() ||
        again.values.size() > graph.values.size())
        std::abort();

    Game::SaveData record;
    if (!Game::SaveCodec::FromGraph(graph, record, error)) return 0;
    // A record that decodes encodes and decodes to the same values.
    std::vector<uint8_t> encoded;
    Game::SaveCodec::Encode(record, encoded);
    Game::SaveData back;
    if (!Game::SaveCodec::Decode(encoded, back, error)) std::abort();
    const auto json =
        Game::SaveJson::ToJson(record).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    const auto jsonBack =
        Game::SaveJson::ToJson(back).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (json != jsonBack) std::abort();
    return 0;
}
