#include "frontend/render_settings.h"

#include <gtest/gtest.h>

TEST(RenderSettings, EachQualityLevelDrawsFartherWithSharperShadowsAndMoreDetail) {
    const RenderQuality low = QualityFor(0), medium = QualityFor(1), high = QualityFor(2);
    EXPECT_EQ(low.shadowMapSize, 0);
    EXPECT_GT(medium.shadowMapSize, 0);
    EXPECT_GT(high.shadowMapSize, medium.shadowMapSize);
    EXPECT_LT(low.drawDistance, medium.drawDistance);
    EXPECT_LT(medium.drawDistance, high.drawDistance);
    EXPECT_LT(low.detail, medium.detail);
    EXPECT_LT(medium.detail, high.detail);
    EXPECT_LE(medium.detailDistance, high.detailDistance);
    // Out-of-range levels are the nearest level, as the device clamps them.
    EXPECT_EQ(QualityFor(-3).drawDistance, low.drawDistance);
    EXPECT_EQ(QualityFor(7).drawDistance, high.drawDistance);
}

TEST(RenderSettings, TheSunIsUpByDayAndNightFallsAfterDusk) {
    struct Case {
        float hour;
        bool sunUp;
        float nightAtLeast, nightAtMost;
    };
    const Case cases[] = {{13.0f, true, 0.0f, 0.0f}, {9.0f, true, 0.0f, 0.0f},   {22.5f, false, 1.0f, 1.0f},
                          {2.0f, false, 1.0f, 1.0f}, {26.0f, false, 1.0f, 1.0f}, {-11.0f, true, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const SkyState s = SkyAt(c.hour);
        EXPECT_NEAR(s.toSun.magnitude(), 1.0f, 1e-4f) << c.hour;
        EXPECT_GE(s.night, c.nightAtLeast) << c.hour;
        EXPECT_LE(s.night, c.nightAtMost) << c.hour;
        // By day the sky above is brighter than the ground's bounce; at night everything is dim.
        const float sky = s.skyAmbient.r + s.skyAmbient.g + s.skyAmbient.b;
        if (c.sunUp) EXPECT_GT(sky, 1.0f) << c.hour;
        else
            EXPECT_LT(sky, 0.5f) << c.hour;
    }
    // Dusk passes gradually, over an hour or so: no moment between day and night jumps.
    float last = SkyAt(16.0f).night;
    for (float h = 16.0f; h <= 20.0f; h += 0.05f) {
        const float n = SkyAt(h).night;
        EXPECT_LE(std::fabs(n - last), 0.1f) << h;
        last = n;
    }
}

TEST(RenderSettings, TheHoursPassOnlyInACycleAndWrapAtMidnight) {
    EXPECT_FLOAT_EQ(HourAfter(13.0f, false, 3600.0), 13.0f);
    EXPECT_FLOAT_EQ(HourAfter(13.0f, true, 120.0), 15.0f);  // an hour a real minute
    EXPECT_NEAR(HourAfter(23.0f, true, 120.0), 1.0f, 1e-4f);
}
