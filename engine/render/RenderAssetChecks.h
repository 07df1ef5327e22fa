// What `tollbrook assets check` asks of the renderer's assets beyond reading them.
#pragma once

#include <string>

namespace Engine
{
namespace RenderAssetChecks
{
// From now on, the shader check also compiles and links each shader in an off-screen GL context
// (made once). False with the reason when no context can be made; the sources are then only read.
bool CompileShaders(std::string& why);
// Lets the context go (before the program ends, while the GL library is still there).
void StopCompilingShaders();
} // namespace RenderAssetChecks
} // namespace Engine
