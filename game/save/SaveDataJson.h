// SaveData as JSON for `tollbrook save dump` and `save write`: members in file order, lists as
// arrays, null lists and empty buff slots as null, the pet state as its integer, int64 exact, and
// floats that JSON cannot hold as the strings "NaN", "Infinity" and "-Infinity".
#pragma once

#include "game/save/SaveData.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Game::SaveJson
{
nlohmann::ordered_json ToJson(const SaveData& data);

// The reverse. Members missing from the JSON keep their defaults; an unknown member or a value
// of the wrong type fails with `error` naming its path.
bool FromJson(const nlohmann::json& json, SaveData& out, std::string& error);
} // namespace Game::SaveJson
