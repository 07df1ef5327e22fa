// `tollbrook assets check` for shader and material assets: each JSON file must load (its
// source files, blend names, property types and, for materials, the shader and textures).
// Compiling the GLSL needs a GL context; the renderer reports compile errors when drawing.
#include "engine/core/Assets.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

namespace Engine
{
namespace
{
bool EndsWith(const std::string& s, const char* suffix)
{
    const std::string x(suffix);
    return s.size() >= x.size() && s.compare(s.size() - x.size(), x.size(), x) == 0;
}

const bool s_registered = []
{
    Assets::RegisterValidator("shaders/",
                              [](const std::string& path) -> std::vector<std::string>
                              {
                                  if (!EndsWith(path, ".json"))
                                      return {}; // stage sources, read by their shader
                                  std::string error;
                                  if (!Shader::LoadAsset(path, error)) return {error};
                                  return {};
                              });
    Assets::RegisterValidator("materials/",
                              [](const std::string& path) -> std::vector<std::string>
                              {
                                  if (!EndsWith(path, ".json"))
                                      return {path + ": not a material (expected .json)"};
                                  std::string error;
                                  if (!Material::LoadAsset(path, error)) return {error};
                                  return {};
                              });
    return true;
}();
} // namespace
} // namespace Engine
