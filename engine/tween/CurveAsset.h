// Curves (key-framed floats) and gradients (colour and alpha keys) as assets of their own, so
// several components can share one:
//   curves/*.json     { "keys": [[time, value, inTangent, outTangent], ...] }
//   gradients/*.json  { "colorKeys": [{"color": [r, g, b], "time": t}, ...],
//                       "alphaKeys": [{"alpha": a, "time": t}, ...] }
// Reference them from fields as AssetRef<CurveAsset> / AssetRef<GradientAsset>.
#pragma once

#include "engine/core/Curve.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Engine
{
struct CurveAsset
{
    AnimationCurve curve;
    float Evaluate(float t) const { return curve.Evaluate(t); }

    static std::shared_ptr<CurveAsset> LoadAsset(const std::string& path, std::string& error);
    // `file` names the source in errors.
    static std::shared_ptr<CurveAsset> FromJson(const nlohmann::json& j, const std::string& file,
                                                std::string& error);
};

struct GradientAsset
{
    Gradient gradient;
    Color Evaluate(float t) const { return gradient.Evaluate(t); }

    static std::shared_ptr<GradientAsset> LoadAsset(const std::string& path, std::string& error);
    static std::shared_ptr<GradientAsset> FromJson(const nlohmann::json& j, const std::string& file,
                                                   std::string& error);
};
} // namespace Engine
