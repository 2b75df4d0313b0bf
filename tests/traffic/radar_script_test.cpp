/*
 * Drives the radar display through the interaction manager and checks the number shown, how long
 * it stays lit and how a missed target is signalled. Each test feeds a car's speed and a hit
 * distance in by way of Measure, then reads the text and its colour. Brightness is judged by
 * comparing the text colour with the one it was given at setup.
 */
#include "traffic/radar_script.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "traffic/interaction_manager.h"
#include "traffic/traffic_car.h"

namespace {
// Lit() compares against this exactly, so any other colour counts as dimmed.
constexpr Color kLit{0.2f, 1.0f, 0.3f, 1};

struct Radar {
    TestWorld world;
    RadarScript* radar = nullptr;
    InteractionManager* manager = nullptr;
    TrafficCar* car = nullptr;

    explicit Radar(bool km = true) {
        World::BuildScope scope(world);
        SceneObject* core = world.CreateObject("GameCore");
        radar = core->AddComponent<RadarScript>();
        radar->KM_Mode = km;
        radar->numbersText = world.CreateObject("Numbers")->AddComponent<Text>();
        radar->numbersText->color = kLit;
        manager = core->AddComponent<InteractionManager>();
        car = world.CreateObject("Car")->AddComponent<TrafficCar>();
        car->moveCar = false;
    }
    bool Lit() const { return radar->numbersText->color == kLit; }
    void Measure(float reading, float distance) {
        // The manager takes its target from clickedCar, so the car and its speed are set before
        // UseRadar is called.
        manager->clickedCar = car;
        car->speed = reading;
        RaycastHit hit;
        hit.distance = distance;
        manager->UseRadar(hit);
    }
};
}  // namespace

TEST(RadarScript, ShowsTwiceTheReadingInKmhAndOnePointSixTimesItInMph) {
    struct Case {
        bool km;
        float reading;
        const char* shown;
    };
    for (Case c :
         {Case{true, 37.4f, "74"}, Case{false, 37.4f, "59"}, Case{true, 0.4f, "0"}, Case{false, 10.0f, "16"}}) {
        // The result is cut off, not rounded: 37.4 × 2 = 74.8 shows 74, 37.4 × 1.6 = 59.84 shows
        // 59, and 0.4 × 2 = 0.8 shows 0.
        Radar r(c.km);
        r.world.Frame();
        r.Measure(c.reading, 20.0f);
        EXPECT_EQ(r.radar->numbersText->text, c.shown) << c.reading << (c.km ? " km/h" : " mph");
        EXPECT_TRUE(r.car->speedTested);
    }
}

TEST(RadarScript, AReadingStaysLitForFiveSecondsAndAFreshOneRestartsTheTime) {
    Radar r;
    r.world.Frame();
    r.Measure(20.0f, 10.0f);
    EXPECT_TRUE(r.Lit());
    r.world.AdvanceGameSeconds(4.0);
    r.Measure(25.0f, 10.0f);  // lit again for five seconds from now
    // Eight seconds after the first reading but four after the second, so an old timer left
    // running would already have dimmed the text.
    r.world.AdvanceGameSeconds(4.0);
    EXPECT_TRUE(r.Lit());
    r.world.AdvanceGameSeconds(1.2);
    EXPECT_FALSE(r.Lit());
    EXPECT_EQ(r.radar->numbersText->text, "50");  // the number stays, dimmed
}

TEST(RadarScript, ATargetOutOfRangeShowsZeroAndFlashesThreeTimes) {
    Radar r;
    r.world.Frame();
    r.Measure(30.0f, r.radar->maxDistance + 1.0f);
    EXPECT_EQ(r.radar->numbersText->text, "0");
    int flashes = 0;
    bool wasLit = false;
    for (int i = 0; i < 120; ++i) {
        const bool lit = r.Lit();
        // Counts changes from dark to lit. Since wasLit starts false, a display already lit when
        // the loop begins counts as the first flash.
        if (lit && !wasLit) ++flashes;
        wasLit = lit;
        r.world.Frame();
    }
    EXPECT_EQ(flashes, 3);
    EXPECT_FALSE(r.Lit());
}
