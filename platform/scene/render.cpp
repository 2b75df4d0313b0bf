#include "platform/scene/render.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/world.h"

// Counting from the clock instead of a frame hook keeps idle effects free of per-frame cost.
double ParticleSystem::Elapsed() const {
    const double run = world().time.time - startTime_;
    return loop ? run : std::min(run, static_cast<double>(duration));
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    if (isPlaying()) return;
    if (playing_) emitted_ = emittedCount();  // a finished run keeps its particles
    playing_ = true;
    startTime_ = world().time.time;
}

void ParticleSystem::Stop() {
    if (!playing_) return;
    emitted_ = emittedCount();
    playing_ = false;
}

bool ParticleSystem::isPlaying() const { return playing_ && (loop || world().time.time - startTime_ < duration); }

int ParticleSystem::emittedCount() const {
    if (!playing_) return emitted_;
    return emitted_ +
           static_cast<int>(std::floor(Elapsed() * static_cast<double>(std::max(emissionRate, 0.0f)) + 1e-6));
}
