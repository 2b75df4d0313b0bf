/*
 * Builds small worlds in code and checks what a police car does with its siren, lights, horn, door
 * and driving preset, and how the siren button blinks. The fixture sets up a traffic manager, an
 * audio manager and the car, and its tests run a frame before they call the car. Results are read
 * from outside: lamp emission, sound playback, the manager's lane flag and the door's angle. The
 * preset and button tests build their own worlds, since they need other objects.
 */
#include "traffic/police_car.h"

#include <gtest/gtest.h>

#include "content/sound_table.h"
#include "core/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/scene/render.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"
#include "traffic/car_manager_optimized.h"

namespace {
struct Fixture {
    TestWorld world;
    CarManagerOptimized* traffic = nullptr;
    AudioManager* audio = nullptr;
    PoliceCar* car = nullptr;
    Renderer* bar = nullptr;

    explicit Fixture(bool hasSiren = true) {
        // The car's fields are filled after AddComponent but inside this scope, so they are in
        // place when the scope closes and the car starts up.
        World::BuildScope scope(world);
        traffic = world.CreateObject("Traffic")->AddComponent<CarManagerOptimized>();
        audio = world.CreateObject("AudioManager")->AddComponent<AudioManager>();
        LoadSoundTable(audio->sounds);
        SceneObject* body = world.CreateObject("PoliceCar");
        body->tag = "PoliceCar";
        auto* siren = body->AddComponent<AudioSource>();
        siren->clip = {"siren", 2.0f};
        siren->loop = true;
        // Silent at the start, so a playing source in the tests can only come from EnableSiren.
        siren->playOnAwake = false;
        SceneObject* lights = world.CreateObject("LightBar", &body->transform);
        bar = lights->AddComponent<Renderer>();
        // RedLit reads slot 0 and BlueLit slot 1, so both must exist before either is called.
        bar->materials.resize(2);
        car = body->AddComponent<PoliceCar>();
        car->hasSiren = hasSiren;
        car->sirenRenderer = bar;
        car->doorObject = &world.CreateObject("Door", &body->transform)->transform;
    }
    bool RedLit() const { return bar->materials[0].emission; }
    bool BlueLit() const { return bar->materials[1].emission; }
};
}  // namespace

