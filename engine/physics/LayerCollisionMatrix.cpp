/*
 * Keeps one 32-bit row per layer in shared static state, with each pair stored in both rows so it
 * can be tested from either side. The rows start all-collide and are filled from the JSON file by
 * the first lookup or valid edit, not at startup. Parse does the reading and works on any rows it
 * is given. SetIgnore changes the live rows on top of the loaded ones, and Reload discards such
 * edits; both raise the version counter, while the lazy first load does not.
 */
#include "engine/physics/LayerCollisionMatrix.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"

namespace Engine
{
namespace
{
constexpr const char* LAYERS_FILE = "config/layers.json";

LayerCollisionMatrix::Rows AllCollide()
{
    LayerCollisionMatrix::Rows rows;
    rows.fill(0xFFFFFFFFu);
    return rows;
}

LayerCollisionMatrix::Rows s_rows = AllCollide();
bool s_loaded = false;
uint32_t s_version = 1;

void Set(LayerCollisionMatrix::Rows& rows, int a, int b, bool collide)
{
    // Both layers must already be within 0-31, or the shift is undefined and the index leaves the
    // array. Set(rows, 1, 3, false) clears bit 3 of row 1 and bit 1 of row 3.
    const uint32_t bitA = 1u << a, bitB = 1u << b;
    if (collide)
    {
        rows[static_cast<size_t>(a)] |= bitB;
        rows[static_cast<size_t>(b)] |= bitA;
    }
    else
    {
        rows[static_cast<size_t>(a)] &= ~bitB;
        rows[static_cast<size_t>(b)] &= ~bitA;
    }
}

void EnsureLoaded()
{
    if (s_loaded) return;
    // Set before reading, so a file that can't be read is tried once and the all-collide rows
    // stand until Reload.
    s_loaded = true;
    s_rows = AllCollide();
    nlohmann::json root;
    std::string error;
    if (!Assets::ReadJson(LAYERS_FILE, root, error)) return; // Layers reports the file, once
    std::vector<std::string> errors;
    LayerCollisionMatrix::Parse(root, LAYERS_FILE, s_rows, errors);
    for (const std::string& e : errors)
        Log::Error("{0}", e);
}

bool ValidLayer(int l)
{
    return l >= 0 && l < 32;
}
} // namespace

bool LayerCollisionMatrix::Parse(const nlohmann::json& root, const std::string& file, Rows& rows,
                                 std::vector<std::string>& errors)
{
    rows = AllCollide();
    if (!root.is_object() || !root.contains("ignoreCollisions")) return true;
    // Each side is one named layer or "*" (every named layer); a bad pair is named and skipped.
    const auto side = [](const std::string& name) -> uint32_t
    {
        if (name != "*")
        {
            const int layer = Layers::NameToLayer(name);
            // No bits means an unknown name, because a real layer yields exactly one; the pair
            // loop turns this into a message.
            return layer < 0 ? 0u : 1u << layer;
        }
        // Unnamed layers stay out of the set, so a "*" pair leaves them colliding.
        uint32_t all = 0;
        for (int l = 0; l < 32; ++l)
            if (!Layers::LayerToName(l).empty()) all |= 1u << l;
        return all;
    };
    const auto fields = [&](JsonFieldReader& f)
    {
        if (f.BeginField("layers")) f.EndField(); // read by Layers
        if (!f.BeginField("ignoreCollisions")) return;
        if (!f.Current().is_array())
            f.Fail("expected a list of [layer, layer] pairs");
        else
        {
            const size_t n = f.BeginArray(0);
            for (size_t i = 0; i < n; ++i)
            {
                f.BeginElement(i);
                const nlohmann::json& pair = f.Current();
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                    f.Fail("expected a pair of layer names, got " + pair.dump());
                else
                {
                    // Every layer of one side is paired with every layer of the other. If the
                    // first name is layer 3 and "*" covers 0, 3 and 5, the pairs 3-0, 3-3 and 3-5
                    // are cleared. When both names are unknown, only the first is reported.
                    const uint32_t sides[2] = {side(pair[0].get<std::string>()),
                                               side(pair[1].get<std::string>())};
                    if (sides[0] == 0 || sides[1] == 0)
                        f.Fail("unknown layer " + pair[sides[0] == 0 ? 0 : 1].dump());
                    else
                        for (int a = 0; a < 32; ++a)
                            if (sides[0] & (1u << a))
                                for (int b = 0; b < 32; ++b)
                                    if (sides[1] & (1u << b)) Set(rows, a, b, false);
                }
                f.EndElement();
            }
            f.EndArray();
        }
        f.EndField();
    };
    std::string error;
    if (ReadJsonFields(root, file, "the layer list", fields, error)) return true;
    for (const std::string& line : Assets::SplitLines(error))
        errors.push_back(line);
    return false;
}

bool LayerCollisionMatrix::Collides(int layerA, int layerB)
{
    // Out-of-range layers count as colliding, and are answered without loading the file.
    if (!ValidLayer(layerA) || !ValidLayer(layerB)) return true;
    EnsureLoaded();
    return (s_rows[static_cast<size_t>(layerA)] >> layerB) & 1u;
}

uint32_t LayerCollisionMatrix::Row(int layer)
{
    if (!ValidLayer(layer)) return 0xFFFFFFFFu;
    EnsureLoaded();
    return s_rows[static_cast<size_t>(layer)];
}

bool LayerCollisionMatrix::AnyCollide(uint32_t a, uint32_t b)
{
    EnsureLoaded();
    // Shifting a right while l counts up keeps layer l at bit 0, so a = 0b101 tests rows 0 and 2.
    // The loop ends with the highest set bit, and an empty set on either side gives false.
    for (int l = 0; a != 0; ++l, a >>= 1)
        if ((a & 1u) && (s_rows[static_cast<size_t>(l)] & b)) return true;
    return false;
}

void LayerCollisionMatrix::SetIgnore(int layerA, int layerB, bool ignore)
{
    if (!ValidLayer(layerA) || !ValidLayer(layerB))
    {
        Log::Error("Physics: IgnoreLayerCollision: layers {0} and {1} must be within 0-31", layerA, layerB);
        return;
    }
    // Load before editing, or the first later lookup would read the file over this change.
    EnsureLoaded();
    Set(s_rows, layerA, layerB, !ignore);
    ++s_version;
}

uint32_t LayerCollisionMatrix::Version()
{
    return s_version;
}

void LayerCollisionMatrix::Reload()
{
    s_loaded = false;
    EnsureLoaded();
    ++s_version;
}
} // namespace Engine
