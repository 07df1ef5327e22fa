// Which GL context GPU copies belong to. Assets outlive contexts (shared primitives, cached
// shaders, font atlases; tests and device switches make several contexts in one process), so
// each GPU name is stored with the context it was made in; a name from another context counts
// as never uploaded and is never deleted through the current one.
#pragma once

#include <cstdint>

namespace Engine::GpuContext
{
// 0 when no renderer is running.
uint32_t Current();
// A new context took over (the renderer starts): GPU names made before are foreign now.
void Begin();
// The renderer stops.
void End();
} // namespace Engine::GpuContext
