/*
 * Turns JSON files into shared curve and gradient assets, or refuses them with a null pointer and
 * a message. LoadAsset parses the file and passes it to FromJson, which fills the value through
 * ReadValue and then checks the ranges the field reader doesn't know about. The validators
 * registered at startup go through the same LoadAsset, so a check and a real load accept the same
 * files. Nothing is cached here: each load builds a new asset.
 */
#include "engine/tween/CurveAsset.h"

#include "engine/core/Assets.h"
#include "engine/core/Fields.h"
#include "engine/core/JsonFields.h"

#include <cmath>
#include <set>

namespace Engine
{
namespace
{
using nlohmann::json;

// Reads the whole file as one field value with the engine's field reader, so messages have the
// same form as template errors; unknown top-level keys are refused too.
template <class T>
bool ReadValue(const json& j, const std::string& file, const std::set<std::string>& keys, T& value,
               std::string& error)
{
    // A root that isn't an object skips this test and is left to the reader to judge. Only
    // top-level names are compared, not those inside the keys.
    if (j.is_object())
        for (auto& [k, v] : j.items())
            if (!keys.count(k))
            {
                error = file + ": " + k + ": unknown field";
                return false;
            }
    std::vector<std::string> errors;
    std::vector<PendingRef> refs;
    JsonFieldReader reader(j, file, "", nullptr, errors, refs);
    VisitValue(reader, value);
    // The reader collects its errors in a list; the caller gets just the first.
    if (!errors.empty())
    {
        // The value is the whole file, so its JSON path is empty: drop the empty segment.
        error = errors.front();
        const std::string empty = file + ": : ";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "curves/a.json: : bad" becomes "curves/a.json: bad".
        if (error.rfind(empty, 0) == 0) error = file + ": " + error.substr(empty.size());
        return false;
    }
    return true;
}

bool Finite(float v)
{
    return std::isfinite(v);
}

// Loads the asset only to see whether it can be built, then drops it. An empty list means the file
// passed; a failure gives one message.
template <class T> std::vector<std::string> Validate(const std::string& path)
{
    std::string error;
    if (T::LoadAsset(path, error)) return {};
    return {error};
}

// Initialising the constant is what runs the registration; its value carries nothing.
const bool s_registered = []
{
    Assets::RegisterValidator("curves/", &Validate<CurveAsset>);
    Assets::RegisterValidator("gradients/", &Validate<GradientAsset>);
    return true;
}();
} // namespace

std::shared_ptr<CurveAsset> CurveAsset::FromJson(const json& j, const std::string& file, std::string& error)
{
    auto asset = std::make_shared<CurveAsset>();
    if (!ReadValue(j, file, {"keys"}, asset->curve, error)) return nullptr;
    if (asset->curve.Length() == 0)
    {
        error = file + ": keys: a curve needs at least one key";
        return nullptr;
    }
    for (size_t i = 0; i < asset->curve.Keys().size(); ++i)
    {
        const CurveKey& k = asset->curve.Keys()[i];
        // Valid JSON can still hold a number beyond float's range, such as 1e39, so each part of a
        // key is tested after conversion.
        if (!Finite(k.time) || !Finite(k.value) || !Finite(k.inTangent) || !Finite(k.outTangent))
        {
            error = file + ": keys: a key is not a finite number";
            return nullptr;
        }
    }
    return asset;
}

std::shared_ptr<GradientAsset> GradientAsset::FromJson(const json& j, const std::string& file,
                                                       std::string& error)
{
    auto asset = std::make_shared<GradientAsset>();
    if (!ReadValue(j, file, {"colorKeys", "alphaKeys"}, asset->gradient, error)) return nullptr;
    for (const auto& k : asset->gradient.ColorKeys())
        if (k.time < 0.0f || k.time > 1.0f)
        {
            error = file + ": colorKeys: time " + std::to_string(k.time) + " is outside 0..1";
            return nullptr;
        }
    for (const auto& k : asset->gradient.AlphaKeys())
        if (k.time < 0.0f || k.time > 1.0f)
        {
            error = file + ": alphaKeys: time " + std::to_string(k.time) + " is outside 0..1";
            return nullptr;
        }
    return asset;
}

std::shared_ptr<CurveAsset> CurveAsset::LoadAsset(const std::string& path, std::string& error)
{
    json j;
    if (!Assets::ReadJson(path, j, error)) return nullptr;
    // The path doubles as the file name that opens FromJson's messages.
    return FromJson(j, path, error);
}

std::shared_ptr<GradientAsset> GradientAsset::LoadAsset(const std::string& path, std::string& error)
{
    json j;
    if (!Assets::ReadJson(path, j, error)) return nullptr;
    return FromJson(j, path, error);
}
} // namespace Engine
