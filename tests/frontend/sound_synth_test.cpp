/*
 * Checks the synthesised game sounds as plain sample arrays, with no audio device involved. The
 * helpers measure loudness, peak, step size and pitch, so the tests can judge a sound by numbers
 * instead of by ear. Clip names come from three places: the game's JSON sound table, a list of
 * lengths used in code, and KnownSounds(). The first group of tests calls SynthesizeSound and
 * SoundSampleCount directly; the SoundBank tests then check that finished clips are kept, told
 * apart by length, and can be replaced by stored samples.
 */
#include "frontend/sound_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/value.h"

namespace {

struct TableClip {
    std::string clip;
    float length;
    bool loop;
};

// Every clip the game's sound table names (rows and the siren setting), read from the data file.
std::vector<TableClip> SoundTableClips() {
    // Without the environment variable the list stays empty, and the table test skips instead of
    // failing.
    const char* root = std::getenv("PP_TEST_SOURCE_DIR");
    if (!root) return {};
    std::ifstream in(std::string(root) + "/content/data/sounds.json");
    std::stringstream text;
    text << in.rdbuf();
    Value table;
    std::string error;
    if (!Value::FromJson(text.str(), table, error)) {
        // ADD_FAILURE marks the running test as failed but lets it go on, so the empty list
        // returned next cannot hide a broken data file.
        ADD_FAILURE() << "sounds.json: " << error;
        return {};
    }
    std::vector<TableClip> out;
    auto add = [&](const Value& row) {
        out.push_back({row["clip"].AsString(), static_cast<float>(row["length"].AsReal()), row["loop"].AsBool()});
    };
    for (const Value& row : table["sounds"].items()) add(row);
    // The siren sits under the settings, not among the rows, so it is looked up by path and is
    // simply left out when that path does not exist.
    if (const Value* siren = table.AtPath("settings.siren")) add(*siren);
    return out;
}

float Rms(const std::vector<float>& s) {
    // Summed in double, because a clip holds tens of thousands of small squares and a float total
    // would lose the late ones.
    double sum = 0.0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

float Peak(const std::vector<float>& s) {
    float m = 0.0f;
    // NaN or infinity counts as 99, which fails every upper limit used below. Passed straight to
    // std::max, a NaN would lose the comparison and go unnoticed.
    for (float v : s) m = std::max(m, std::isfinite(v) ? std::abs(v) : 99.0f);
    return m;
}

// The step between neighbouring samples that only one step in a thousand exceeds.
float TypicalLargeStep(const std::vector<float>& s) {
    std::vector<float> steps;
    for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    // For one second of sound there are 44099 steps, so this picks index 44054 and leaves 44
    // larger ones above it. A few sharp attacks therefore do not raise the limit. The signal needs
    // at least two samples, or there is no step to pick.
    return steps[steps.size() * 999 / 1000];
}

// Frequency of a mostly tonal signal over [from, from + span) seconds, from its rising zero crossings.
float FrequencyAt(const std::vector<float>& s, float from, float span) {
    const int a = static_cast<int>(from * kSoundSampleRate), b = static_cast<int>((from + span) * kSoundSampleRate);
    int first = -1, last = -1, cycles = 0;
    // Starts at a + 1 because each turn also reads the sample before. A rising crossing is a
    // negative sample followed by one at or above zero, so each cycle is counted once.
    for (int i = a + 1; i < b && i < static_cast<int>(s.size()); ++i)
        if (s[static_cast<size_t>(i - 1)] < 0.0f && s[static_cast<size_t>(i)] >= 0.0f) {
            // The first crossing only opens the measurement; each later one closes a cycle.
            // Crossings at 0, 100 and 200 give 2 cycles over 200 samples, which is 441 Hz at 44100
            // samples a second.
            if (first < 0) first = i;
            else
                ++cycles;
            last = i;
        }
    // Fewer than two crossings give no period, and first and last may be equal, so this return
    // also prevents a division by zero.
    if (cycles == 0) return 0.0f;
    return static_cast<float>(cycles) * kSoundSampleRate / static_cast<float>(last - first);
}

}  // namespace

TEST(SoundSynth, EveryClipOfTheSoundTableIsAudibleAndAsLongAsTheTableSays) {
    const std::vector<TableClip> table = SoundTableClips();
    if (table.empty()) GTEST_SKIP() << "PP_TEST_SOURCE_DIR is not set";
    // Lives across the whole loop, so a warning from any one of the clips shows up in the count at
    // the end.
    LogCapture log;
    for (const TableClip& row : table) {
        SCOPED_TRACE(row.clip);
        EXPECT_NE(FindKnownSound(row.clip), nullptr) << "falls back to the soft click";
        const std::vector<float> s = SynthesizeSound(row.clip, row.length);
        EXPECT_EQ(s.size(), static_cast<size_t>(std::lround(row.length * kSoundSampleRate)));
        EXPECT_GT(Rms(s), 0.02f);
        EXPECT_LE(Peak(s), 1.0f);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST(SoundSynth, SoundsTheKitsUseAtTheirOwnLengthsAreAudible) {
    // Clips set in code rather than in the table, and the extra names the frontend offers.
    const std::vector<std::pair<const char*, float>> clips = {
        {"siren", 2.0f},     {"rotor", 1.0f}, {"engine", 1.5f},   {"footstep", 0.35f},
        {"footsteps", 1.0f}, {"door", 0.8f},  {"ui_click", 0.06f}};
    for (const auto& [name, length] : clips) {
        SCOPED_TRACE(name);
        ASSERT_NE(FindKnownSound(name), nullptr);
        const std::vector<float> s = SynthesizeSound(name, length);
        EXPECT_EQ(s.size(), static_cast<size_t>(std::lround(length * kSoundSampleRate)));
        EXPECT_GT(Rms(s), 0.01f);
        EXPECT_LE(Peak(s), 1.0f);
    }
}

TEST(SoundSynth, TheSameNameAndLengthAlwaysGiveTheSameSamples) {
    // Twelve seconds of chatter is a long run in which any unseeded randomness would show as a
    // difference.
    EXPECT_EQ(SynthesizeSound("radio_chatter", 12.0f), SynthesizeSound("radio_chatter", 12.0f));
    EXPECT_EQ(SynthesizeSound("pistol_shot", 0.6f), SynthesizeSound("pistol_shot", 0.6f));
    // Equal lengths, so the two arrays can only differ in their samples and not merely in size.
    EXPECT_NE(SynthesizeSound("radio_chatter", 12.0f), SynthesizeSound("police_radio", 12.0f));
}

TEST(SoundSynth, TheSirenWailsUpAndDownOncePerLoop) {
    const std::vector<float> s = SynthesizeSound("siren", 2.4f);
    std::vector<float> hz;
    // Gives 24 pitch readings, from 0 to 2.3 s, each over a 50 ms window that is short enough for
    // the pitch to stay nearly constant.
    for (float t = 0.0f; t < 2.35f; t += 0.1f) hz.push_back(FrequencyAt(s, t, 0.05f));
    const auto [low, high] = std::minmax_element(hz.begin(), hz.end());
    EXPECT_GT(*high, 1.5f * *low) << "the pitch hardly moves";
    // Lowest at the loop's ends, highest half-way, so the wail repeats evenly.
    const size_t top = static_cast<size_t>(high - hz.begin());
    // With 24 readings the peak must fall in windows 9 to 15, which start between 0.9 and 1.5 s of
    // the 2.4 s loop.
    EXPECT_GT(top, hz.size() / 3);
    EXPECT_LT(top, hz.size() * 2 / 3);
    EXPECT_LT(hz.front(), 0.8f * *high);
    EXPECT_LT(hz.back(), 0.8f * *high);
}

TEST(SoundSynth, LoopingSoundsWrapWithoutAClick) {
    int loops = 0;
    for (const KnownSound& known : KnownSounds()) {
        if (!known.loops) continue;
        ++loops;
        SCOPED_TRACE(std::string(known.name));
        const std::vector<float> s = SynthesizeSound(known.name, known.length);
        // From the last sample back to the first is a step like any other step of the sound.
        const float seam = std::abs(s.front() - s.back());
        // The 1e-3 floor keeps a very smooth sound, whose own steps are tiny, from failing over a
        // seam too small to matter.
        EXPECT_LE(seam, std::max(TypicalLargeStep(s), 1e-3f));
    }
    // Keeps the test from passing on an empty list if the sounds lose their loop flag.
    EXPECT_GE(loops, 7);
}

TEST(SoundSynth, TheSirenStaysSeamlessAtOtherLengths) {
    // At arbitrary lengths a fixed pitch curve would generally stop in mid-cycle, so the wave has
    // to be fitted to the length for its ends to meet.
    for (float length : {2.0f, 1.37f, 3.71f}) {
        SCOPED_TRACE(length);
        const std::vector<float> s = SynthesizeSound("siren", length);
        EXPECT_LE(std::abs(s.front() - s.back()), TypicalLargeStep(s));
    }
}

TEST(SoundSynth, SingleShotsStartAndEndAtSilence) {
    for (const KnownSound& known : KnownSounds()) {
        if (known.loops) continue;
        SCOPED_TRACE(std::string(known.name));
        const std::vector<float> s = SynthesizeSound(known.name, known.length);
        EXPECT_LT(std::abs(s.front()), 1e-3f);
        EXPECT_LT(std::abs(s.back()), 1e-3f);
    }
}

TEST(SoundSynth, AnUnknownNameGetsASoftClickAndAWarning) {
    LogCapture log;
    const std::vector<float> s = SynthesizeSound("kazoo_solo", 0.5f);
    ASSERT_EQ(s.size(), static_cast<size_t>(0.5f * kSoundSampleRate));
    EXPECT_GT(Peak(s), 0.05f) << "never silence";
    EXPECT_LE(Peak(s), 0.5f) << "a soft click, not a bang";
    // The click is at the start; the rest of the clip is quiet.
    const std::vector<float> tail(s.begin() + kSoundSampleRate / 10, s.end());
    // The tail begins 4410 samples in, a tenth of a second after the start.
    EXPECT_LT(Peak(tail), 1e-3f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("No sound is made for the clip 'kazoo_solo'; it plays a soft click", LogLevel::Warning));
}

// Zero, negative and NaN lengths fall back to the sound's own: 22050 samples is half a second for
// the horn, and 3528 is 0.08 s for a name nobody knows. A usable length is kept, so 0.12 s gives
// 5292 samples, and an enormous one is cut to 120 s.
TEST(SoundSynth, AClipWithoutAUsableLengthTakesTheSoundsUsualLength) {
    // NaN compares false with everything, so a plain test for length <= 0 would let it through.
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        float length;
        int samples;
    };
    const Case cases[] = {
        {"horn", 0.0f, 22050},       {"horn", -1.0f, 22050}, {"horn", nan, 22050},
        {"radar_beep", 0.12f, 5292}, {"kazoo", 0.0f, 3528},  {"horn", 1e9f, 120 * 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.length));
        EXPECT_EQ(SoundSampleCount(c.name, c.length), c.samples);
    }
}

TEST(SoundBank, MakesEachClipOnceAndKeepsLengthsApart) {
    SoundBank bank;
    const std::vector<float>* a = bank.Get({"horn", 0.5f});
    ASSERT_NE(a, nullptr);
    // Compares addresses, not samples: the second request must return the very same stored vector.
    EXPECT_EQ(bank.Get({"horn", 0.5f}), a);
    const std::vector<float>* longer = bank.Get({"horn", 1.0f});
    ASSERT_NE(longer, nullptr);
    EXPECT_NE(longer, a);
    EXPECT_EQ(longer->size(), 2 * a->size());
    // A clip with no name set yields null and must not be stored, so the count below stays at the
    // two horns.
    EXPECT_EQ(bank.Get(AudioClip{}), nullptr);
    EXPECT_EQ(bank.clipCount(), 2);
}

TEST(SoundBank, PreloadMakesEveryKnownSoundSoPlayingOneMakesNothingNew) {
    SoundBank bank;
    bank.Preload();
    const int made = bank.clipCount();
    // At least, not exactly: the bank may hold one sound at several lengths, each as its own
    // entry.
    EXPECT_GE(made, static_cast<int>(KnownSounds().size()));
    for (const KnownSound& known : KnownSounds()) bank.Get(AudioClip{std::string(known.name), known.length});
    bank.Get({"siren", 2.0f});
    EXPECT_EQ(bank.clipCount(), made);
}

TEST(SoundBank, StoredSamplesAreUsedInsteadOfSynthesis) {
    SoundBank bank;
    // 0.01 s at 44100 samples a second is 441 samples. The constant 0.25 makes the stored data
    // easy to recognise.
    const std::vector<float>* stored = bank.Store({"tone", 0.01f}, std::vector<float>(441, 0.25f));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(bank.Get({"tone", 0.01f}), stored);
    EXPECT_EQ((*stored)[100], 0.25f);
}
