// `tollbrook assets check` for shader and material assets: each JSON file must load (its
// source files, blend names, property types and, for materials, the shader and textures).
// With an off-screen GL context (the command asks for one) each shader is compiled and linked
// too, and a stage that fails is named by its source file.
#include "engine/render/RenderAssetChecks.h"

#include "engine/core/Assets.h"
#include "engine/platform/Offscreen.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace Engine
{
namespace
{
std::unique_ptr<VideoDevice> s_context; // for compiling, while `assets check` runs

// "<stage file>: <the driver's first line> (the fragment stage of shaders/Lit.json)".
std::vector<std::string> CompileProblems(const std::string& path, const Shader& shader)
{
    s_context->MakeCurrent();
    std::string error;
    if (GlRenderer::CheckShader(shader, s_context->IsGles(), error)) return {};
    const std::string firstLine = error.substr(0, error.find('\n'));
    nlohmann::json j;
    std::string ignored;
    for (const char* stage : {"vertex", "fragment"})
    {
        const std::string prefix = std::string(stage) + " stage does not compile: ";
        if (error.rfind(prefix, 0) != 0) continue;
        const std::string file =
            Assets::ReadJson(path, j, ignored) && j.is_object() && j.contains(stage) && j[stage].is_string()
                ? j[stage].get<std::string>()
                : path;
        return {file + ": does not compile: " + firstLine.substr(prefix.size()) + " (the " + stage +
                " stage of " + path + ")"};
    }
    return {path + ": " + firstLine};
}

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
                                  auto shader = Shader::LoadAsset(path, error);
                                  if (!shader) return {error};
                                  return s_context ? CompileProblems(path, *shader)
                                                   : std::vector<std::string>{};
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

bool RenderAssetChecks::CompileShaders(std::string& why)
{
    if (!s_context) s_context = CreateOffscreenVideo({1, 1}, why);
    return s_context != nullptr;
}

void RenderAssetChecks::StopCompilingShaders()
{
    s_context.reset();
}
} // namespace Engine
