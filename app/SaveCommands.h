// Entry of `tollbrook save dump|write|check` for the command line.
#pragma once

#include <string>
#include <vector>

// verb: dump | write | check; args: the positional arguments after the verb; dataDir: the data
// folder (--data-dir, else the engine's). Returns the exit code; dump prints JSON to stdout,
// failures give their reason on stderr.
int RunSaveCommand(const std::string& verb, const std::vector<std::string>& args, const std::string& dataDir);
