// The `tollbrook save dump|write|check` commands, with their streams passed in so tests can run them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Game::SaveTool
{
// dump [FILE]       the record as JSON on `out`; 1 when the file does not load
// write JSON [OUT]  a save file from JSON (JSON "-" reads standard input); 1 on bad JSON
// check [FILE]      0 when the file loads, 1 with the reason on `err`
// Without FILE / OUT the save file in `dataDir` is used. Never moves or changes FILE.
// Returns the exit code (2 for a usage error).
int Run(const std::string& verb, const std::vector<std::string>& args, const std::string& dataDir,
        std::ostream& out, std::ostream& err);
} // namespace Game::SaveTool
