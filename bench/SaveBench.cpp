// Write and read of a large save record (1,000 constructions, 1,000 loot miners, 200 pets) in
// memory. The platform serializer's figures for the same record come from
// `mono SaveGen.exe bench` (tools/savegen), measured on the same machine.
#include "game/save/SaveDataCodec.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// Mirrors Large() in tools/savegen/SaveGen.cs.
Game::SaveData LargeRecord()
{
    using namespace Game;
    SaveData d;
    d.m_levelIndex = 7;
    d.m_settings = Settings{false, true, false, 2};
    // The third and fourth counts are the largest 32-bit signed value and a negative one, so the
    // record holds more than small positive integers.
    d.m_lootTypeCounts = {120, 45, 2147483647, -3};
    d.m_lootTypeStack = {0, 0, 1, 3, 0};
    d.m_buildings = {BuildingSaveData{"smithy", 4}};
    d.m_timeLastSave = 0x4000000000000000LL | 638400000000000000LL;
    // The two nullopt entries sit between real ones, so absent buffs are encoded too and the list
    // keeps four positions.
    d.m_buffs = {BuffData{1.5f, 30.0f}, std::nullopt, std::nullopt, BuffData{2.0f, 1.0f}};
    d.m_unlockSkinIndices = {0, 5, 2};
    d.m_equippedSkins = {0, 5};
    d.m_rvWatchCounts = {0, 1, 2, 0, 0, 3};
    d.m_statLevels = {1, 2, 3, 4, 0};
    d.m_lootTypesVisible = {0, 1, 2};
    d.m_skinPopupsSeen = {"Royal Knight", "Pirate"};
    d.m_constructions = SaveList<ConstructionSaveData>::Empty();
    d.m_lootMiners = SaveList<LootMinerSaveData>::Empty();
    d.m_pets = SaveList<PetSaveData>::Empty();
    // Strings and numbers vary with i: i = 7 gives "construction-7" with {7, 8, 9} and 7 % 5 = 2.
    for (int i = 0; i < 1000; ++i)
        d.m_constructions.push_back(
            ConstructionSaveData{"construction-" + std::to_string(i), {i, i + 1, i + 2}, i % 5});
    for (int i = 0; i < 1000; ++i)
        d.m_lootMiners.push_back(LootMinerSaveData{"miner-" + std::to_string(i), i % 7, i * 3});
    for (int i = 0; i < 200; ++i)
        d.m_pets.push_back(PetSaveData{"pet-" + std::to_string(i), static_cast<PetSaveState>(i % 3)});
    return d;
}

void BM_SaveWrite(benchmark::State& state)
{
    // Built before the loop, so only encoding is timed. The same vector goes into every Encode
    // call, which lets its storage be reused.
    const Game::SaveData record = LargeRecord();
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        Game::SaveCodec::Encode(record, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMicrosecond);

void BM_SaveRead(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    // Encoding happens once, outside the timed loop, and every iteration decodes these same bytes.
    Game::SaveCodec::Encode(LargeRecord(), bytes);
    for (auto _ : state)
    {
        // A new record and error string per iteration mean that no decode starts from an earlier
        // result; their construction and destruction count towards the time.
        Game::SaveData record;
        std::string error;
        const bool ok = Game::SaveCodec::Decode(bytes, record, error);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(record.m_constructions.data());
    }
    // Set from the same record as in the write benchmark, so the two times can be related to one
    // size.
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_SaveRead)->Unit(benchmark::kMicrosecond);
} // namespace
