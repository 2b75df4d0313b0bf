// The same seed and the same inputs give the same city after the same number of frames.
#include <gtest/gtest.h>

#include <cstring>

#include "content/content.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"
#include "tools/tools.h"

namespace {
std::uint64_t HashOfBodies(World& world) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    };
    for (SceneObject* o : world.objects()) {
        if (!o->activeInHierarchy() || !o->GetComponent<Rigidbody>()) continue;
        const Vector3 p = o->transform.position();
        const Quaternion q = o->transform.rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
    }
    return h;
}

std::uint64_t RunCity(int seconds) {
    TestWorld world;
    RegisterContent(world);
    RegisterTools();
    world.LoadScene("GameScene");
    world.input.SetKey(Key::W, true);  // the officer walks off while the traffic fills the streets
    world.RunSeconds(seconds);
    return HashOfBodies(world);
}
}  // namespace

TEST(City, TwoRunsWithTheSameSeedAndInputsEndInTheSamePlace) {
    const std::uint64_t first = RunCity(20);
    const std::uint64_t second = RunCity(20);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, RunCity(21));  // the hash does see the city move
}
