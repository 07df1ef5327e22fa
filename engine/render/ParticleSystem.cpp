// Particle simulation (update phase) and billboard emission (render phase).
#include "engine/render/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
// Particles live in m_particles in simulation space, which is the object's own space or the world.
// OnUpdate hands the frame's time to Simulate, which ages and moves the living, drops the dead,
// then spawns new ones from the bursts and the rate. Later the render list calls the other Emit,
// which turns what is left into camera-facing quads without altering any particle. Play and Stop
// drive m_playing and m_stopped, which gate the spawning alone, so living particles keep moving
// after a stop. OnCreate seeds the random stream that every spawn draws from.
TOLLBROOK_REGISTER_COMPONENT(ParticleSystem, "ParticleSystem");

namespace
{
// A soft round dot for particles without a texture.
std::shared_ptr<Texture> SoftDot()
{
    // Built on the first call and then shared by the systems that need it.
    static std::shared_ptr<Texture> dot;
    if (!dot)
    {
        constexpr int N = 32;
        std::vector<uint8_t> px(N * N * 4);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x)
            {
                // Pixel centres map to -1..1, so the dot is centred between the four middle
                // pixels.
                const float dx = (float(x) + 0.5f) / N * 2 - 1, dy = (float(y) + 0.5f) / N * 2 - 1;
                const float a = Math::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                uint8_t* p = &px[size_t(y * N + x) * 4];
                p[0] = p[1] = p[2] = 255;
                // The factor 1.6 gives a solid core: alpha stays 255 out to 0.375 of the radius,
                // then fades to 0 at the edge. Halfway out, a = 0.5 gives 0.8, stored as 204.
                p[3] = uint8_t(std::lround(std::min(1.0f, a * 1.6f) * 255.0f));
            }
        dot = std::make_shared<Texture>();
        dot->name = "particle dot";
        dot->SetPixels(N, N, px.data());
    }
    return dot;
}

// Counts OnCreate calls across the process, so the same creation order gives the same random
// streams.
uint64_t s_seedCounter = 0;
} // namespace

// Returns a value in [0, 1). The top 24 bits of the product are kept, which a float holds exactly,
// so the division cannot round up to 1. A state of 0 would stay 0 and return 0 for ever, so
// OnCreate has to seed m_rng before anything spawns.
float ParticleSystem::Random01()
{
    // xorshift64*: its own stream per system.
    m_rng ^= m_rng >> 12;
    m_rng ^= m_rng << 25;
    m_rng ^= m_rng >> 27;
    return float((m_rng * 2685821657736338717ull) >> 40) / float(1ull << 24);
}

void ParticleSystem::OnCreate()
{
    // The multiplier is odd, so different counter values give different seeds.
    m_rng = 0x9e3779b97f4a7c15ull * (++s_seedCounter) + 1;
    if (m_material)
        SetSharedMaterial(m_material.Shared());
    else if (const Material* m = DrawMaterial(); m && !m->mainTexture())
    {
        // The dot goes on a copy, so other users of the material that DrawMaterial() returned do
        // not get it.
        auto own = std::make_shared<Material>(*m);
        own->name = "Particle";
        own->SetMainTexture(SoftDot());
        SetSharedMaterial(own);
    }
    if (m_playOnAwake) Play();
}

// Starts again from time 0 with the full delay and every burst pending. Does nothing while already
// playing, so repeated calls do not restart the cycle. Particles left from an earlier run are
// kept.
void ParticleSystem::Play()
{
    if (m_playing && !m_stopped) return;
    m_playing = true;
    m_stopped = false;
    m_time = 0.0f;
    m_cycle = 0;
    m_emitCarry = 0.0f;
    m_delayLeft = m_startDelay;
    // One counter per burst; Simulate indexes this array with the index of m_bursts.
    m_burstDone.assign(m_bursts.size(), 0);
}

void ParticleSystem::Stop(bool clear)
{
    m_stopped = true;
    m_playing = false;
    if (clear) m_particles.clear();
}

// Takes particle positions to world space. In World space they are stored there already, so moving
// the object leaves them behind.
Mat4 ParticleSystem::SimToWorld() const
{
    if (m_simulationSpace == ParticleSpace::World) return Mat4(1.0f);
    return transform()->localToWorldMatrix();
}

