// The model kit: a recipe and its seed decide the mesh exactly; every face is flat, lit from
// outside and coloured; mesh assets load once and are shared; broken ones name file and field.
#include "engine/render/MeshKit.h"
#include "engine/core/Assets.h"
#include "engine/render/Mesh.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
// Meshes are built from recipes and checked face by face, first directly in code and then through
// JSON assets. The direct tests run every listed kind through this helper and BuildKitMesh,
// comparing whole vertex, index and colour arrays or the winding of each triangle. The asset tests
// write recipes to a temporary folder, load them by path and look at either the shared mesh or the
// error text. Loaded meshes are cached by the asset system, so a test that rewrites a file has to
// clear the cache first.
MeshRecipe Recipe(MeshKind kind, uint32_t seed)
{
    MeshRecipe r;
    r.kind = kind;
    r.seed = seed;
    // The seed test expects a plank's vertices to differ between seeds, so the plank is given some
    // warp.
    if (kind == MeshKind::Plank) r.warp = 0.05f;
    // Gives the terrain side walls, which the facing test below checks along with its top.
    if (kind == MeshKind::Terrain) r.skirt = 1.0f;
    return r;
}

// Both tests below loop over this list, so a new kind is covered only once it is added here; it
// then needs a case in the facing switch too.
const MeshKind ALL_KINDS[] = {MeshKind::Icosphere,  MeshKind::Cones, MeshKind::Cylinder,
                              MeshKind::RoundedBox, MeshKind::Plank, MeshKind::Terrain,
                              MeshKind::Water};
} // namespace

TEST(MeshKit, TheSameSeedGivesTheSameMeshAndAnotherSeedAnother)
{
    for (MeshKind kind : ALL_KINDS)
    {
        const std::string name = EnumName(kind);
        const auto a = BuildKitMesh(Recipe(kind, 7));
        const auto b = BuildKitMesh(Recipe(kind, 7));
        const auto c = BuildKitMesh(Recipe(kind, 8));
        // Two empty meshes would compare equal and pass the checks below.
        ASSERT_FALSE(a->indices.empty()) << name;
        EXPECT_EQ(a->vertices, b->vertices) << name;
        EXPECT_EQ(a->indices, b->indices) << name;
        EXPECT_EQ(a->colors, b->colors) << name;
        // A box has no shape noise: its seed changes the shading of its faces.
        if (kind == MeshKind::RoundedBox)
            EXPECT_NE(a->colors, c->colors) << name;
        else
            EXPECT_NE(a->vertices, c->vertices) << name;
    }
}

TEST(MeshKit, FacesAreFlatColouredAndFaceOutward)
{
    for (MeshKind kind : ALL_KINDS)
    {
        const std::string name = EnumName(kind);
        const auto m = BuildKitMesh(Recipe(kind, 3));
        // These two sizes are asserted because the loop indexes normals and colours with vertex
        // indices.
        ASSERT_EQ(m->normals.size(), m->vertices.size()) << name;
        ASSERT_EQ(m->colors.size(), m->vertices.size()) << name;
        const Vec3 centre = m->GetBounds().center;
        double volume = 0;
        for (size_t i = 0; i < m->indices.size(); i += 3)
        {
            const uint32_t ia = m->indices[i], ib = m->indices[i + 1], ic = m->indices[i + 2];
            const Vec3 a = m->vertices[ia], b = m->vertices[ib], c = m->vertices[ic];
            // The face direction comes from the corner order alone, independent of the stored
            // normals. A triangle without area normalizes to NaN, which fails the comparison
            // below.
            const Vec3 winding = glm::normalize(glm::cross(b - a, c - a));
            // Faceted: one normal per face, the face's own, on all three corners.
            for (uint32_t k : {ia, ib, ic})
            {
                // A vertex stores a single normal, so corners shared by faces at an angle to each
                // other would fail here.
                ASSERT_NEAR(glm::dot(m->normals[k], winding), 1.0f, 1e-4f) << name << " face " << i / 3;
                ASSERT_EQ(m->colors[k], m->colors[ia]) << name << " face " << i / 3;
            }
            // Signed volume of the tetrahedron between the centre and this face. Corners (1,0,0),
            // (0,1,0), (0,0,1) seen from the origin give +1/6; swapping two of them gives -1/6, so
            // faces turned inward subtract.
            volume += glm::dot(a - centre, glm::cross(b - centre, c - centre)) / 6.0;
            const Vec3 mid = (a + b + c) / 3.0f;
            switch (kind)
            {
            case MeshKind::Icosphere:
            case MeshKind::Cylinder:
            case MeshKind::RoundedBox:
            case MeshKind::Plank:
                // Star-shaped around their centre: every face looks away from it.
                EXPECT_GT(glm::dot(winding, mid - centre), 0.0f) << name << " face " << i / 3;
                break;
            // Waves may tilt a face, but by less than 60 degrees from straight up, as cos 60 is
            // 0.5.
            case MeshKind::Water:
                EXPECT_GT(winding.y, 0.5f) << name << " face " << i / 3;
                break;
            // Outward is measured from the vertical axis through the origin, so this relies on the
            // terrain being centred there.
            case MeshKind::Terrain:
                // The top looks up, the skirt out to the sides.
                EXPECT_GT(std::max(winding.y, glm::dot(winding, Vec3(mid.x, 0, mid.z))), 0.0f) << name;
                break;
            // The bound of -0.99 lets a base tilt about 8 degrees from straight down.
            case MeshKind::Cones:
                // Cone sides look out and up; each tier's base looks down.
                EXPECT_TRUE(winding.y < -0.99f || glm::dot(winding, Vec3(mid.x, 0, mid.z)) > 0) << name;
                break;
            }
        }
        // The sum is a volume only for a closed surface, so the ground and water kinds are left
        // out.
        if (kind != MeshKind::Terrain && kind != MeshKind::Water)
        {
            EXPECT_GT(volume, 0.0) << name
                                   << ": a closed mesh encloses positive volume when its faces face out";
        }
    }
}

