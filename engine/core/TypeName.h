// The readable name of a C++ type for messages ("Engine::Camera", not the compiler's mangled form).
#pragma once

#include <string>
#include <typeinfo>

namespace Engine
{
std::string ReadableTypeName(const std::type_info& type);
} // namespace Engine
