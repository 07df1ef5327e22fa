// Named options from the command line that the game reads (e.g. "ads" = instant|never|fail),
// so the engine's runner need not know what each one means.
#pragma once

#include <string>

namespace Engine
{
class LaunchOptions
{
public:
    static void Set(const std::string& name, const std::string& value);
    static bool Has(const std::string& name);
    static std::string Get(const std::string& name, const std::string& fallback = "");
    static void Clear();
};
} // namespace Engine