namespace
{
class MeshAssetTest : public ::testing::Test
{
protected:
    void Write(const std::string& path, const std::string& text) { m_assets.Write(path, text); }
    TestSupport::TempAssets m_assets{"meshes"};
};
} // namespace

TEST_F(MeshAssetTest, AnAssetIsBuiltOnceAndShared)
{
    Write("meshes/Rock.json", R"({"kind": "Icosphere", "seed": 4, "noise": 0.2, "flattenBottom": 0.3})");
    AssetRef<Mesh> a, b;
    std::string error;
    ASSERT_TRUE(a.Load("meshes/Rock.json", error)) << error;
    ASSERT_TRUE(b.Load("meshes/Rock.json", error)) << error;
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a->name, "meshes/Rock.json");
    // The left side is the lowest y of the bounds. The cut lies at 0.5 * 0.7 = 0.35 below the
    // centre, and noise of 0.2 can stretch that to 0.42; the tolerance of 0.105 accepts -0.525 to
    // -0.315.
    EXPECT_NEAR(a->GetBounds().center.y - a->GetBounds().extents.y, -0.5f * 0.7f * 1.2f, 0.5f * 0.7f * 0.3f)
        << "the bottom is cut flat near 70% of the radius";
}

TEST_F(MeshAssetTest, BadAssetsNameTheFileAndTheField)
{
    struct Case
    {
        const char* json;
        const char* expected;
    };
    // Each row breaks one rule. The bevel of 0.2 would fit the sides of length 1 but not the 0.1
    // side, whose half is 0.05. The last row is not an object at all, so its message has no field
    // path.
    const Case cases[] = {
        {R"({"seed": 1})", "meshes/Bad.json: $.kind: missing"},
        {R"({"kind": "Torus"})", "meshes/Bad.json: $.kind: unknown value \"Torus\""},
        {R"({"kind": "Icosphere", "radius": -1})", "meshes/Bad.json: $.radius: must be above 0"},
        {R"({"kind": "Icosphere", "subdivisions": 6})", "meshes/Bad.json: $.subdivisions: must be 0 to 3"},
        {R"({"kind": "Icosphere", "tiers": 3})", "meshes/Bad.json: $.tiers: unknown field"},
        {R"({"kind": "Cones", "segments": 2})", "meshes/Bad.json: $.segments: must be 3 to 64"},
        {R"({"kind": "RoundedBox", "size": [1, 0.1, 1], "bevel": 0.2})",
         "meshes/Bad.json: $.bevel: must be 0 to half"},
        {R"({"kind": "Terrain", "resolution": 0})", "meshes/Bad.json: $.resolution: must be 1 to 128"},
        {R"({"kind": "Water", "seed": "many"})", "meshes/Bad.json: $.seed: expected a whole number"},
        {R"({"kind": "Plank", "color": [1, 2]})", "meshes/Bad.json: $.color"},
        {R"([1, 2])", "meshes/Bad.json: a mesh asset must be a JSON object"},
    };
    for (const Case& c : cases)
    {
        Write("meshes/Bad.json", c.json);
        // Every round reuses the same path, so the cache must not answer for an earlier text.
        Assets::ClearCache();
        std::string error;
        EXPECT_FALSE(Mesh::LoadAsset("meshes/Bad.json", error)) << c.json;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << "\n  got: " << error;
        // `assets check` reports the same, one problem per line.
        const auto problems = Assets::CheckAll(m_assets.Root());
        // Guards the access to the first entry. Overwriting one file each round keeps earlier
        // cases from showing up there.
        ASSERT_FALSE(problems.empty()) << c.json;
        EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.json << "\n  got: " << problems[0];
    }
}
