// SaveData to and from the bytes of Tollbrook.dat: the fixed class, member and list-type names of
// the file, mapped onto the generic message graph of helpers/save.
#pragma once

#include "game/save/SaveData.h"
#include "helpers/save/NrbfGraph.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Game::SaveCodec
{
// The game's record library and the system library, as the file names them.
inline constexpr std::string_view RECORD_LIBRARY =
    "Tollbrook.Records, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view SYSTEM_LIBRARY_NAME =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
inline constexpr std::string_view CLASS_PREFIX = "Assets.Scripts.Game.";

// The message for `data` (replaces the contents of `out`).
void Encode(const SaveData& data, std::vector<uint8_t>& out);

// Builds the message graph of `data` (replacing `graph`). Its views point into `data`, which
// must outlive the graph.
void ToGraph(const SaveData& data, Helpers::Nrbf::Graph& graph);

// Reads the record from a message. Members the classes lack are skipped, members the file
// lacks keep their defaults, list entries past `_size` are ignored. Returns false, with the
// reason in `error`, when the bytes are no message or the graph is not a save record (a
// member of the wrong type, a reference to an object of the wrong kind, ...). The values are
// taken as stored: the load migration checks them.
// Null entries of the construction, loot-miner, building, pet and skin-pop-up lists stand for
// nothing and are dropped; `notes` counts them (null buff entries are empty slots and stay).
struct DecodeNotes
{
    int droppedNullEntries = 0;
};
bool Decode(std::span<const uint8_t> bytes, SaveData& out, std::string& error, DecodeNotes* notes = nullptr);
bool FromGraph(const Helpers::Nrbf::Graph& graph, SaveData& out, std::string& error,
               DecodeNotes* notes = nullptr);
} // namespace Game::SaveCodec
