// The model kit's generators, the mesh asset loader and its `assets check` validator.
//
// Sections: noise and hashing · the shape (shared corners) and faceting · generators per kind ·
// recipe fields and checks · loading.
#include "engine/render/MeshKit.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Engine
{
namespace
{
// ============================================================================ noise
// Position-free hashes keep a recipe's output the same on every platform and compiler.
uint32_t Hash(uint32_t seed, uint32_t a, uint32_t b = 0)
{
    // The constants are odd 64-bit multipliers, so a and b spread over the whole word and swapping
    // them changes the result. With b = 0 its term vanishes, so Hash(s, a) equals Hash(s, a, 0).
    // All noise and jitter here is drawn from this function, so altering a constant or a shift
    // reshapes existing recipes.
    uint64_t x = (uint64_t(seed) << 32) ^ (uint64_t(a) * 0x9E3779B97F4A7C15ull) ^
                 (uint64_t(b) * 0xC2B2AE3D27D4EB4Full);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return uint32_t(x >> 8);
}

// [-1, 1)
float Signed(uint32_t seed, uint32_t a, uint32_t b = 0)
{
    // The low 24 bits fit a float exactly, so nothing rounds up to 1: 0 gives -1, 0x800000 gives 0
    // and 0xFFFFFF gives just under 1.
    return float(Hash(seed, a, b) & 0xFFFFFFu) / float(0x800000) - 1.0f;
}

// Smooth value noise on a unit lattice, [-1, 1].
float ValueNoise(uint32_t seed, float x, float z)
{
    // floor rather than a plain cast keeps negative coordinates right: x = -0.25 falls in cell -1
    // with tx = 0.75, where a cast would give cell 0 and a negative tx.
    const float fx = std::floor(x), fz = std::floor(z);
    const int32_t ix = int32_t(fx), iz = int32_t(fz);
    const float tx = x - fx, tz = z - fz;
    // The weights have zero slope at 0 and 1, so neighbouring cells meet without a crease. For
    // example tx = 0.25 gives 0.0625 * 2.5 = 0.156.
    const float sx = tx * tx * (3 - 2 * tx), sz = tz * tz * (3 - 2 * tz);
    const auto at = [&](int32_t i, int32_t k) { return Signed(seed, uint32_t(i), uint32_t(k)); };
    const float a = at(ix, iz) + (at(ix + 1, iz) - at(ix, iz)) * sx;
    const float b = at(ix, iz + 1) + (at(ix + 1, iz + 1) - at(ix, iz + 1)) * sx;
    return a + (b - a) * sz;
}

// Two octaves: broad hills with a little detail, about [-1, 1].
float Hills(uint32_t seed, float x, float z)
{
    // The weights 1 and 0.5 add up to 1.5, so the division brings the sum back into range. The
    // shifted seed gives the second octave its own values. With a factor of exactly 2, each
    // lattice line of the first octave would also be one of the second.
    return (ValueNoise(seed, x, z) + 0.5f * ValueNoise(seed + 101u, x * 2.03f, z * 2.03f)) / 1.5f;
}

// ============================================================================ shape and faceting
// Corners shared between triangles while generating (noise moves a corner for all its faces,
// so the surface stays closed); faceting then gives every face its own three vertices.
struct Shape
{
    std::vector<Vec3> points;
    std::vector<uint32_t> tris;
    // Runs parallel to tris: one entry for every three indices. Code that appends to tris
    // directly, as Icosphere does, must push here too, because Facet reads an entry for each face.
    std::vector<int> faceColor; // per triangle: -1 = the recipe's gradient, else an index into colors
    std::vector<Color> colors;

    uint32_t Add(Vec3 p)
    {
        points.push_back(p);
        return uint32_t(points.size() - 1);
    }
    // The front face (counter-clockwise seen from outside) towards `outward`.
    void Tri(uint32_t a, uint32_t b, uint32_t c, const Vec3& outward, int color = -1)
    {
        // Only the sign of the dot product counts, so `outward` need not be unit length or exact,
        // just on the right side of the face. For (0,0,0), (1,0,0), (0,0,1) the cross product is
        // (0,-1,0); with outward +y the dot is -1 and b and c change places.
        const Vec3 n = glm::cross(points[b] - points[a], points[c] - points[a]);
        if (glm::dot(n, outward) < 0) std::swap(b, c);
        tris.insert(tris.end(), {a, b, c});
        faceColor.push_back(color);
    }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const Vec3& outward, int color = -1)
    {
        // The corners must run around the edge in either direction. The split is along a-c, so the
        // corner a caller starts with picks the diagonal, which Grid makes use of. Each half is
        // oriented on its own.
        Tri(a, b, c, outward, color);
        Tri(a, c, d, outward, color);
    }
};

Color Scaled(const Color& c, float k)
{
    return {std::clamp(c.r * k, 0.0f, 1.0f), std::clamp(c.g * k, 0.0f, 1.0f), std::clamp(c.b * k, 0.0f, 1.0f),
            c.a};
}

// Turns the shared corners into a flat shaded mesh: each face gets three vertices of its own
// carrying the face normal and a single colour. The height range for the gradient is taken over
// all points of the shape, so the foot of a terrain skirt counts towards the low end as well.
std::shared_ptr<Mesh> Facet(const Shape& s, const MeshRecipe& r, Vec2 uvScale)
{
    auto mesh = std::make_shared<Mesh>();
    float lo = 0, hi = 0;
    if (!s.points.empty())
    {
        lo = hi = s.points[0].y;
        for (const Vec3& p : s.points)
        {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
    }
    // A negative alpha marks topColor as not set; both ends of the gradient are then the same
    // colour.
    const Color top = r.topColor.a < 0 ? r.color : r.topColor;
    const size_t faces = s.tris.size() / 3;
    mesh->vertices.reserve(faces * 3);
    for (size_t f = 0; f < faces; ++f)
    {
        const Vec3 a = s.points[s.tris[f * 3]], b = s.points[s.tris[f * 3 + 1]],
                   c = s.points[s.tris[f * 3 + 2]];
        const Vec3 cross = glm::cross(b - a, c - a);
        const float len = glm::length(cross);
        // len is twice the triangle's area. Skipping here also avoids dividing by zero, which
        // would put NaN into the normals.
        if (len < 1e-9f) continue; // collapsed by flattening or a zero bevel
        const Vec3 n = cross / len;
        Color col;
        if (s.faceColor[f] >= 0)
            col = s.colors[size_t(s.faceColor[f])];
        else
        {
            // The blend follows the height of the face's centre: with lo = 0, hi = 2 and a centre
            // at 0.5, t is 0.25. A level shape, such as water with amplitude 0, has hi == lo and
            // takes the plain colour instead of dividing by zero.
            const float t = hi > lo ? ((a.y + b.y + c.y) / 3.0f - lo) / (hi - lo) : 0.0f;
            col = Color::Lerp(r.color, top, t);
        }
        // Keyed by the face's place in the Shape, counting skipped faces, so a collapsed face does
        // not shift the shades of those after it. The altered seed separates this jitter from the
        // noise that moves corners. A colorJitter of 0.1 scales the colour by 0.9 to 1.1.
        col = Scaled(col, 1.0f + r.colorJitter * Signed(r.seed ^ 0x5EEDu, uint32_t(f)));
        for (const Vec3& p : {a, b, c})
        {
            mesh->vertices.push_back(p);
            mesh->normals.push_back(n);
            // The texture is projected straight down the y axis. With uvScale = 1 / extent, x from
            // -extent/2 to +extent/2 maps to 0 to 1; with a scale of 1 the coordinates stay in
            // mesh units, shifted by half.
            mesh->uv.push_back({p.x * uvScale.x + 0.5f, p.z * uvScale.y + 0.5f});
            mesh->colors.push_back(col);
        }
        const uint32_t i = uint32_t(mesh->vertices.size() - 3);
        mesh->indices.insert(mesh->indices.end(), {i, i + 1, i + 2});
    }
    mesh->MarkDirty();
    return mesh;
}

// ============================================================================ generators
void Icosphere(Shape& s, const MeshRecipe& r)
{
    // The golden ratio: the corners (±1, ±t, 0) and their rotations form a regular icosahedron,
    // which normalize then puts on the unit sphere.
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    const Vec3 base[12] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    const uint32_t faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                   {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                   {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                   {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    std::vector<Vec3> unit;
    for (const Vec3& p : base)
        unit.push_back(glm::normalize(p));
    std::vector<uint32_t> tris;
    for (const auto& f : faces)
        tris.insert(tris.end(), {f[0], f[1], f[2]});
    // Each level turns one triangle into four: 20, 80, 320, then 1280 faces at level 3, with 12,
    // 42, 162 and 642 corners.
    for (int level = 0; level < r.subdivisions; ++level)
    {
        std::map<uint64_t, uint32_t> mid;
        const auto midpoint = [&](uint32_t a, uint32_t b)
        {
            // The smaller index goes in the high half, so both triangles on an edge find the same
            // midpoint whichever way they walk it. Two separate midpoints would get different
            // noise later and open a crack.
            const uint64_t key = (uint64_t(std::min(a, b)) << 32) | std::max(a, b);
            auto it = mid.find(key);
            if (it != mid.end()) return it->second;
            unit.push_back(glm::normalize(unit[a] + unit[b]));
            return mid[key] = uint32_t(unit.size() - 1);
        };
        std::vector<uint32_t> next;
        for (size_t i = 0; i < tris.size(); i += 3)
        {
            const uint32_t a = tris[i], b = tris[i + 1], c = tris[i + 2];
            const uint32_t ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
            // Three corner triangles and the middle one, all wound like their parent.
            next.insert(next.end(), {a, ab, ca, b, bc, ab, c, ca, bc, ab, bc, ca});
        }
        tris.swap(next);
    }
    // The plane that cuts off the underside, measured on the sphere without noise. With radius 1,
    // scale.y 1 and flattenBottom 0.25 it lies at y = -0.75, and lower corners are lifted onto it.
    const float cut = -r.radius * r.scale.y * (1.0f - r.flattenBottom);
    for (size_t i = 0; i < unit.size(); ++i)
    {
        // Corners move along their own radius. As noise stays below 1, k stays above 0 and no
        // corner passes through the centre; noise 0.2 gives k between 0.8 and 1.2.
        const float k = 1.0f + r.noise * Signed(r.seed, uint32_t(i));
        Vec3 p = unit[i] * r.radius * k * r.scale;
        if (r.flattenBottom > 0) p.y = std::max(p.y, cut);
        s.Add(p);
    }
    for (size_t i = 0; i < tris.size(); i += 3)
    {
        // Orient by the undisplaced sphere, where "outward" is plain.
        const Vec3 out = unit[tris[i]] + unit[tris[i + 1]] + unit[tris[i + 2]];
        const Vec3 n = glm::cross(unit[tris[i + 1]] - unit[tris[i]], unit[tris[i + 2]] - unit[tris[i]]);
        if (glm::dot(n, out) < 0)
            s.tris.insert(s.tris.end(), {tris[i], tris[i + 2], tris[i + 1]});
        else
            s.tris.insert(s.tris.end(), {tris[i], tris[i + 1], tris[i + 2]});
        s.faceColor.push_back(-1);
    }
}

// A ring of `segments` corners at height y, radius jittered by the recipe's noise.
std::vector<uint32_t> Ring(Shape& s, const MeshRecipe& r, float radius, float y, float turn, uint32_t salt)
{
    std::vector<uint32_t> ring;
    for (int i = 0; i < r.segments; ++i)
    {
        // `turn` is counted in segments, not radians: 0.5 rotates the ring by half a segment. The
        // first corner is not repeated at the end, so users of the ring wrap around with a modulo.
        const float a = (float(i) + turn) / float(r.segments) * 2.0f * Math::PI;
        // `salt` tells rings apart: two rings with the same salt would bulge at the same corners.
        const float k = 1.0f + r.noise * Signed(r.seed, salt, uint32_t(i));
        ring.push_back(s.Add({std::cos(a) * radius * k, y, std::sin(a) * radius * k}));
    }
    return ring;
}

void Cap(Shape& s, const std::vector<uint32_t>& ring, float y, float dir)
{
    // A fan around a new corner on the axis. It reuses the ring's own corners, so the cap meets
    // the jittered side without a gap.
    const uint32_t centre = s.Add({0, y, 0});
    for (size_t i = 0; i < ring.size(); ++i)
        s.Tri(centre, ring[i], ring[(i + 1) % ring.size()], {0, dir, 0});
}

void Cylinder(Shape& s, const MeshRecipe& r)
{
    // Both rings use turn 0 and the same segment count, so corner i of one lies under corner i of
    // the other and the sides can be joined index by index.
    const auto bottom = Ring(s, r, r.radius, 0, 0, 1);
    const auto top = Ring(s, r, r.topRadius, r.height, 0, 2);
    const size_t n = bottom.size();
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        const Vec3 mid =
            (s.points[bottom[i]] + s.points[bottom[j]] + s.points[top[i]] + s.points[top[j]]) * 0.25f;
        s.Quad(bottom[i], bottom[j], top[j], top[i], {mid.x, 0, mid.z});
    }
    if (r.capped)
    {
        Cap(s, bottom, 0, -1);
        // With topRadius 0 the top ring is a single spot and a cap would have no area. One
        // triangle of each side quad collapses as well, and Facet drops it.
        if (r.topRadius > 0) Cap(s, top, r.height, 1);
    }
}

void Cones(Shape& s, const MeshRecipe& r)
{
    for (int tier = 0; tier < r.tiers; ++tier)
    {
        // A single tier would divide 0 by 0 here. With three tiers, radius 1 and topRadius 0.4 the
        // rims are 1, 0.7 and 0.4.
        const float t = r.tiers > 1 ? float(tier) / float(r.tiers - 1) : 0.0f;
        const float radius = r.radius + (r.topRadius - r.radius) * t;
        // height belongs to one tier, not to the whole stack. Three tiers of height 1 with overlap
        // 0.4 start at 0, 0.6 and 1.2, and the tip ends at 2.2.
        const float y = float(tier) * r.height * (1.0f - r.overlap);
        // Each tier is turned half a segment further, give or take 0.3, so the corners do not
        // stack in columns. The salts 77, 90 and 91 stay clear of the rims' salts, which run from
        // 10 to 17 for the 8 tiers Problems() allows.
        const float turn = 0.5f * float(tier) + 0.3f * Signed(r.seed, 77u, uint32_t(tier));
        const auto rim = Ring(s, r, radius, y, turn, 10u + uint32_t(tier));
        const float lean = r.noise * radius * 0.3f;
        const uint32_t apex = s.Add({lean * Signed(r.seed, 90u, uint32_t(tier)), y + r.height,
                                     lean * Signed(r.seed, 91u, uint32_t(tier))});
        for (size_t i = 0; i < rim.size(); ++i)
        {
            const Vec3 mid = (s.points[rim[i]] + s.points[rim[(i + 1) % rim.size()]]) * 0.5f;
            s.Tri(rim[i], rim[(i + 1) % rim.size()], apex, {mid.x, radius * 0.5f, mid.z});
        }
        Cap(s, rim, y, -1);
    }
}

// A box with bevelled edges: each face is a 3 x 3 grid whose outer rows are pulled onto the
// bevel's rounding (two facets per edge, three per corner).
void Box(Shape& s, Vec3 size, float bevel)
{
    const Vec3 half = size * 0.5f;
    // The box that remains when the bevel is taken off every side. Problems() limits bevel to half
    // the smallest side, so inner does not go negative and the clamp below has a valid range.
    const Vec3 inner = half - Vec3(bevel);
    const Vec3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : axes)
    {
        // The cross product with the y axis vanishes for the top and bottom faces, so those take x
        // as their first tangent.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(Vec3(0, 1, 0), n);
        const Vec3 v = glm::cross(n, u);
        const float hu = glm::dot(glm::abs(u), half), hv = glm::dot(glm::abs(v), half);
        const float iu = glm::dot(glm::abs(u), inner), iv = glm::dot(glm::abs(v), inner);
        const float cu[4] = {-hu, -iu, iu, hu}, cv[4] = {-hv, -iv, iv, hv};
        const float hn = glm::dot(glm::abs(n), half);
        uint32_t grid[4][4];
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
            {
                const Vec3 q = n * hn + u * cu[i] + v * cv[k];
                // The nearest point of the inner box; the corner then sits at distance bevel from
                // it. For a cube of side 2 with bevel 0.2, the corner (1,1,1) clamps to
                // (0.8,0.8,0.8) and moves to about 0.915 on each axis, while (1,0.8,0.8) stays
                // where it is.
                const Vec3 c = glm::clamp(q, -inner, inner);
                const Vec3 d = q - c;
                // With bevel 0, d is zero and cannot be normalized, so q is kept. The outer rows
                // then coincide with the inner ones, and Facet drops their empty faces.
                grid[i][k] = s.Add(glm::length(d) > 1e-7f ? c + glm::normalize(d) * bevel : q);
            }
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                s.Quad(grid[i][k], grid[i + 1][k], grid[i + 1][k + 1], grid[i][k + 1], n);
    }
}

void Plank(Shape& s, const MeshRecipe& r)
{
    Box(s, r.size, r.bevel);
    const float hx = std::max(r.size.x * 0.5f, 1e-4f);
    const float bendY = r.warp * Signed(r.seed, 1), bendZ = r.warp * Signed(r.seed, 2);
    // An angle in radians at the ends of the plank. Dividing by the width ties the movement to
    // warp: with warp 0.03 and width 0.3 it is at most 0.1, which moves an edge 0.15 from the axis
    // by about 0.015.
    const float twist = r.warp * Signed(r.seed, 3) / std::max(r.size.z, 1e-3f);
    for (Vec3& p : s.points)
    {
        const float x = p.x / hx;
        const float a = twist * x;
        const float y = p.y * std::cos(a) - p.z * std::sin(a);
        const float z = p.y * std::sin(a) + p.z * std::cos(a);
        // The bend grows with the square of x, so the middle stays put and both ends move the same
        // way by up to warp, whereas the twist turns them in opposite directions. The result
        // depends on position alone, so the copies of a corner that Box adds for different faces
        // move together.
        p = {p.x, y + bendY * x * x, z + bendZ * x * x};
    }
}

// A grid over the extent; `height` gives y at (x, z). Diagonals alternate by hash so the
// facets do not line up in rows.
std::vector<uint32_t> Grid(Shape& s, const MeshRecipe& r, float (*height)(const MeshRecipe&, float, float))
{
    // n counts cells, so there are n + 1 corners a side, stored row by row along x. Terrain relies
    // on that order when it computes k * (n + 1) + i to find the border.
    const int n = r.resolution;
    std::vector<uint32_t> ids;
    for (int k = 0; k <= n; ++k)
        for (int i = 0; i <= n; ++i)
        {
            const float x = (float(i) / float(n) - 0.5f) * r.extent.x;
            const float z = (float(k) / float(n) - 0.5f) * r.extent.y;
            ids.push_back(s.Add({x, height(r, x, z), z}));
        }
    const auto at = [&](int i, int k) { return ids[size_t(k * (n + 1) + i)]; };
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i)
        {
            const uint32_t a = at(i, k), b = at(i + 1, k), c = at(i + 1, k + 1), d = at(i, k + 1);
            // Starting at b instead of a moves the split from the a-c diagonal to b-d.
            if (Hash(r.seed, uint32_t(i), uint32_t(k)) & 1u)
                s.Quad(a, b, c, d, {0, 1, 0});
            else
                s.Quad(b, c, d, a, {0, 1, 0});
        }
    return ids;
}

float TerrainHeight(const MeshRecipe& r, float x, float z)
{
    // frequency converts mesh units to lattice cells: at 0.1 one broad hill cell spans 10 units.
    // Heights stay within amplitude either side of 0.
    return r.amplitude * Hills(r.seed, x * r.frequency, z * r.frequency);
}

void Terrain(Shape& s, const MeshRecipe& r)
{
    const auto ids = Grid(s, r, &TerrainHeight);
    if (r.skirt <= 0) return;
    // The border, walked once around, gets a wall down to -skirt.
    const int n = r.resolution;
    // Each of the four loops stops before its last corner and leaves it to the next, so every
    // border corner appears once, 4n in all. For n = 2 the indices are 0 1, 2 5, 8 7, 6 3.
    std::vector<uint32_t> border;
    for (int i = 0; i < n; ++i)
        border.push_back(ids[size_t(i)]); // z = min
    for (int k = 0; k < n; ++k)
        border.push_back(ids[size_t(k * (n + 1) + n)]); // x = max
    for (int i = n; i > 0; --i)
        border.push_back(ids[size_t(n * (n + 1) + i)]); // z = max
    for (int k = n; k > 0; --k)
        border.push_back(ids[size_t(k * (n + 1))]); // x = min
    // The first entry in colors, which the walls below refer to as colour 0.
    s.colors.push_back(r.skirtColor);
    std::vector<uint32_t> below;
    for (uint32_t id : border)
    {
        const Vec3 p = s.points[id];
        // The foot is at a fixed height rather than a fixed distance below each corner, so the
        // lower edge is level however the border rolls.
        below.push_back(s.Add({p.x, -r.skirt, p.z}));
    }
    for (size_t i = 0; i < border.size(); ++i)
    {
        const size_t j = (i + 1) % border.size();
        const Vec3 mid = (s.points[border[i]] + s.points[border[j]]) * 0.5f;
        s.Quad(border[i], border[j], below[j], below[i], {mid.x, 0, mid.z}, 0);
    }
}

float WaterHeight(const MeshRecipe& r, float x, float z)
{
    return r.amplitude * ValueNoise(r.seed, x * r.frequency, z * r.frequency);
}
} // namespace

// ============================================================================ recipe
void MeshRecipe::Fields(FieldVisitor& f)
{
    // Must come first: the kind decides both the defaults set next and which fields the switch
    // visits.
    f("kind", kind);
    // Each kind starts from defaults that suit it.
    if (f.IsReading() && kind == MeshKind::Plank)
    {
        // Set before the fields are visited, so values from the file replace them. The IsReading()
        // test keeps these defaults from overwriting a recipe that is being written out.
        size = {2.0f, 0.12f, 0.3f};
        bevel = 0.025f;
        warp = 0.03f;
    }
    if (f.IsReading() && kind == MeshKind::Water)
    {
        amplitude = 0.04f;
        frequency = 0.6f;
        colorJitter = 0.03f;
    }
    f("seed", seed);
    f("color", color);
    f("colorJitter", colorJitter);
    switch (kind)
    {
    case MeshKind::Icosphere:
        f("topColor", topColor);
        f("radius", radius);
        f("subdivisions", subdivisions);
        f("noise", noise);
        f("scale", scale);
        f("flattenBottom", flattenBottom);
        break;
    case MeshKind::Cones:
        f("topColor", topColor);
        f("radius", radius);
        f("topRadius", topRadius);
        f("height", height);
        f("segments", segments);
        f("tiers", tiers);
        f("overlap", overlap);
        f("noise", noise);
        break;
    case MeshKind::Cylinder:
        f("topColor", topColor);
        f("radius", radius);
        f("topRadius", topRadius);
        f("height", height);
        f("segments", segments);
        f("noise", noise);
        f("capped", capped);
        break;
    case MeshKind::RoundedBox:
    case MeshKind::Plank:
        f("topColor", topColor);
        f("size", size);
        f("bevel", bevel);
        if (kind == MeshKind::Plank) f("warp", warp);
        break;
    case MeshKind::Terrain:
        f("topColor", topColor);
        f("extent", extent);
        f("resolution", resolution);
        f("amplitude", amplitude);
        f("frequency", frequency);
        f("skirt", skirt);
        f("skirtColor", skirtColor);
        break;
    case MeshKind::Water:
        f("extent", extent);
        f("resolution", resolution);
        f("amplitude", amplitude);
        f("frequency", frequency);
        break;
    }
}

std::vector<std::string> MeshRecipe::Problems() const
{
    // Collects every problem instead of stopping at the first, as lines like "$.radius: must be
    // above 0". The tests state what must hold, so a NaN fails them and is reported too.
    std::vector<std::string> out;
    const auto need = [&](bool ok, const char* field, const char* what)
    {
        // Appended, not "." + std::string(...): GCC 12 at -O2 raises a false -Wrestrict inside
        // std::string's operator+ for a literal in front of a temporary (GCC bug 105329).
        if (!ok) out.push_back(std::string("$.").append(field).append(": ").append(what));
    };
    need(colorJitter >= 0 && colorJitter < 1, "colorJitter", "must be in [0, 1)");
    switch (kind)
    {
    case MeshKind::Icosphere:
        need(radius > 0, "radius", "must be above 0");
        need(subdivisions >= 0 && subdivisions <= 3, "subdivisions", "must be 0 to 3");
        need(noise >= 0 && noise < 1, "noise", "must be in [0, 1)");
        need(scale.x > 0 && scale.y > 0 && scale.z > 0, "scale", "every axis must be above 0");
        need(flattenBottom >= 0 && flattenBottom < 1, "flattenBottom", "must be in [0, 1)");
        break;
    case MeshKind::Cones:
    case MeshKind::Cylinder:
        need(radius > 0, "radius", "must be above 0");
        need(topRadius >= 0, "topRadius", "must be 0 or more");
        need(height > 0, "height", "must be above 0");
        need(segments >= 3 && segments <= 64, "segments", "must be 3 to 64");
        need(noise >= 0 && noise < 1, "noise", "must be in [0, 1)");
        if (kind == MeshKind::Cones)
        {
            need(tiers >= 1 && tiers <= 8, "tiers", "must be 1 to 8");
            need(overlap >= 0 && overlap < 1, "overlap", "must be in [0, 1)");
        }
        break;
    case MeshKind::RoundedBox:
    case MeshKind::Plank:
        need(size.x > 0 && size.y > 0 && size.z > 0, "size", "every side must be above 0");
        need(bevel >= 0 && bevel * 2 <= std::min({size.x, size.y, size.z}), "bevel",
             "must be 0 to half the smallest side");
        break;
    case MeshKind::Terrain:
    case MeshKind::Water:
        need(extent.x > 0 && extent.y > 0, "extent", "both sides must be above 0");
        // The work grows with the square: 128 gives 129 * 129 = 16641 corners and 32768 surface
        // triangles.
        need(resolution >= 1 && resolution <= 128, "resolution", "must be 1 to 128");
        need(amplitude >= 0, "amplitude", "must be 0 or more");
        need(frequency >= 0, "frequency", "must be 0 or more");
        if (kind == MeshKind::Terrain) need(skirt >= 0, "skirt", "must be 0 or more");
        break;
    }
    return out;
}

std::shared_ptr<Mesh> BuildKitMesh(const MeshRecipe& r)
{
    // Does not check the recipe, so call Problems() first: an extent of 0, for one, would divide
    // by zero below. LoadAsset keeps that order.
    Shape s;
    Vec2 uvScale{1, 1};
    switch (r.kind)
    {
    case MeshKind::Icosphere:
        Icosphere(s, r);
        break;
    case MeshKind::Cones:
        Cones(s, r);
        break;
    case MeshKind::Cylinder:
        Cylinder(s, r);
        break;
    case MeshKind::RoundedBox:
        Box(s, r.size, r.bevel);
        break;
    case MeshKind::Plank:
        Plank(s, r);
        break;
    case MeshKind::Terrain:
        Terrain(s, r);
        uvScale = {1.0f / r.extent.x, 1.0f / r.extent.y};
        break;
    case MeshKind::Water:
        Grid(s, r, &WaterHeight);
        uvScale = {1.0f / r.extent.x, 1.0f / r.extent.y};
        break;
    }
    return Facet(s, r, uvScale);
}

// ============================================================================ loading
std::shared_ptr<Mesh> Mesh::LoadAsset(const std::string& assetPath, std::string& error)
{
    MeshRecipe recipe;
    bool hasKind = false;
    const auto fields = [&](FieldVisitor& f)
    {
        // kind has a value even when the file leaves it out, so its presence has to be probed
        // before Fields() reads it. EndField() is called only when BeginField() found the field.
        hasKind = f.BeginField("kind");
        if (hasKind) f.EndField();
        recipe.Fields(f);
    };
    if (!ReadAssetFields(assetPath, "a mesh asset", fields, error)) return nullptr;
    std::vector<std::string> problems = recipe.Problems();
    if (!hasKind)
        problems.insert(problems.begin(),
                        "$.kind: missing (Icosphere, Cones, Cylinder, RoundedBox, Plank, Terrain or Water)");
    if (!problems.empty())
    {
        // Emptied first because the loop uses error.empty() to decide whether a line break is due.
        // Each problem gets its own line starting with the asset path, and the validator splits
        // the text at those breaks.
        error.clear();
        for (const std::string& p : problems)
            error += (error.empty() ? "" : "\n") + assetPath + ": " + p;
        return nullptr;
    }
    std::shared_ptr<Mesh> mesh = BuildKitMesh(recipe);
    mesh->name = assetPath;
    return mesh;
}

namespace
{
const bool s_registered = []
{
    // Runs during static initialization, when s_registered gets its value, so no explicit call is
    // needed.
    Assets::RegisterValidator("meshes/",
                              [](const std::string& path) -> std::vector<std::string>
                              {
                                  // The length test must come first: size() - 5 is unsigned and
                                  // would wrap around for a shorter path.
                                  if (path.size() < 5 || path.compare(path.size() - 5, 5, ".json") != 0)
                                      return {path + ": not a mesh asset (expected .json)"};
                                  std::string error;
                                  // Builds the full mesh and discards it, so a check reports
                                  // exactly the errors that loading would.
                                  if (!Mesh::LoadAsset(path, error)) return Assets::SplitLines(error);
                                  return {};
                              });
    return true;
}();
} // namespace
} // namespace Engine