// Adds one particle, or none when the cap is reached. The shape gives a position and a unit
// direction in the object's space; these are converted only for World simulation.
void ParticleSystem::Spawn()
{
    // With m_maxParticles 1000 and a fraction of 0.25 the cap is 250; it does not go below 1.
    // Lowering it kills nothing, it only holds back new particles.
    const int cap = std::max(1, int(float(m_maxParticles) * QualitySettings::Current().particleFraction));
    if (int(m_particles.size()) >= cap) return;
    Vec3 pos(0), dir(0, 0, 1);
    const auto randomUnit = [&]
    {
        // A uniform z with a uniform angle spreads directions evenly over the sphere; two uniform
        // angles would crowd the poles.
        const float z = Random01() * 2 - 1, a = Random01() * 2 * Math::PI,
                    r = std::sqrt(std::max(0.0f, 1 - z * z));
        return Vec3(r * std::cos(a), r * std::sin(a), z);
    };
    switch (m_shape)
    {
    case ParticleShape::Point:
        dir = randomUnit();
        break;
    case ParticleShape::Sphere:
    case ParticleShape::Hemisphere:
        dir = randomUnit();
        if (m_shape == ParticleShape::Hemisphere) dir.y = std::abs(dir.y);
        // The cube root makes the density even through the volume: half the particles land beyond
        // 0.79 of the radius, where half the volume lies.
        pos = dir * (m_shapeRadius * std::cbrt(Random01()));
        break;
    case ParticleShape::Cone:
    {
        // The square root spreads points evenly over the disc instead of crowding its centre.
        const float a = Random01() * 2 * Math::PI, r = std::sqrt(Random01());
        const Vec2 disc(std::cos(a) * r, std::sin(a) * r);
        pos = Vec3(disc * m_shapeRadius, 0);
        // The tangent grows without bound towards 90 degrees, hence the limit of 89.
        const float spread = std::tan(std::clamp(m_shapeAngle, 0.0f, 89.0f) * Math::DEG2RAD);
        // The same disc point sets position and tilt: a particle at the centre goes straight along
        // +z, one at the rim leans out by the full m_shapeAngle.
        dir = glm::normalize(Vec3(disc * spread, 1.0f));
        break;
    }
    case ParticleShape::Box:
        pos = (Vec3(Random01(), Random01(), Random01()) - 0.5f) * m_shapeBoxSize;
        dir = Vec3(0, 0, 1);
        break;
    }
    Particle p;
    if (m_simulationSpace == ParticleSpace::World)
    {
        const Mat4 m = transform()->localToWorldMatrix();
        p.position = Vec3(m * Vec4(pos, 1));
        // w = 0 leaves out the translation, and normalising removes the object's scale, so
        // m_startSpeed is in world metres per second here.
        p.velocity = glm::normalize(Vec3(m * Vec4(dir, 0))) * Range(m_startSpeed);
    }
    else
    {
        p.position = pos;
        p.velocity = dir * Range(m_startSpeed);
    }
    p.age = 0;
    // Emit divides age by lifetime, so the lifetime must stay above zero.
    p.lifetime = std::max(1e-3f, Range(m_startLifetime));
    p.size = Range(m_startSize);
    p.color = Color::Lerp(m_startColor, m_startColor2, Random01());
    m_particles.push_back(p);
}

void ParticleSystem::Emit(int count)
{
    for (int i = 0; i < count; ++i)
        Spawn();
}

// Existing particles move first and new ones are added after, so a new particle is first aged and
// moved by the next call. A dt of zero or less, as in a paused game, changes nothing.
void ParticleSystem::Simulate(float dt)
{
    if (dt <= 0) return;
    // Age and move.
    Vec3 gravity(0, -9.81f * m_gravityModifier, 0);
    // Gravity points down in the world, so it is turned into the object's axes when velocities are
    // local.
    if (m_simulationSpace == ParticleSpace::Local)
        gravity = transform()->InverseTransformDirection(gravity); // rotation only; scale ignored
    for (Particle& p : m_particles)
    {
        p.age += dt;
        p.velocity += gravity * dt;
        // Dividing slows a particle without reversing it, however large the step: drag 2 with dt
        // 0.5 halves the velocity.
        if (m_drag > 0) p.velocity /= (1.0f + m_drag * dt);
        p.position += p.velocity * dt;
    }
    // Done before spawning, so the places of the dead count as free under the cap in Spawn.
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                                     [](const Particle& p) { return p.age >= p.lifetime; }),
                      m_particles.end());

    if (!IsEmitting()) return;
    if (m_delayLeft > 0)
    {
        m_delayLeft -= dt;
        if (m_delayLeft > 0) return;
        // Only the time beyond the delay emits: 0.05 s left and a dt of 0.08 leave 0.03 s.
        dt = -m_delayLeft;
        m_delayLeft = 0;
    }
    float remaining = dt;
    while (remaining > 0 && IsEmitting())
    {
        // A step ends at the cycle's end at the latest. With duration 5, time 4.9 and dt 0.3, the
        // first step takes 0.1 and the next cycle gets the other 0.2.
        const float step = std::min(remaining, std::max(0.0f, m_duration - m_time));
        const float to = m_time + step;
        // Bursts due by the end of this step that have not fired yet in this cycle.
        for (size_t b = 0; b < m_bursts.size(); ++b)
        {
            const ParticleBurst& burst = m_bursts[b];
            while (m_burstDone[b] < std::max(1, burst.cycles))
            {
                // Time 1, interval 0.5 and 3 cycles fire at 1, 1.5 and 2. A long step fires
                // several repeats at once.
                const float at = burst.time + float(m_burstDone[b]) * burst.interval;
                if (at > to) break; // later in this cycle
                Emit(burst.count);
                ++m_burstDone[b];
            }
        }
        // Fractions of a particle carry over, also into the next cycle, so the rate holds at any
        // frame rate. At 10 per second and steps of 0.0625 s the carry goes 0.625, then 1.25,
        // which spawns one and keeps 0.25.
        m_emitCarry += m_rateOverTime * step;
        const int n = int(m_emitCarry);
        m_emitCarry -= float(n);
        Emit(n);
        m_time = to;
        remaining -= step;
        if (m_time >= m_duration)
        {
            if (m_looping)
            {
                m_time = 0.0f;
                ++m_cycle;
                m_burstDone.assign(m_bursts.size(), 0);
                // A cycle of no length uses up no time, so remaining would not shrink and the loop
                // would not end.
                if (m_duration <= 0) break;
            }
            else
            {
                // Finished: no more emission; IsAlive turns false once the last one dies.
                m_stopped = true;
                m_playing = false;
            }
        }
        if (step <= 0 && remaining > 0 && m_duration <= 0) break;
    }
}

