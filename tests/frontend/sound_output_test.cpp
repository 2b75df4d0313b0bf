#include "frontend/sound_output.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"
#include "support/test_world.h"

TEST(SoundOutput, WithoutAnAudioDeviceOpenSaysSoOnceAndUpdateDoesNothing) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TestWorld world;
    auto& source = world.Spawn<AudioSource>([](AudioSource& s) {
        s.clip = {"siren", 2.4f};
        s.loop = true;
    });
    ASSERT_TRUE(source.isPlaying());
    world.log.TakeLines();

    SoundOutput output;
    EXPECT_FALSE(output.Open());
    EXPECT_FALSE(output.isOpen());
    const auto lines = world.log.TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("No sound"), std::string::npos) << lines[0].text;

    // Asking again does not repeat the line; updating a closed output is harmless and silent.
    EXPECT_FALSE(output.Open());
    for (int i = 0; i < 3; ++i) {
        world.Frame();
        output.Update(world);
    }
    EXPECT_TRUE(source.isPlaying());
    EXPECT_TRUE(world.log.TakeLines().empty());
}
