// Mesh helpers and the generated primitives.
#include "engine/render/Mesh.h"

#include "engine/render/GpuContext.h"

#include <array>
#include <cmath>

namespace Engine
{
namespace
{
// Builds the primitive shapes, keeps mesh bounds and normals up to date, and tracks the buffers a
// mesh has in the current GL context. The shape builders add vertices and outward-facing triangles
// to an empty mesh; Primitive calls them on first use and caches the result. A destroyed mesh does
// not delete its GL names itself but queues them in a static list, which TakeReleasedGpu hands
// over and ClearReleasedMeshBuffers discards. Code that edits the vertex arrays directly must call
// MarkDirty afterwards, which renews the bounds and raises the version.
std::vector<Mesh::Gpu>& Released()
{
    static std::vector<Mesh::Gpu> list;
    return list;
}

// Appends a triangle with the front face towards `outward` (swaps the winding if needed).
void AddTriangleFacing(Mesh& m, uint32_t a, uint32_t b, uint32_t c, const Vec3& outward)
{
    // The cross product points to the side from which a, b, c run counter-clockwise; swapping two
    // corners turns it round.
    const Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
    if (glm::dot(n, outward) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Position, normal and uv grow together, so one index fits all three arrays.
uint32_t AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv)
{
    m.vertices.push_back(p);
    m.normals.push_back(n);
    m.uv.push_back(uv);
    return uint32_t(m.vertices.size() - 1);
}

std::shared_ptr<Mesh> MakeCube()
{
    auto m = std::make_shared<Mesh>();
    m->name = "Cube";
    const Vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : axes)
    {
        // Two axes spanning the face.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(Vec3(0, 1, 0), n);
        // On the four side faces v comes out as +y, so textures stand upright: for n = +x, u is -z
        // and v is +y.
        const Vec3 v = glm::cross(n, u);
        const Vec3 c = n * 0.5f;
        // Each face has its own four corners, 24 in all, because a shared corner could hold only
        // one normal and the edges would look rounded.
        const uint32_t i0 = AddVertex(*m, c - u * 0.5f - v * 0.5f, n, {0, 0});
        const uint32_t i1 = AddVertex(*m, c + u * 0.5f - v * 0.5f, n, {1, 0});
        const uint32_t i2 = AddVertex(*m, c + u * 0.5f + v * 0.5f, n, {1, 1});
        const uint32_t i3 = AddVertex(*m, c - u * 0.5f + v * 0.5f, n, {0, 1});
        AddTriangleFacing(*m, i0, i1, i2, n);
        AddTriangleFacing(*m, i0, i2, i3, n);
    }
    return m;
}

// A sphere-like surface of revolution around y: rings from the bottom pole to the top one.
// profile(t) gives (radius, y, normal) for t in [0, 1].
template <class Profile> void AddRevolution(Mesh& m, int rings, int segments, Profile profile)
{
    // Indices start after the vertices already present, so the surface can be added to a mesh with
    // content.
    const uint32_t base = uint32_t(m.vertices.size());
    for (int r = 0; r <= rings; ++r)
    {
        const float t = float(r) / float(rings);
        auto [radius, y, ny, nr] = profile(t);
        // One vertex more than there are segments: the first and last share a position but have u
        // = 0 and u = 1, so the texture does not run backwards across the seam.
        for (int s = 0; s <= segments; ++s)
        {
            const float a = float(s) / float(segments) * 2.0f * Math::PI;
            const Vec3 dir(std::cos(a), 0, std::sin(a));
            AddVertex(m, Vec3(dir.x * radius, y, dir.z * radius), glm::normalize(dir * nr + Vec3(0, ny, 0)),
                      {float(s) / float(segments), t});
        }
    }
    const uint32_t stride = uint32_t(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // Corners of one cell: a and b on the lower ring, c and d above them. With 24 segments
            // the stride is 25, so ring 1, segment 2 gives 27, 28, 52 and 53.
            const uint32_t a = base + uint32_t(r) * stride + uint32_t(s);
            const uint32_t b = a + 1, c = a + stride, d = c + 1;
            const Vec3 out = m.normals[a] + m.normals[b] + m.normals[c] + m.normals[d];
            // Degenerate triangles at the poles are harmless; skip them to keep counts honest.
            if (glm::length(m.vertices[a] - m.vertices[b]) > 1e-6f) AddTriangleFacing(m, a, b, d, out);
            if (glm::length(m.vertices[c] - m.vertices[d]) > 1e-6f) AddTriangleFacing(m, a, d, c, out);
        }
}

struct Ring
{
    // The order matters: AddRevolution unpacks these by position. ny and nr are the normal's
    // vertical and outward parts.
    float radius, y, ny, nr;
};

std::shared_ptr<Mesh> MakeSphere()
{
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    AddRevolution(*m, 16, 24,
                  [](float t)
                  {
                      // At t = 0.25 the angle is -45 degrees, giving radius 0.354 and y -0.354.
                      const float phi = (t - 0.5f) * Math::PI; // -90 .. 90 degrees
                      return Ring{0.5f * std::cos(phi), 0.5f * std::sin(phi), std::sin(phi), std::cos(phi)};
                  });
    return m;
}

std::shared_ptr<Mesh> MakeCapsule()
{
    auto m = std::make_shared<Mesh>();
    m->name = "Capsule";
    // Lower hemisphere (y -1 .. -0.5), side (-0.5 .. 0.5), upper hemisphere (0.5 .. 1).
    constexpr int CAP = 8;
    // Each hemisphere has CAP + 1 = 9 rings of vertices, 18 together, so 17 bands; the middle band
    // is the straight side.
    constexpr int RINGS = CAP * 2 + 1;
    AddRevolution(
        *m, RINGS, 24,
        [](float t)
        {
            // Recovers the ring number from t = r / 17; rounding keeps float error from picking
            // the neighbouring ring.
            const int r = int(std::lround(t * RINGS));
            if (r <= CAP)
            {
                const float phi = (float(r) / CAP - 1.0f) * Math::PI * 0.5f; // -90 .. 0
                return Ring{0.5f * std::cos(phi), -0.5f + 0.5f * std::sin(phi), std::sin(phi), std::cos(phi)};
            }
            // Ring 8 ends the lower half at angle 0, y -0.5; ring 9 starts the upper one at angle
            // 0 again, y 0.5.
            const float phi = float(r - CAP - 1) / CAP * Math::PI * 0.5f; // 0 .. 90
            return Ring{0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi), std::sin(phi), std::cos(phi)};
        });
    return m;
}

std::shared_ptr<Mesh> MakeCylinder()
{
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    constexpr int SEG = 24;
    AddRevolution(*m, 1, SEG, [](float t) { return Ring{0.5f, -1.0f + 2.0f * t, 0.0f, 1.0f}; });
    for (int side = 0; side < 2; ++side)
    {
        const float y = side == 0 ? -1.0f : 1.0f;
        const Vec3 n(0, y, 0);
        // The caps get their own vertices, since the rim needs a vertical normal here and a
        // horizontal one on the side.
        const uint32_t centre = AddVertex(*m, {0, y, 0}, n, {0.5f, 0.5f});
        for (int s = 0; s <= SEG; ++s)
        {
            const float a = float(s) / SEG * 2.0f * Math::PI;
            AddVertex(*m, {0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n,
                      {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        // A fan around the centre. The rim has 25 vertices, the last on top of the first, so s =
        // 23 can use centre + 25 without wrapping.
        for (int s = 0; s < SEG; ++s)
            AddTriangleFacing(*m, centre, centre + 1 + uint32_t(s), centre + 2 + uint32_t(s), n);
    }
    return m;
}

std::shared_ptr<Mesh> MakePlane()
{
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    constexpr int N = 10; // 10 x 10 cells of 1 m
    for (int z = 0; z <= N; ++z)
        for (int x = 0; x <= N; ++x)
            AddVertex(*m, {float(x) - 5.0f, 0, float(z) - 5.0f}, {0, 1, 0}, {float(x) / N, float(z) / N});
    for (int z = 0; z < N; ++z)
        for (int x = 0; x < N; ++x)
        {
            // A row has 11 vertices: cell z = 2, x = 3 has the corners 25, 26, 36 and 37.
            const uint32_t a = uint32_t(z * (N + 1) + x), b = a + 1, c = a + N + 1, d = c + 1;
            AddTriangleFacing(*m, a, c, d, {0, 1, 0});
            AddTriangleFacing(*m, a, d, b, {0, 1, 0});
        }
    return m;
}

std::shared_ptr<Mesh> MakeQuad()
{
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    // The quad faces -z, so its front shows to a viewer looking along +z.
    const Vec3 n(0, 0, -1);
    const uint32_t a = AddVertex(*m, {-0.5f, -0.5f, 0}, n, {0, 0});
    const uint32_t b = AddVertex(*m, {0.5f, -0.5f, 0}, n, {1, 0});
    const uint32_t c = AddVertex(*m, {0.5f, 0.5f, 0}, n, {1, 1});
    const uint32_t d = AddVertex(*m, {-0.5f, 0.5f, 0}, n, {0, 1});
    AddTriangleFacing(*m, a, b, c, n);
    AddTriangleFacing(*m, a, c, d, n);
    return m;
}
} // namespace

Bounds TransformBounds(const Bounds& b, const Mat4& m)
{
    Bounds out;
    out.center = Vec3(m * Vec4(b.center, 1));
    // The 3x3 part drops the translation, which must not affect sizes. A quarter turn about y
    // takes extents (2, 1, 0.5) to (0.5, 1, 2).
    const glm::mat3 a(m);
    // Extents of a transformed box: sum of |column| * extent per axis.
    out.extents = glm::abs(a[0]) * b.extents.x + glm::abs(a[1]) * b.extents.y + glm::abs(a[2]) * b.extents.z;
    return out;
}

Mesh::~Mesh()
{
    // GpuState zeroes names from another context first, so only names of the current one are
    // queued.
    const Gpu& g = GpuState();
    if (g.vao || g.vbo || g.ibo) Released().push_back(g);
}

Mesh::Gpu& Mesh::GpuState() const
{
    // After a context change the old names are forgotten, not deleted, as the same numbers may
    // belong to other objects now. Callers get a reference, valid for the current context.
    if (m_gpu.context != GpuContext::Current()) m_gpu = Gpu{0, 0, 0, 0, GpuContext::Current()};
    return m_gpu;
}

void ClearReleasedMeshBuffers()
{
    // Drops the names without deleting them; GpuContext calls this when their context has been
    // replaced or ended.
    Released().clear();
}

std::vector<Mesh::Gpu> Mesh::TakeReleasedGpu()
{
    std::vector<Gpu> out;
    // The swap leaves the list empty, so a queued name is handed out only once.
    out.swap(Released());
    return out;
}

void Mesh::Clear()
{
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    indices.clear();
    MarkDirty();
}

void Mesh::RecalculateNormals()
{
    normals.assign(vertices.size(), Vec3(0));
    // An incomplete triple at the end of the indices is ignored.
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
    {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Left unnormalised, its length is twice the triangle's area, so larger triangles weigh
        // more in the shared normal.
        const Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    // Vertices without a usable triangle, or whose normals cancel out, get straight up instead of
    // a division by zero.
    for (Vec3& n : normals)
        n = glm::length(n) > 1e-12f ? glm::normalize(n) : Vec3(0, 1, 0);
    // Positions are untouched here, so the bounds need no update.
    ++m_version;
}

void Mesh::RecalculateBounds()
{
    if (vertices.empty())
    {
        m_bounds = {};
        return;
    }
    // Starts from a real vertex, as starting from zero would pull the origin into the box. For x
    // from -1 to 3 the centre is 1 and the extent 2.
    Vec3 lo = vertices[0], hi = vertices[0];
    for (const Vec3& v : vertices)
    {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    m_bounds.center = (lo + hi) * 0.5f;
    m_bounds.extents = (hi - lo) * 0.5f;
}

void Mesh::MarkDirty()
{
    RecalculateBounds();
    ++m_version;
}

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type)
{
    // Indexed by the enum's value. All callers share one mesh per type, so editing it changes it
    // for everyone.
    static std::array<std::shared_ptr<Mesh>, 7> cache;
    const size_t i = size_t(type);
    if (type == PrimitiveType::None || i >= cache.size()) return nullptr;
    if (!cache[i])
    {
        switch (type)
        {
        case PrimitiveType::Cube:
            cache[i] = MakeCube();
            break;
        case PrimitiveType::Sphere:
            cache[i] = MakeSphere();
            break;
        case PrimitiveType::Cylinder:
            cache[i] = MakeCylinder();
            break;
        case PrimitiveType::Capsule:
            cache[i] = MakeCapsule();
            break;
        case PrimitiveType::Plane:
            cache[i] = MakePlane();
            break;
        case PrimitiveType::Quad:
            cache[i] = MakeQuad();
            break;
        default:
            break;
        }
        // The builders only fill the arrays; this computes the bounds.
        cache[i]->MarkDirty();
    }
    return cache[i];
}
} // namespace Engine
