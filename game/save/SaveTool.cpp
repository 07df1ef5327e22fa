// Implementation of the save commands (see SaveTool.h).
#include "game/save/SaveTool.h"

#include "game/save/SaveDataCodec.h"
#include "game/save/SaveDataJson.h"
#include "game/save/SaveDataManager.h"
#include "helpers/save/SaveFile.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace Game::SaveTool
{
namespace
{
// Turns a save file into JSON or a verdict, and JSON back into a save file. Run picks the command
// by its verb. For dump and check, LoadFile takes the raw bytes through SaveCodec::Decode into a
// local SaveData; write goes the other way, from text through SaveJson to a SaveData, which is
// encoded and handed to WriteAtomic. SaveDataManager lends only the file name here, so its
// migration and value checks don't run on these records.
std::string DefaultFile(const std::string& dataDir)
{
    return (std::filesystem::path(dataDir) /
            (std::string(SaveDataManager::FILE_NAME) + SaveDataManager::FILE_EXTENSION))
        .string();
}

// Reads and decodes without touching the file; false with the reason in `error`.
bool LoadFile(const std::string& path, SaveData& data, std::string& error)
{
    std::vector<uint8_t> bytes;
    const auto status = Helpers::SaveFile::ReadAll(path, bytes, error);
    // Missing gets its text here; on other failures the caller sees what ReadAll left in `error`.
    if (status == Helpers::SaveFile::ReadStatus::Missing)
    {
        error = "no such file";
        return false;
    }
    if (status != Helpers::SaveFile::ReadStatus::Ok) return false;
    return SaveCodec::Decode(bytes, data, error);
}

int Usage(std::ostream& err, const std::string& verb)
{
    err << "usage: tollbrook save dump [FILE] | save write JSON [OUT] | save check [FILE] (got '" << verb
        << "')\n";
    return 2;
}
} // namespace

int Run(const std::string& verb, const std::vector<std::string>& args, const std::string& dataDir,
        std::ostream& out, std::ostream& err)
{
    if (verb == "dump" || verb == "check")
    {
        if (args.size() > 1) return Usage(err, verb);
        const std::string path = args.empty() ? DefaultFile(dataDir) : args[0];
        SaveData data;
        std::string error;
        if (!LoadFile(path, data, error))
        {
            err << path << ": does not load: " << error << "\n";
            return 1;
        }
        // With the replace handler, bytes that are not valid UTF-8 print as U+FFFD. The library's
        // default handler would throw on them, so a record with one damaged string could not be
        // dumped.
        if (verb == "dump")
            out << SaveJson::ToJson(data).dump(2, ' ', false,
                                               nlohmann::ordered_json::error_handler_t::replace)
                << "\n";
        else
            out << path << ": loads\n";
        return 0;
    }
    if (verb == "write")
    {
        if (args.empty() || args.size() > 2) return Usage(err, verb);
        std::string text;
        if (args[0] == "-")
        {
            text.assign(std::istreambuf_iterator<char>(std::cin), {});
        }
        else
        {
            // Binary mode passes the bytes to the parser without newline translation.
            std::ifstream in(args[0], std::ios::binary);
            if (!in)
            {
                err << args[0] << ": cannot open\n";
                return 1;
            }
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const nlohmann::json json = SaveJson::Parse(text);
        // A syntax error arrives as a discarded value, so it must be tested before FromJson uses
        // the result.
        if (json.is_discarded())
        {
            err << args[0] << ": not valid JSON\n";
            return 1;
        }
        SaveData data;
        std::string error;
        if (!SaveJson::FromJson(json, args[0], data, error))
        {
            err << error << "\n";
            return 1;
        }
        std::vector<uint8_t> bytes;
        SaveCodec::Encode(data, bytes);
        // The target is first touched here, after parsing and conversion have succeeded, so bad
        // JSON leaves an existing save as it was. `write a.json` replaces the file in `dataDir`;
        // `write a.json b.dat` writes b.dat instead.
        const std::string target = args.size() == 2 ? args[1] : DefaultFile(dataDir);
        if (!Helpers::SaveFile::WriteAtomic(target, bytes, error))
        {
            err << target << ": " << error << "\n";
            return 1;
        }
        return 0;
    }
    // An unknown or empty verb ends here.
    return Usage(err, verb);
}
} // namespace Game::SaveTool
