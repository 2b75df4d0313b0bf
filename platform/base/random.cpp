/*
 * Generates repeatable pseudo-random numbers from one seed and shapes them into ranges and points.
 * Each draw goes through NextU32 and advances the same state, so adding, removing or reordering
 * calls changes what later callers get. The Random functions draw from the current world's
 * generator.
 */
#include "platform/base/random.h"

#include "platform/scene/world.h"

namespace {
// splitmix64 turns one seed into well-spread generator state.
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void RandomSource::Seed(std::uint32_t seed) {
    seed_ = seed;
    std::uint64_t x = seed;
    // SplitMix advances x, so the two words differ. They therefore cannot both be zero, a state
    // xorshift would never leave.
    state_[0] = SplitMix(x);
    state_[1] = SplitMix(x);
}

// xorshift128+: fast, and the same sequence on every platform (unlike the standard distributions).
std::uint32_t RandomSource::NextU32() {
    std::uint64_t s1 = state_[0];
    const std::uint64_t s0 = state_[1];
    state_[0] = s0;
    s1 ^= s1 << 23;
    state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return static_cast<std::uint32_t>((state_[1] + s0) >> 32);
}

int RandomSource::Range(int min, int max) {
    if (max <= min) return min;
    // Widened to 64 bits first, since max - min can exceed an int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Scales the draw by span / 2^32, which stays below span, so max is not returned. For Range(0,
    // 10) a draw of 2^31 gives 5.
    return static_cast<int>(min + static_cast<std::int64_t>((static_cast<std::uint64_t>(NextU32()) * span) >> 32));
}

float RandomSource::Range(float min, float max) {
    // Dividing by 2^32 - 1 lets t reach exactly 1.
    double t = NextU32() / 4294967295.0;
    return static_cast<float>(min + (static_cast<double>(max) - min) * t);
}

Vector3 RandomSource::insideUnitSphere() {
    // Points of the cube outside the sphere are drawn again, which keeps the distribution even but
    // makes the number of draws vary.
    for (;;) {
        Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}

Vector2 RandomSource::insideUnitCircle() {
    for (;;) {
        Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.x * v.x + v.y * v.y <= 1.0f) return v;
    }
}

namespace Random {
int Range(int min, int max) { return World::Current().random.Range(min, max); }
float Range(float min, float max) { return World::Current().random.Range(min, max); }
float value() { return World::Current().random.value(); }
Vector3 insideUnitSphere() { return World::Current().random.insideUnitSphere(); }
Vector2 insideUnitCircle() { return World::Current().random.insideUnitCircle(); }
}  // namespace Random
