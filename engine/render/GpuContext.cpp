#include "engine/render/GpuContext.h"

namespace Engine
{
// Release lists of names from a context that is gone (defined beside each list).
void ClearReleasedTextureIds();
void ClearReleasedMeshBuffers();
void ClearReleasedShaderPrograms();

namespace
{
uint32_t s_serial = 0;
uint32_t s_current = 0;
} // namespace

uint32_t GpuContext::Current()
{
    return s_current;
}

void GpuContext::Begin()
{
    s_current = ++s_serial;
    ClearReleasedTextureIds();
    ClearReleasedMeshBuffers();
    ClearReleasedShaderPrograms();
}

void GpuContext::End()
{
    s_current = 0;
    ClearReleasedTextureIds();
    ClearReleasedMeshBuffers();
    ClearReleasedShaderPrograms();
}
} // namespace Engine
