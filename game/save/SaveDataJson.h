// SaveData as JSON for `tollbrook save dump` and `save write`: members in file order, lists as
// arrays, null lists and empty buff slots as null, the pet state as its integer, int64 exact, and
// floats that JSON cannot hold as the strings "NaN", "Infinity" and "-Infinity".
#pragma once

#include "game/save/SaveData.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace Game::SaveJson
{
nlohmann::ordered_json ToJson(const SaveData& data);

// The reverse. Members missing from the JSON keep their defaults; an unknown member or a value
// of the wrong type fails with `error` naming `file` and the JSON path, one problem a line.
bool FromJson(const nlohmann::json& json, const std::string& file, SaveData& out, std::string& error);

// Parses the text of a dump (discarded on a syntax error). `-0` reads as a negative zero, as
// other tools print one, so a file goes through dump and write unchanged.
nlohmann::json Parse(std::string_view text);
} // namespace Game::SaveJson
