/*
 * Spawns particles by kind, steps them through time and checks their life, motion and number.
 * Particles enter a field either directly through Spawn or through Update, which looks at the
 * particle systems of a world and adds what they emitted since the last look. The random part
 * depends on the seed given to the constructor.
 */
#include "frontend/particle_field.h"

#include <gtest/gtest.h>

#include "platform/scene/render.h"
#include "support/test_world.h"

TEST(ParticleField, ParticlesAgeAndDisappearAfterTheirLife) {
    ParticleField field(7);
    field.Spawn("muzzleflash", {0, 1, 0}, 3);
    ASSERT_EQ(field.particles().size(), 3u);
    for (const Particle& p : field.particles()) EXPECT_TRUE(p.glows);
    field.Step(0.01f);
    EXPECT_EQ(field.particles().size(), 3u);
    field.Step(0.5f);  // a flash lasts a fraction of a second
    EXPECT_TRUE(field.particles().empty());
}

TEST(ParticleField, KindsMoveTheirOwnWay) {
    ParticleField field(3);
    field.Spawn("smoke", {0, 0, 0}, 20);
    field.Spawn("blood", {0, 0, 0}, 20);
    // Thirty steps of 0.02 s make 0.6 s, and some drops must still be alive then, or the blood sum
    // would stay at 0 and fail.
    for (int i = 0; i < 30; ++i) field.Step(0.02f);
    float smokeY = 0, bloodY = 0;
    // Only smoke grows here, so the sign of growth tells which sum a particle's height is added
    // to.
    for (const Particle& p : field.particles()) (p.growth > 0 ? smokeY : bloodY) += p.position.y;
    EXPECT_GT(smokeY, 0.0f) << "smoke rises";
    EXPECT_LT(bloodY, 0.0f) << "drops fall";
    EXPECT_EQ(ParticleTemplate("something new").life, ParticleTemplate("").life);
}

TEST(ParticleField, TheSameSeedSpawnsTheSameParticles) {
    ParticleField a(11), b(11), c(12);
    for (ParticleField* f : {&a, &b, &c}) f->Spawn("sparks", {1, 2, 3}, 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.particles()[i].velocity, b.particles()[i].velocity);
    }
    EXPECT_NE(a.particles()[0].velocity, c.particles()[0].velocity);
}

TEST(ParticleField, UpdateSpawnsOnlyWhatEachSystemEmittedSinceTheLastLookAndKeepsACap) {
    TestWorld world;
    ParticleSystem& blood = world.Spawn<ParticleSystem>([](ParticleSystem& p) {
        p.kind = "blood";
        p.transform().SetPosition({4, 1, 2});
    });
    ParticleField field;
    blood.Emit(6);
    // With a time step of 0 nothing ages or moves, so the count and positions depend on emission
    // alone.
    field.Update(world, 0.0f);
    ASSERT_EQ(field.particles().size(), 6u);
    EXPECT_EQ(field.particles()[0].position, (Vector3{4, 1, 2}));
    field.Update(world, 0.0f);
    EXPECT_EQ(field.particles().size(), 6u);
    blood.Emit(2);
    field.Update(world, 0.0f);
    EXPECT_EQ(field.particles().size(), 8u);
    blood.Emit(100000);
    // Emits far more than the cap and updates many times, so the limit must hold for one large
    // burst as well as for steady additions.
    for (int i = 0; i < 100; ++i) {
        blood.Emit(1000);
        field.Update(world, 0.0f);
    }
    EXPECT_LE(static_cast<int>(field.particles().size()), ParticleField::kMaxParticles);
}