void ParticleSystem::OnUpdate()
{
    Simulate(m_useUnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

// False when there are no particles, which also keeps Emit from dividing by a count of zero.
bool ParticleSystem::WorldBounds(Bounds& out) const
{
    if (m_particles.empty()) return false;
    const Mat4 m = SimToWorld();
    // Starts as a point at the first particle, so the world origin does not stretch the box.
    out.center = Vec3(m * Vec4(m_particles[0].position, 1));
    out.extents = Vec3(0);
    float maxSize = 0;
    for (const Particle& p : m_particles)
    {
        out.Encapsulate(Vec3(m * Vec4(p.position, 1)));
        maxSize = std::max(maxSize, p.size);
    }
    out.extents += Vec3(maxSize);
    return true;
}

// Sends the whole system as one list item, sorted by the mean particle position. Its particles are
// drawn in storage order, not by depth among themselves.
void ParticleSystem::Emit(RenderList& list)
{
    const Material* mat = DrawMaterial();
    Bounds bounds;
    if (!mat || !WorldBounds(bounds) || !list.Visible(bounds)) return;
    const RenderView& view = list.View();
    const Mat4 m = SimToWorld();
    // Billboards lie in the camera's plane.
    const Mat4 camToWorld = glm::inverse(view.view);
    // The first two columns of the camera's matrix are its right and up axes in the world.
    const Vec3 right = glm::normalize(Vec3(camToWorld[0])), up = glm::normalize(Vec3(camToWorld[1]));
    std::vector<DynamicVertex> tris;
    tris.reserve(m_particles.size() * 6);
    Vec3 centre(0);
    for (const Particle& p : m_particles)
    {
        const float t = p.age / p.lifetime;
        float size = p.size;
        if (m_sizeOverLifetime.Length() > 0) size *= m_sizeOverLifetime.Evaluate(t);
        Color c = p.color;
        const Color k = m_colorOverLifetime.Evaluate(t);
        c = {c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
        // The object's scale moves the particles apart but does not enlarge the quads, whose size
        // is used in world metres.
        const Vec3 w = Vec3(m * Vec4(p.position, 1));
        centre += w;
        const Vec3 r = right * (size * 0.5f), u = up * (size * 0.5f);
        const DynamicVertex a{w - r - u, {0, 0}, c}, b{w + r - u, {1, 0}, c}, cc{w + r + u, {1, 1}, c},
            d{w - r + u, {0, 1}, c};
        tris.insert(tris.end(), {a, b, cc, a, cc, d});
    }
    list.AddTriangles(mat, nullptr, tris.data(), tris.size(), centre / float(m_particles.size()));
}

// Visits the settings only; run-time state such as the particles, the clock and the random state
// is left out.
void ParticleSystem::Fields(FieldVisitor& f)
{
    f("m_duration", m_duration, Engine::FieldRanges::Seconds);
    f("m_looping", m_looping);
    f("m_playOnAwake", m_playOnAwake);
    f("m_startDelay", m_startDelay, Engine::FieldRanges::Seconds);
    f("m_startLifetime", m_startLifetime);
    f("m_startSpeed", m_startSpeed);
    f("m_startSize", m_startSize);
    f("m_startColor", m_startColor);
    f("m_startColor2", m_startColor2);
    f("m_gravityModifier", m_gravityModifier);
    f("m_drag", m_drag);
    f("m_maxParticles", m_maxParticles, Engine::FieldRanges::Count);
    f("m_simulationSpace", m_simulationSpace);
    f("m_useUnscaledTime", m_useUnscaledTime);
    f("m_rateOverTime", m_rateOverTime);
    f("m_bursts", m_bursts);
    f("m_shape", m_shape);
    f("m_shapeRadius", m_shapeRadius);
    f("m_shapeAngle", m_shapeAngle);
    f("m_shapeBoxSize", m_shapeBoxSize);
    f("m_sizeOverLifetime", m_sizeOverLifetime);
    f("m_colorOverLifetime", m_colorOverLifetime);
    f("m_material", m_material);
}
} // namespace Engine
