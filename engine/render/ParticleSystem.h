// A simple particle system: burst and continuous emission from a point, sphere, hemisphere,
// cone or box; start lifetime / speed / size / colour (each a random pick between two values),
// gravity, drag, size and colour over lifetime; camera-facing quads. Simulated in the update
// phase (scaled time unless m_useUnscaledTime), so rendering never changes what a run does.
// Its random numbers come from its own generator, so effects do not disturb the game's.
#pragma once

#include "engine/core/Curve.h"
#include "engine/core/Fields.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace Engine
{
enum class ParticleShape
{
    Point,
    Sphere,
    Hemisphere, // the +y half
    Cone,       // around +z, opening by m_shapeAngle
    Box
};
TOLLBROOK_ENUM(ParticleShape, {"Point", 0}, {"Sphere", 1}, {"Hemisphere", 2}, {"Cone", 3}, {"Box", 4})

enum class ParticleSpace
{
    Local, // particles move with the object
    World
};
TOLLBROOK_ENUM(ParticleSpace, {"Local", 0}, {"World", 1})

struct ParticleBurst
{
    float time = 0.0f; // [s] into the cycle
    int count = 10;
    int cycles = 1;        // how often it repeats within one duration (>= 1)
    float interval = 0.0f; // [s] between repeats
    void Fields(FieldVisitor& f)
    {
        f("time", time);
        f("count", count);
        f("cycles", cycles);
        f("interval", interval);
    }
};

class ParticleSystem final : public Renderer
{
public:
    // ---- main ----
    float m_duration = 5.0f; // [s] one cycle
    bool m_looping = true;
    bool m_playOnAwake = true;
    float m_startDelay = 0.0f;  // [s]
    Vec2 m_startLifetime{5, 5}; // [s] random between x and y
    Vec2 m_startSpeed{5, 5};    // [m/s]
    Vec2 m_startSize{1, 1};     // [m]
    Color m_startColor = Color::White();
    Color m_startColor2 = Color::White(); // random blend towards this one
    float m_gravityModifier = 0.0f;       // times -9.81 m/s^2
    float m_drag = 0.0f;                  // [1/s] v / (1 + drag * dt) per step
    int m_maxParticles = 1000;
    ParticleSpace m_simulationSpace = ParticleSpace::Local;
    bool m_useUnscaledTime = false;
    // ---- emission ----
    float m_rateOverTime = 10.0f; // [particles/s]
    std::vector<ParticleBurst> m_bursts;
    // ---- shape ----
    ParticleShape m_shape = ParticleShape::Cone;
    float m_shapeRadius = 1.0f;   // [m]
    float m_shapeAngle = 25.0f;   // [degrees] cone
    Vec3 m_shapeBoxSize{1, 1, 1}; // [m]
    // ---- over lifetime (empty = unchanged) ----
    AnimationCurve m_sizeOverLifetime; // multiplier over 0-1 of the lifetime
    Gradient m_colorOverLifetime;      // multiplier over 0-1 of the lifetime
    AssetRef<Material> m_material;     // the Particle shader with a soft dot otherwise

    // ---- control ----
    void Play();
    // Stops emitting; living particles run out unless clear is set.
    void Stop(bool clear = false);
    void Clear() { m_particles.clear(); }
    void Emit(int count);
    bool IsPlaying() const { return m_playing; }
    bool IsEmitting() const { return m_playing && !m_stopped; }
    // Playing or with particles left; false once a stopped or finished system is empty.
    bool IsAlive() const { return IsEmitting() || !m_particles.empty(); }
    bool HasFinished() const { return !IsAlive(); }
    int particleCount() const { return int(m_particles.size()); }
    float time() const { return m_time; } // [s] into the current cycle
    // Advances the simulation by dt [s] (the update does this every frame).
    void Simulate(float dt);

    void OnCreate() override;
    void OnUpdate() override;
    void Emit(RenderList& list) override;
    bool WorldBounds(Bounds& out) const override;
    void Fields(FieldVisitor& f) override;

protected:
    const char* DefaultShader() const override { return "Particle"; }

private:
    struct Particle
    {
        Vec3 position; // simulation space
        Vec3 velocity;
        float age, lifetime;
        float size;
        Color color;
    };
    float Random01();
    float Range(Vec2 r) { return r.x + (r.y - r.x) * Random01(); }
    void Spawn();
    Mat4 SimToWorld() const;

    std::vector<Particle> m_particles;
    bool m_playing = false;
    bool m_stopped = false;
    float m_time = 0.0f; // into the cycle
    float m_delayLeft = 0.0f;
    float m_emitCarry = 0.0f;
    int m_cycle = 0;
    std::vector<int> m_burstDone; // repeats done per burst this cycle
    uint64_t m_rng = 0;
};
} // namespace Engine
