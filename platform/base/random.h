#pragma once
// The one seeded random source (`--seed`). Integer ranges exclude the maximum, real ranges include both ends.
#include <cstdint>

#include "platform/base/math.h"

class RandomSource {
public:
    explicit RandomSource(std::uint32_t seed = 1) { Seed(seed); }
    void Seed(std::uint32_t seed);
    std::uint32_t seed() const { return seed_; }

    // [min, max); returns min when max <= min.
    int Range(int min, int max);
    // [min, max], either order.
    float Range(float min, float max);
    // [0, 1].
    float value() { return Range(0.0f, 1.0f); }
    Vector3 insideUnitSphere();
    Vector2 insideUnitCircle();

    std::uint32_t NextU32();

private:
    std::uint32_t seed_ = 1;
    std::uint64_t state_[2] = {0, 0};
};

// The current world's random source, for game code.
namespace Random {
int Range(int min, int max);
float Range(float min, float max);
float value();
Vector3 insideUnitSphere();
Vector2 insideUnitCircle();
}  // namespace Random
