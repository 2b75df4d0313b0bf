#include "frontend/sound_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "support/temp_folder.h"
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

TEST(SoundOutput, PlaysTheWorldsVoicesThroughARealAudioDriver) {
    // SDL's disk driver is a real device that writes what it plays to a file, a little faster than
    // real time: the whole path from the sources to the device callback runs.
    TempFolder folder;
    const std::string file = folder.File("played.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    TestWorld world;
    world.Spawn<AudioSource>([](AudioSource& s) {
        s.clip = {"horn", 0.5f};
        s.loop = true;
    });
    {
        SoundOutput output;
        if (!output.Open()) GTEST_SKIP() << "SDL has no disk audio driver here";
        world.Frame();
        output.Update(world);
        // Wait (not time) for the device thread to have played a good stretch after the hand-over.
        const auto handedOver = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
        const std::uintmax_t wanted = handedOver + 16 * 1024 * 2 * sizeof(float);
        for (int i = 0; i < 1000 && (!std::filesystem::exists(file) || std::filesystem::file_size(file) < wanted); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GE(std::filesystem::file_size(file), wanted);
    }  // closes the device
    std::ifstream in(file, std::ios::binary);
    std::vector<float> played(std::filesystem::file_size(file) / sizeof(float));
    in.read(reinterpret_cast<char*>(played.data()), static_cast<std::streamsize>(played.size() * sizeof(float)));
    float peak = 0.0f;
    bool sameOnBothSides = true;
    for (size_t i = 0; i + 1 < played.size(); i += 2) {
        ASSERT_LE(std::abs(played[i]), 1.0f);
        peak = std::max(peak, std::abs(played[i]));
        sameOnBothSides = sameOnBothSides && played[i] == played[i + 1];
    }
    EXPECT_GT(peak, 0.3f) << "the horn was not heard";
    EXPECT_TRUE(sameOnBothSides) << "a source off any body plays in the middle";
}
