// The one written form of JSON assets: two-space indent, members in their order, a value on one
// line when that line stays within LINE_LIMIT, and a longer list of numbers, names or short lists
// (key frames, vectors) filling its lines. `tollbrook assets format` writes it, `assets check`
// reports a file that is not in it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Engine::JsonStyle
{
inline constexpr size_t LINE_LIMIT = 120;

// The text of `value` in the house form, ending with a newline.
std::string Format(const nlohmann::ordered_json& value);

// Whether `text` is valid JSON in the house form; false with the reason in `error`.
bool IsFormatted(const std::string& text, std::string& error);

// Every .json file under `root` (sorted): rewrites the ones not in the form (`write`) or only
// reports them. Returns one message per file that is not in the form or does not parse.
std::vector<std::string> FormatTree(const std::string& root, bool write);
} // namespace Engine::JsonStyle
