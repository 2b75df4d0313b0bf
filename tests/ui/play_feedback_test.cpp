#include <string>

#include <gtest/gtest.h>

#include "ui/play_feedback.h"

// North is +z and east +x, as on the minimap; the point is the nearest of eight, the degrees whole.
TEST(PlayFeedback, TheCompassNamesTheNearestPointAndTheDegreesClockwiseFromNorth) {
    const struct {
        Vector3 forward;
        const char* shown;
    } cases[] = {
        {{0, 0, 1}, "N 0°"},        {{1, 0, 0}, "E 90°"},        {{0, 0, -1}, "S 180°"},
        {{-1, 0, 0}, "W 270°"},     {{1, 0, 1}, "NE 45°"},       {{-1, 0, 1}, "NW 315°"},
        {{0.38f, -0.5f, 0.92f}, "N 22°"}, {{0.42f, 0.3f, 0.91f}, "NE 25°"}, {{-0.05f, 0, 1}, "N 357°"},
        {{0, -1, 0}, "N 0°"},  // looking straight down keeps a reading
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayFeedback::Heading(c.forward), c.shown) << c.forward.x << ", " << c.forward.z;
}
