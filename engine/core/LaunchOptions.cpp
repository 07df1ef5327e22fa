/*
 * Keeps string options in one process-wide map; setting a name again replaces its earlier value.
 */
#include "engine/core/LaunchOptions.h"

#include <map>

namespace Engine
{
static std::map<std::string, std::string>& Values()
{
    // Constructed on first use, so a Set from another file's static initializer still finds a live
    // map.
    static std::map<std::string, std::string> v;
    return v;
}

void LaunchOptions::Set(const std::string& name, const std::string& value)
{
    Values()[name] = value;
}
bool LaunchOptions::Has(const std::string& name)
{
    return Values().count(name) > 0;
}
std::string LaunchOptions::Get(const std::string& name, const std::string& fallback)
{
    auto it = Values().find(name);
    return it == Values().end() ? fallback : it->second;
}
void LaunchOptions::Clear()
{
    Values().clear();
}
} // namespace Engine
