/*
 * Runs a ParticleSystem inside a TestWorld and checks its emission as rate times game seconds
 * spent playing. emittedCount is a running total, so each expected number includes the earlier
 * steps of its test.
 */
#include <gtest/gtest.h>

#include "platform/scene/render.h"
#include "support/test_world.h"

TEST(ParticleSystem, EmitsAtItsRateOverGameTimeWhilePlaying) {
    TestWorld world;
    auto& smoke = world.Spawn<ParticleSystem>([](ParticleSystem& p) { p.emissionRate = 20; });
    EXPECT_FALSE(smoke.isPlaying());
    world.AdvanceGameSeconds(1.0);
    EXPECT_EQ(smoke.emittedCount(), 0);

    smoke.Play();
    world.AdvanceGameSeconds(0.5);
    EXPECT_EQ(smoke.emittedCount(), 10);
    world.time.timeScale = 0.0f;
    world.RunFrames(60);
    EXPECT_EQ(smoke.emittedCount(), 10) << "paused game time emits nothing";
    world.time.timeScale = 1.0f;
    smoke.Play();  // already playing: carries on
    world.AdvanceGameSeconds(0.5);
    smoke.Stop();
    world.AdvanceGameSeconds(1.0);
    EXPECT_FALSE(smoke.isPlaying());
    // 20 a second for two half seconds of play; the pause and the stopped second add nothing.
    EXPECT_EQ(smoke.emittedCount(), 20);
    smoke.Emit(3);
    EXPECT_EQ(smoke.emittedCount(), 23);
}

TEST(ParticleSystem, AOneShotRunEndsAfterItsDurationAndCanPlayAgain) {
    TestWorld world;
    auto& sparks = world.Spawn<ParticleSystem>([](ParticleSystem& p) {
        p.loop = false;
        p.duration = 0.5f;
        p.emissionRate = 10;
        p.playOnAwake = true;
    });
    EXPECT_TRUE(sparks.isPlaying());
    world.AdvanceGameSeconds(2.0);
    EXPECT_FALSE(sparks.isPlaying());
    // Of the 2 seconds just the 0.5 of the duration counts: 10 x 0.5 = 5, and the replay adds 5
    // more.
    EXPECT_EQ(sparks.emittedCount(), 5);
    sparks.Play();
    world.AdvanceGameSeconds(2.0);
    EXPECT_EQ(sparks.emittedCount(), 10);
}
