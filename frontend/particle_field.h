#pragma once
// The particles the presenter shows for the scene's particle systems: it spawns what each system's
// emitted count grew by and moves them on real time. Deterministic for a seed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/math.h"

class World;

struct Particle {
    Vector3 position;
    Vector3 velocity;
    Color color;
    float size = 0.1f;
    float growth = 0.0f;  ///< metres of size per second
    float age = 0.0f;
    float life = 1.0f;
    bool glows = false;  ///< drawn unlit (flashes, sparks)
};

// How a kind of effect looks: colour, speed, life. Unknown kinds get a plain white puff.
Particle ParticleTemplate(const std::string& kind);

class ParticleField {
public:
    static constexpr int kMaxParticles = 4000;

    explicit ParticleField(std::uint32_t seed = 1) : rng_(seed ? seed : 1) {}
    // Spawns for every shown particle system what it emitted since the last look, then ages everything.
    void Update(World& world, float realSeconds);
    // Adds particles of a kind at a point (for the update and for tests).
    void Spawn(const std::string& kind, const Vector3& at, int count);
    void Step(float realSeconds);
    const std::vector<Particle>& particles() const { return particles_; }

private:
    float Random01();
    std::uint32_t rng_;
    std::map<std::uint64_t, int> seen_;  // per system's object id: the emitted count already shown
    std::vector<Particle> particles_;
};
