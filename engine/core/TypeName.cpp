// Demangling with the C++ runtime's own demangler; the mangled name when it cannot.
#include "engine/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace Engine
{
std::string ReadableTypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !demangled) return type.name();
    // A file's own helper types say nothing more for the anonymous namespace around them.
    std::string name = demangled.get();
    static constexpr std::string_view ANONYMOUS = "(anonymous namespace)::";
    for (size_t at = name.find(ANONYMOUS); at != std::string::npos; at = name.find(ANONYMOUS, at))
        name.erase(at, ANONYMOUS.size());
    return name;
}
} // namespace Engine
