/*
 * Keeps a list of short-lived particles in step with the world's particle systems. Update compares
 * each system's emitted count with the one remembered in seen_, spawns the difference from that
 * kind's template, then calls Step to move, age and remove particles. Spawn and Step can also be
 * called on their own.
 */
#include "frontend/particle_field.h"

#include <algorithm>

#include "platform/scene/render.h"
#include "platform/scene/world.h"

Particle ParticleTemplate(const std::string& kind) {
    Particle p;
    if (kind == "blood") {
        p.color = {0.55f, 0.02f, 0.02f, 1};
        p.velocity = {0, 2.0f, 0};
        p.size = 0.08f;
        p.life = 0.8f;
    } else if (kind == "muzzle" || kind == "muzzleflash" || kind == "muzzle_flash" || kind == "flash") {
        p.color = {1.0f, 0.85f, 0.3f, 1};
        p.size = 0.35f;
        p.growth = -0.3f;
        p.life = 0.08f;
        p.glows = true;
    } else if (kind == "smoke" || kind == "exhaust" || kind == "dust") {
        p.color = {0.5f, 0.5f, 0.52f, 0.55f};
        p.velocity = {0, 0.8f, 0};
        p.size = 0.3f;
        p.growth = 0.8f;
        p.life = 2.0f;
    } else if (kind == "confetti") {
        // Bright flakes thrown up that drift down slowly.
        static const Color kColours[] = {{1, 0.2f, 0.2f, 1}, {1, 0.85f, 0.1f, 1}, {0.2f, 0.6f, 1, 1}, {0.3f, 0.9f, 0.3f, 1}};
        static unsigned next = 0;
        // Spawn asks for one template per burst, so a burst shares one colour and the next call
        // takes the following one.
        p.color = kColours[next++ % 4];
        p.velocity = {0, 4.0f, 0};
        p.size = 0.09f;
        p.life = 2.5f;
    } else if (kind == "sparks") {
        p.color = {1.0f, 0.6f, 0.15f, 1};
        p.velocity = {0, 3.0f, 0};
        p.size = 0.05f;
        p.life = 0.5f;
        p.glows = true;
    } else {
        p.color = {0.95f, 0.95f, 0.95f, 0.7f};
        p.velocity = {0, 1.0f, 0};
        p.size = 0.15f;
        p.life = 1.0f;
    }
    return p;
}

float ParticleField::Random01() {
    // An xorshift step: a state of zero would stay zero for good, which the constructor rules out.
    // The low 24 bits fit a float exactly, so the result stays below 1.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return static_cast<float>(rng_ & 0xFFFFFF) / static_cast<float>(0x1000000);
}

void ParticleField::Spawn(const std::string& kind, const Vector3& at, int count) {
    const Particle base = ParticleTemplate(kind);
    const float speed = base.velocity.magnitude();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < kMaxParticles; ++i) {
        Particle p = base;
        p.position = at;
        // Spread each one round its kind's direction so a burst fans out.
        const Vector3 jitter{Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f};
        // The added 0.2 gives kinds without a velocity, such as flashes, some drift too.
        p.velocity = base.velocity + jitter * (speed + 0.2f);
        p.life *= 0.75f + 0.5f * Random01();
        particles_.push_back(p);
    }
}

void ParticleField::Step(float dt) {
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
        if (!p.glows && p.growth <= 0.0f) p.velocity.y -= 9.81f * dt;  // drops fall, smoke rises
        p.size = std::max(0.01f, p.size + p.growth * dt);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleField::Update(World& world, float realSeconds) {
    std::vector<ParticleSystem*> systems;
    world.FindObjectsOfType(systems);
    for (ParticleSystem* s : systems) {
        // A system seen for the first time starts at 0, so what it has already emitted is spawned
        // too, up to the limit of 200.
        int& seen = seen_[s->gameObject()->id()];
        const int emitted = s->emittedCount();
        // A recycled system may start counting again; never spawn a backlog of hundreds at once.
        const int fresh = std::clamp(emitted - seen, 0, 200);
        // Set to the full count even when the limit cut it, so the surplus is dropped and not
        // spawned later.
        seen = emitted;
        if (fresh > 0) Spawn(s->kind, s->transform().position(), fresh);
    }
    // Systems that are gone stop being remembered, so a long session does not collect them.
    if (seen_.size() > systems.size() + 256) {
        // The slack of 256 entries spares rebuilding the map on every call.
        std::map<std::uint64_t, int> live;
        for (ParticleSystem* s : systems) live[s->gameObject()->id()] = seen_[s->gameObject()->id()];
        seen_.swap(live);
    }
    Step(realSeconds);
}