TEST(PoliceCar, SirenTogglesLightsSoundAndTheTrafficYield) {
    Fixture f;
    f.world.Frame();
    EXPECT_FALSE(f.RedLit() || f.BlueLit());
    // EnableSiren flips the siren and returns the new state: true here, false on the next call.
    // The lane flag and the sound follow each flip.
    EXPECT_TRUE(f.car->EnableSiren());
    EXPECT_TRUE(f.traffic->enableChangeLanes);
    EXPECT_TRUE(f.car->GetComponent<AudioSource>()->isPlaying());

    EXPECT_FALSE(f.car->EnableSiren());
    EXPECT_FALSE(f.traffic->enableChangeLanes);
    EXPECT_FALSE(f.car->GetComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(f.RedLit() || f.BlueLit());
}

TEST(PoliceCar, AVehicleWithoutASirenRefusesIt) {
    Fixture f(false);
    f.world.Frame();
    EXPECT_FALSE(f.car->EnableSiren());
    EXPECT_FALSE(f.traffic->enableChangeLanes);
    EXPECT_FALSE(f.car->IsInvoking("SirenAnimation"));
}

// The lamps must follow elapsed time, not the number of frames, so 4.5 seconds are played at 60,
// 144 and 20 frames a second. Ending half a second after the switch at 4 s keeps rounding in the
// summed steps from changing the count.
TEST(PoliceCar, ColoursAlternateOncePerSirenDurationHoweverOftenTheStepRuns) {
    for (double frameStep : {1.0 / 60.0, 1.0 / 144.0, 1.0 / 20.0}) {
        Fixture f;
        f.world.Frame(frameStep);
        f.car->EnableSiren();
        int changes = 0;
        // Read once the siren is on, so the state it begins with is not counted as a change.
        bool lastRed = f.RedLit();
        for (double t = 0; t < 4.5; t += frameStep) {
            f.world.Frame(frameStep);
            if (f.RedLit() != lastRed) {
                ++changes;
                lastRed = f.RedLit();
            }
            EXPECT_FALSE(f.RedLit() && f.BlueLit());
        }
        // Red at 1 s, blue at 2 s, red at 3 s, blue at 4 s: the red lamp switches on or off four times.
        EXPECT_EQ(changes, 4) << "frame step " << frameStep;
    }
}

TEST(PoliceCar, HornLoopsWhileHeld) {
    Fixture f;
    f.world.Frame();
    f.car->HornState(true);
    EXPECT_TRUE(f.car->hornActive);
    f.world.Frame();
    Value audio = DescribeAudio(f.world);
    bool hornPlaying = false;
    for (const Value& v : audio["playing"].items()) hornPlaying |= v["clip"].AsString() == "horn";
    EXPECT_TRUE(hornPlaying);
    f.car->HornState(false);
    f.car->HornState(false);  // releasing a silent horn changes nothing
    EXPECT_FALSE(f.car->hornActive);
}

TEST(PoliceCar, DoorCycleOpensNowAndClosesTwoSecondsLater) {
    for (bool startOpen : {false, true}) {
        Fixture f;
        f.world.Frame();
        if (startOpen) {
            f.car->DoorState();
            f.world.AdvanceGameSeconds(1.0);
        }
        // The cycle flips the door at once and flips it back later: one second in it rests at the
        // new angle, and at 2.1 s openDoor has its first value again.
        f.car->DoorCycle();
        EXPECT_EQ(f.car->openDoor, !startOpen);
        f.world.AdvanceGameSeconds(1.0);
        // One rotation can be written as 290 or as -70 degrees, so the yaw is wrapped before it is
        // compared.
        float yaw = Mathf::WrapAngle(f.car->doorObject->localEulerAngles().y);
        EXPECT_NEAR(yaw, startOpen ? 0.0f : -70.0f, 0.5f);
        f.world.AdvanceGameSeconds(1.1);
        EXPECT_EQ(f.car->openDoor, startOpen);
    }
}

TEST(SirenUIScript, BlinksBetweenTwoColoursAndReturnsToItsStartColour) {
    TestWorld world;
    auto* image = world.CreateObject("SirenButton")->AddComponent<Image>();
    image->color = {0.5f, 0.5f, 0.5f, 1};
    auto* blink = image->gameObject()->AddComponent<SirenUIScript>();
    blink->LerpState(true);
    bool sawFirst = false, sawSecond = false;
    for (int i = 0; i < 150; ++i) {
        world.Frame();
        sawFirst |= image->color == blink->color1;
        sawSecond |= image->color == blink->color2;
        // Exact equality: the image jumps between the two colours without blending, and the grey
        // start colour must be gone after the first frame.
        ASSERT_TRUE(image->color == blink->color1 || image->color == blink->color2);
    }
    EXPECT_TRUE(sawFirst && sawSecond);
    world.input.PressKey(Key::I);
    world.Frame();
    EXPECT_FALSE(blink->isLerping);
    EXPECT_EQ(image->color, (Color{0.5f, 0.5f, 0.5f, 1}));
}

TEST(PoliceCar, HandsItsDrivingPresetToTheCarControllerWhenCreated) {
    // The values -1 and 0 are here so that neither is taken for "not set"; both must replace the
    // controller's 1.
    for (int preset : {2, -1, 0}) {
        TestWorld world;
        PoliceCar* car = nullptr;
        CarController* controller = nullptr;
        {
            World::BuildScope scope(world);
            SceneObject* body = world.CreateObject("PoliceCar");
            controller = body->AddComponent<CarController>();
            controller->drivingPreset = 1;  // whatever the kit started with, the car's own preset wins
            car = body->AddComponent<PoliceCar>();
            car->driveMode = preset;
        }
        EXPECT_EQ(controller->drivingPreset, preset);
    }
}

TEST(SirenUIScript, WithoutAKeyOnlyLerpStateSwitchesTheBlink) {
    TestWorld world;
    auto* image = world.CreateObject("SirenButton")->AddComponent<Image>();
    auto* blink = image->gameObject()->AddComponent<SirenUIScript>();
    blink->toggleKey = Key::None;
    world.input.PressKey(Key::I);
    world.Frame();
    EXPECT_FALSE(blink->isLerping);
    blink->LerpState(true);
    // The same key press that stops the blink with the default toggleKey must leave it running
    // here.
    world.input.PressKey(Key::I);
    world.Frame();
    EXPECT_TRUE(blink->isLerping);
}
