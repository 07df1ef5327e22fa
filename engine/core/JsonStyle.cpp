/*
 * Lays JSON out in one fixed text form and holds files to it. A value goes on one line when it
 * fits within LINE_LIMIT and is otherwise broken up, level by level, by recursion. Object keys
 * keep the order they were read in, since the JSON type used is the ordered one. Checking means
 * parsing a text, formatting the result and comparing the two, so checker and rewriter cannot
 * disagree about the form.
 */
#include "engine/core/JsonStyle.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Engine::JsonStyle
{
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace
{
// The text of a value on one line.
std::string OneLine(const Json& v)
{
    if (!v.is_structured()) return v.dump();
    if (v.empty()) return v.is_array() ? "[]" : "{}";
    std::string out = v.is_array() ? "[" : "{";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it)
    {
        if (!first) out += ", ";
        first = false;
        // Dumping the key as a JSON string gives it quotes and escapes.
        if (v.is_object()) out += Json(it.key()).dump() + ": ";
        out += OneLine(*it);
    }
    return out + (v.is_array() ? "]" : "}");
}

// `prefix` is how much of the line is already taken; a comma may follow the value.
void Write(const Json& v, size_t indent, size_t prefix, std::string& out)
{
    // The extra 1 keeps room for the comma the caller may add. Numbers, strings and other scalars
    // cannot be split, so they go out here even when they pass the limit.
    if (const std::string line = OneLine(v); !v.is_structured() || prefix + line.size() + 1 <= LINE_LIMIT)
    {
        out += line;
        return;
    }
    const std::string pad(indent + 2, ' ');
    // A long list of numbers, names or short lists (key frames, notes, vectors) fills its lines.
    if (v.is_array() && std::none_of(v.begin(), v.end(), [](const Json& e) { return e.is_object(); }))
    {
        std::vector<std::string> items;
        for (const Json& e : v)
            items.push_back(OneLine(e));
        // One item too long for a line of its own rules out packing; the list then falls through
        // to one element per line, where Write can break the nested lists.
        if (std::all_of(items.begin(), items.end(),
                        [&](const std::string& i) { return pad.size() + i.size() + 1 <= LINE_LIMIT; }))
        {
            out += "[\n" + pad;
            size_t column = pad.size();
            for (size_t k = 0; k < items.size(); ++k)
            {
                if (k > 0)
                {
                    // Counts the separator, the item and a comma after it: at column 7 a
                    // 5-character item needs 7 + 2 + 5 + 1 = 15 to be within the limit.
                    if (column + 2 + items[k].size() + 1 > LINE_LIMIT)
                    {
                        out += ",\n" + pad;
                        column = pad.size();
                    }
                    else
                    {
                        out += ", ";
                        column += 2;
                    }
                }
                out += items[k];
                column += items[k].size();
            }
            out += "\n" + std::string(indent, ' ') + "]";
            return;
        }
    }
    out += v.is_array() ? "[\n" : "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it)
    {
        if (!first) out += ",\n";
        first = false;
        out += pad;
        // The key uses up part of the line, so its length counts when Write decides whether the
        // value still fits.
        size_t at = pad.size();
        if (v.is_object())
        {
            const std::string key = Json(it.key()).dump() + ": ";
            out += key;
            at += key.size();
        }
        Write(*it, indent + 2, at, out);
    }
    out += "\n" + std::string(indent, ' ') + (v.is_array() ? "]" : "}");
}
} // namespace

std::string Format(const Json& value)
{
    std::string out;
    Write(value, 0, 0, out);
    return out + "\n";
}

bool IsFormatted(const std::string& text, std::string& error)
{
    // With exceptions off, bad input comes back as a discarded value.
    const Json value = Json::parse(text, nullptr, false);
    if (value.is_discarded())
    {
        error = "not valid JSON";
        return false;
    }
    std::string formatted;
    try
    {
        formatted = Format(value);
    }
    catch (const nlohmann::json::exception& e)
    {
        error = std::string("cannot be written back: ") + e.what(); // e.g. a string that is no UTF-8
        return false;
    }
    // The match is byte for byte: a missing final newline, CRLF line ends or a number spelled 1.50
    // all fail it.
    if (formatted != text)
    {
        error = "not in the house JSON form (tollbrook assets format rewrites it)";
        return false;
    }
    return true;
}

std::vector<std::string> FormatTree(const std::string& root, bool write)
{
    std::vector<std::string> problems;
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    if (ec) problems.push_back(root + ": " + ec.message());
    // Directory order is unspecified; sorting makes the problem list repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
    {
        const std::string name = fs::relative(file, root).generic_string();
        std::string text;
        {
            // Binary mode keeps line ends as stored for the comparison, and the inner scope closes
            // the file before it is opened for writing.
            std::ifstream in(file, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::string error;
        if (IsFormatted(text, error)) continue;
        const Json value = Json::parse(text, nullptr, false);
        // Text that does not parse is reported and left untouched even when writing; a file that
        // gets rewritten adds no problem of its own.
        if (!write || value.is_discarded())
        {
            problems.push_back(name + ": " + error);
            continue;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << Format(value);
        if (!out) problems.push_back(name + ": cannot write");
    }
    return problems;
}
} // namespace Engine::JsonStyle
