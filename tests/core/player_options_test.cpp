/*
 * Checks the player's options on their way from the stored preference to the device, then the two
 * sets of signal colours behind the colour-blind option. The first test writes raw numbers into
 * PlayerPrefs and reads them back through PlayerOptions and the device. The colour tests send
 * seven pairs of colours through two vision matrices and judge a whole set by its closest pair, so
 * one weak pair is enough to fail it. The last test ties the stored choice to the set in use.
 */
#include "core/player_options.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/save_keys.h"
#include "platform/base/device.h"
#include "platform/storage/player_prefs.h"
#include "support/test_world.h"

TEST(PlayerOptions, FreshStoreDefaultsAndAStoredScaleKeptInRange) {
    TestWorld world;
    EXPECT_TRUE(PlayerOptions::CityNoises());
    EXPECT_EQ(PlayerOptions::InterfaceScalePercent(), 100);
    EXPECT_FALSE(PlayerOptions::ColourBlindPalette());
    EXPECT_FALSE(PlayerOptions::Captions());
    struct Case {
        int stored;
        int percent;
        float deviceScale;
    };
    // The raw store takes any number; the range 50 to 200 is imposed on reading. So 10 and -3 both
    // read as 50 and 900 as 200, and the device gets the percent divided by 100.
    for (const Case& c : {Case{125, 125, 1.25f}, Case{10, 50, 0.5f}, Case{900, 200, 2.0f}, Case{-3, 50, 0.5f}}) {
        PlayerPrefs::SetInt(SaveKeys::InterfaceScale, c.stored);
        EXPECT_EQ(PlayerOptions::InterfaceScalePercent(), c.percent) << c.stored;
        PlayerOptions::Apply(world);
        EXPECT_FLOAT_EQ(world.device().interfaceScale(), c.deviceScale) << c.stored;
    }
    // No Apply follows here: the setter has to store the percent and reach the device by itself.
    PlayerOptions::SetInterfaceScalePercent(world, 85);
    EXPECT_FLOAT_EQ(world.device().interfaceScale(), 0.85f);
    EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::InterfaceScale), 85);
}

namespace {
// A colour as seen without red or without green cones (Machado, Oliveira and Fernandes 2009, full severity).
using Matrix = std::array<std::array<float, 3>, 3>;
constexpr Matrix kDeuteranopia{{{0.367322f, 0.860646f, -0.227968f},
                                {0.280085f, 0.672501f, 0.047413f},
                                {-0.011820f, 0.042940f, 0.968881f}}};
constexpr Matrix kProtanopia{{{0.152286f, 1.052583f, -0.204868f},
                              {0.114503f, 0.786281f, 0.099216f},
                              {-0.003882f, -0.048116f, 1.051998f}}};

std::array<float, 3> SeenWith(const Matrix& m, Color c) {
    std::array<float, 3> out{};
    // A row can leave the range: pure green under kProtanopia gives a red of 1.052583, which is
    // held at 1.
    for (size_t i = 0; i < 3; ++i)
        out[i] = std::clamp(m[i][0] * c.r + m[i][1] * c.g + m[i][2] * c.b, 0.0f, 1.0f);
    return out;
}

// The smallest difference between two colours that must be told apart, as either vision sees them.
float ClosestPair(const SignalColours& s) {
    const std::array<std::array<Color, 2>, 7> pairs{{{s.stop, s.go},
                                                     {s.stop, s.caution},
                                                     {s.caution, s.go},
                                                     {s.sirenRed, s.sirenBlue},
                                                     {s.danger, s.suspect},
                                                     {s.danger, s.destination},
                                                     {s.suspect, s.destination}}};
    // Any start above the square root of 3 will do, about 1.73, since that is the largest distance
    // between two clamped colours.
    float closest = 10.0f;
    for (const Matrix* m : {&kDeuteranopia, &kProtanopia})
        for (const auto& p : pairs) {
            const auto a = SeenWith(*m, p[0]), b = SeenWith(*m, p[1]);
            closest = std::min(closest, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
        }
    return closest;
}
}  // namespace

TEST(SignalColours, TheColourBlindSafeSetKeepsEveryMeaningfulPairApartWithoutRedOrGreenVision) {
    EXPECT_GE(ClosestPair(SignalColoursFor(true)), 0.5f);
    // The usual lamps' caution and go come close for such eyes: the reason for the option.
    EXPECT_LT(ClosestPair(SignalColoursFor(false)), 0.5f);
}

TEST(SignalColours, ThePlayersChoiceSelectsTheSet) {
    TestWorld world;
    // Addresses are compared, so both functions must return references to lasting sets; an equal
    // copy would fail.
    EXPECT_EQ(&CurrentSignalColours(), &SignalColoursFor(false));
    PlayerOptions::SetColourBlindPalette(true);
    EXPECT_EQ(&CurrentSignalColours(), &SignalColoursFor(true));
}
