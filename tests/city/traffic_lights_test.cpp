/*
 * Runs the traffic light controllers through their cycles and checks which lamps are lit, for how
 * long, and what the views and crosswalk sides report. A Make function builds a controller with
 * its heads and returns a Rig whose state function turns the lamps into a short string such as
 * "G|R". Record steps the world frame by frame and keeps the moments when that string changes, so
 * tests can compare both the order and the length of phases. Waiting times in the tests are sums
 * of phase times, and they have to be worked out again when the default Timings change.
 */
#include "city/traffic_light_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "city/crosswalk.h"
#include "city/traffic_light_view.h"
#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "support/test_world.h"

namespace {
// The length of one simulated frame, used for tolerances because a phase can end only on a frame.
constexpr double kFrame = 1.0 / 60.0;

Renderer* MakeLamp(World& w, SceneObject* head, const char* name) {
    auto* r = w.CreateObject(name, &head->transform)->AddComponent<Renderer>();
    // A view takes its lamp from index 1, the glass, so a renderer with a single material has no
    // lamp to light.
    r->materials.resize(2);  // housing, glass
    return r;
}

// Both kinds of view are built inside the caller's BuildScope, so their fields are set before they wake.
ViewCarSemaphore* MakeCarView(World& w, const std::string& name) {
    SceneObject* head = w.CreateObject(name);
    auto* v = head->AddComponent<ViewCarSemaphore>();
    v->mshR = MakeLamp(w, head, "Red");
    v->mshY = MakeLamp(w, head, "Yellow");
    v->mshG = MakeLamp(w, head, "Green");
    v->mshA = MakeLamp(w, head, "Arrow");
    v->redG = "red_lit";
    v->yellowG = "yellow_lit";
    v->greenG = "green_lit";
    v->arrowG = "arrow_lit";
    return v;
}

ViewPeopleSemaphore* MakePeopleView(World& w, const std::string& name) {
    SceneObject* head = w.CreateObject(name);
    auto* v = head->AddComponent<ViewPeopleSemaphore>();
    v->mshR = MakeLamp(w, head, "Red");
    v->mshG = MakeLamp(w, head, "Green");
    v->redG = "red_lit";
    v->greenG = "green_lit";
    return v;
}

// The lit lamps of a head: "R", "RY", "G", "GA", ...; "-" when all are dark.
std::string Lit(const ViewCarSemaphore* v) {
    std::string s;
    if (v->isRedLit()) s += 'R';
    if (v->isYellowLit()) s += 'Y';
    if (v->isGreenLit()) s += 'G';
    if (v->isArrowLit()) s += 'A';
    return s.empty() ? "-" : s;
}

std::string Lit(const ViewPeopleSemaphore* v) {
    std::string s;
    if (v->isRedLit()) s += 'R';
    if (v->isGreenLit()) s += 'G';
    return s.empty() ? "-" : s;
}

// With these defaults a green phase is followed by a flicker of about 2 * 1 * 0.25 = 0.5 s, since
// one flash takes two toggles. Several tests add up their waiting times from these values.
struct Timings {
    float green = 2.0f, yellow = 1.0f, red = 1.0f, people = 2.0f, flickRate = 0.25f, arrow = 1.5f;
    int maxFlicks = 1;
};

// A template because the fields are set by name on whichever controller type is passed. arrowTime
// is left to the callers, as the one-way builder does not set it.
template <class C>
void ApplyTimings(C& c, const Timings& t) {
    c.greenTime = t.green;
    c.yellowTime = t.yellow;
    c.redTime = t.red;
    c.peopleTime = t.people;
    c.flickRate = t.flickRate;
    c.maxFlickCount = t.maxFlicks;
}

// A controller with one head per group, and a reading of all its heads joined by '|'.
struct Rig {
    // Held as the base type so that one Rig serves all kinds. A test that needs the fields casts
    // it back with static_cast, which is not checked and must name the type the builder created.
    Component* controller = nullptr;
    std::function<std::string()> state;
};

// The builders read different parts of this: blockFirstWay is used by MakeTwoWay and peopleFirst
// by MakeOneWay, while MakeTee takes just the timings. Setting an option that a builder does not
// read has no effect.
struct Options {
    Timings timings;
    bool blockFirstWay = true;
    bool peopleFirst = false;
};

Options PeopleFirst() {
    Options o;
    o.peopleFirst = true;
    return o;
}

Options SecondWayFirst() {
    Options o;
    o.blockFirstWay = false;
    return o;
}

template <class C>
Rig MakeTwoWay(TestWorld& w, const Options& o) {
    World::BuildScope scope(w);
    auto* a = MakeCarView(w, "WayA");
    auto* b = MakeCarView(w, "WayB");
    auto* p = MakePeopleView(w, "People");
    auto* c = w.CreateObject("Lights")->AddComponent<C>();
    c->firstWayCarLights = {a};
    c->secondWayCarLights = {b};
    c->allPeopleLights = {p};
    c->arrowTime = o.timings.arrow;
    c->blockFirstWay = o.blockFirstWay;
    ApplyTimings(*c, o.timings);
    // The lambda copies the view pointers, so it may outlive this function but not the world that
    // owns the views. The reading is first way, second way, pedestrians.
    return {c, [=] { return Lit(a) + "|" + Lit(b) + "|" + Lit(p); }};
}

Rig MakeOneWay(TestWorld& w, const Options& o) {
    World::BuildScope scope(w);
    auto* car = MakeCarView(w, "Cars");
    auto* p = MakePeopleView(w, "People");
    auto* c = w.CreateObject("Lights")->AddComponent<OneWaySemaphoreSystem>();
    c->firstWayCarLights = {car};
    c->allPeopleLights = {p};
    c->peopleSemaphoreState = o.peopleFirst;
    ApplyTimings(*c, o.timings);
    return {c, [=] { return Lit(car) + "|" + Lit(p); }};
}

Rig MakeTee(TestWorld& w, const Options& o) {
    World::BuildScope scope(w);
    auto* through = MakeCarView(w, "Through");
    auto* side = MakeCarView(w, "Side");
    auto* p1 = MakePeopleView(w, "CrossingThrough");
    auto* p2 = MakePeopleView(w, "CrossingSide");
    auto* c = w.CreateObject("Lights")->AddComponent<TSemaphoreSystem>();
    c->firstWayCarLights = {through};
    c->secondWayCarLights = {side};
    c->firstWayPeopleLights = {p1};
    c->secondWayPeopleLights = {p2};
    c->arrowTime = o.timings.arrow;
    ApplyTimings(*c, o.timings);
    // The reading is through road, side road, walkers crossing the through road, walkers crossing
    // the side road. The expected strings of the T-junction depend on this order.
    return {c, [=] { return Lit(through) + "|" + Lit(side) + "|" + Lit(p1) + "|" + Lit(p2); }};
}

struct Change {
    double time;
    std::string state;
};

// Every change of the heads' reading, frame by frame, starting with the reading before the first frame.
std::vector<Change> Record(TestWorld& w, const Rig& rig, double seconds) {
    std::vector<Change> changes{{w.time.time, rig.state()}};
    const double end = w.time.time + seconds;
    // The loop is bounded by game time, so it must not be called while the time scale is 0: the
    // clock would stand still and the loop would not end.
    while (w.time.time < end) {
        w.Frame();
        std::string s = rig.state();
        if (s != changes.back().state) changes.push_back({w.time.time, s});
    }
    return changes;
}

// Returns fewer entries when fewer changes were recorded, so a cycle that stalls shows up as
// unequal lists instead of a read past the end.
std::vector<std::string> States(const std::vector<Change>& changes, size_t count) {
    std::vector<std::string> out;
    for (size_t i = 0; i < changes.size() && i < count; ++i) out.push_back(changes[i].state);
    return out;
}
}  // namespace

TEST(TrafficLights, EachControllerKindRunsItsPhasesInOrder) {
    using Make = std::function<Rig(TestWorld&, const Options&)>;
    struct Case {
        const char* name;
        Make make;
        Options options;
        std::vector<std::string> expected;  // one full cycle and the start of the next
    };
    // With one flash per flicker, each green is followed by a single "-" before the next phase. In
    // the one-way row "G|R", "-|R", "Y|R" is the cars' green ending, and "R|G", "R|-", "R|R" the
    // pedestrians', who have no yellow.
    const std::vector<Case> cases = {
        {"one way", MakeOneWay, {}, {"R|R", "RY|R", "G|R", "-|R", "Y|R", "R|R", "R|G", "R|-", "R|R", "RY|R"}},
        {"one way, pedestrians first",
         MakeOneWay,
         PeopleFirst(),
         {"R|R", "R|G", "R|-", "R|R", "RY|R", "G|R", "-|R", "Y|R", "R|R", "R|G"}},
        {"standard",
         MakeTwoWay<StandardSemaphoreSystem>,
         {},
         {"R|R|R", "RY|R|R", "G|R|R", "-|R|R", "Y|R|R", "R|R|R",  // green for A
          "R|RY|R", "R|G|R", "R|-|R", "R|Y|R", "R|R|R",           // green for B
          "RA|R|R", "R|R|R", "R|RA|R", "R|R|R",                   // arrow for A, arrow for B
          "R|R|G", "R|R|-", "R|R|R", "RY|R|R"}},                  // pedestrians, then A again
        {"standard serving the second way first",
         MakeTwoWay<StandardSemaphoreSystem>,
         SecondWayFirst(),
         {"R|R|R", "R|RY|R", "R|G|R", "R|-|R", "R|Y|R", "R|R|R", "RY|R|R", "G|R|R", "-|R|R", "Y|R|R", "R|R|R", "R|RA|R",
          "R|R|R", "RA|R|R", "R|R|R", "R|R|G", "R|R|-", "R|R|R", "R|RY|R"}},
        {"together arrow",
         MakeTwoWay<TogetherArrowSemaphoreSystem>,
         {},
         {"R|R|R", "RY|R|R", "GA|R|R", "-|R|R", "Y|R|R", "R|R|R", "R|RY|R", "R|GA|R", "R|-|R", "R|Y|R", "R|R|R",
          "R|R|G", "R|R|-", "R|R|R", "RY|R|R"}},
        {"T-junction",
         MakeTee,
         {},
         {"R|R|R|R", "RY|R|R|R", "G|R|R|G", "-|R|R|-", "Y|R|R|R", "R|R|R|R",  // through road, side-road walkers
          "RA|R|R|R", "R|R|R|R", "R|RA|R|R", "R|R|R|R",                       // through arrow, side arrow
          "R|R|G|G", "R|R|-|-", "R|R|R|R", "RY|R|R|R"}},                      // all walkers, then again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        Rig rig = c.make(world, c.options);
        auto changes = Record(world, rig, 40.0);
        // Only as many states as the case lists are compared, so the 40 s just need to cover one
        // cycle and the start of the next; whatever is recorded after that is ignored.
        EXPECT_EQ(States(changes, c.expected.size()), c.expected);
    }
}

TEST(TrafficLights, OneWayPhasesLastTheirSceneTimes) {
    TestWorld world;
    Options o;
    o.timings = {.green = 3.0f, .yellow = 1.5f, .red = 2.0f, .people = 4.0f, .flickRate = 0.3f, .maxFlicks = 1};
    Rig rig = MakeOneWay(world, o);
    // The phases up to ch[9] add up to 1.5 + 3.6 + 1.5 + 2 + 4.6 + 2 = 15.2 s, so 20 s leave room
    // for the extra frames. Index 0 is the reading before the first frame.
    auto ch = Record(world, rig, 20.0);
    ASSERT_GE(ch.size(), 10u);
    // A phase may end up to a frame late and the flicker adds a little for its toggles, so two
    // frames are allowed, plus a small margin for rounding.
    const double tol = 2 * kFrame + 1e-6;
    const double start = ch[1].time;                             // red with yellow comes with the first frame
    const double flickDark = 2 * 0.3;                            // the first toggle changes nothing visible
    EXPECT_NEAR(ch[2].time - start, 1.5, tol);                   // green
    EXPECT_NEAR(ch[3].time - ch[2].time, 3.0 + flickDark, tol);  // dark flash
    EXPECT_NEAR(ch[4].time - ch[3].time, kFrame, tol);           // ends the frame after it
    EXPECT_NEAR(ch[5].time - ch[4].time, 1.5, tol);              // yellow, then red
    EXPECT_NEAR(ch[6].time - ch[5].time, 2.0, tol);              // pedestrians green
    EXPECT_NEAR(ch[7].time - ch[6].time, 4.0 + flickDark, tol);
    EXPECT_NEAR(ch[9].time - ch[8].time, 2.0, tol);  // red, then red with yellow
}

TEST(TrafficLights, FlickerShowsMaxFlickCountDarkFlashesAndZeroShowsNone) {
    for (int maxFlicks : {0, 1, 3}) {
        SCOPED_TRACE(maxFlicks);
        TestWorld world;
        Options o;
        o.timings.maxFlicks = maxFlicks;
        o.timings.flickRate = 0.2f;
        Rig rig = MakeOneWay(world, o);
        auto& lights = *static_cast<OneWaySemaphoreSystem*>(rig.controller);
        // Stopping half a frame early leaves the light on its last green frame, so that the single
        // frame below starts the flicker and flickerStart is its true beginning.
        world.AdvanceGameSeconds(1.0 + 2.0 - kFrame / 2);  // red with yellow, then green
        ASSERT_EQ(rig.state(), "G|R");
        world.Frame();
        ASSERT_TRUE(lights.greenFlicking);

        int darkFlashes = 0;
        double flickerEnd = 0.0;
        const double flickerStart = world.time.time;
        std::string last = rig.state();
        // The limit of 10 s ends the loop when the flicker never finishes, so the test fails on
        // its checks instead of hanging.
        while (lights.greenFlicking && world.time.time < flickerStart + 10.0) {
            world.Frame();
            const std::string s = rig.state();
            // Counts the change into darkness and not the dark frames, so a flash that lasts
            // several frames is counted once.
            if (s == "-|R" && last != s) ++darkFlashes;
            last = s;
            flickerEnd = world.time.time;
        }
        EXPECT_EQ(darkFlashes, maxFlicks);
        EXPECT_EQ(lights.currentFlickCount, maxFlicks);
        EXPECT_EQ(rig.state(), "Y|R");
        // Each toggle waits for the countdown to drop below zero, so it may take one frame more than the rate.
        const double lasted = flickerEnd - flickerStart;
        // For three flashes the flicker must last between 6 * 0.2 s plus one frame, about 1.217 s,
        // and 6 * (0.2 s plus a frame) plus one frame, about 1.317 s. With zero flashes both
        // limits come to one frame.
        EXPECT_GE(lasted, 2 * maxFlicks * 0.2 + kFrame - 1e-6);
        EXPECT_LE(lasted, 2 * maxFlicks * (0.2 + kFrame) + kFrame + 1e-6);
    }
}

TEST(TrafficLights, FlickerToggleCarriesOverBetweenPhases) {
    // An odd number of toggles leaves the toggle set; the next phase then darkens on its first toggle.
    TestWorld world;
    Options o;
    o.timings.maxFlicks = 1;
    Rig rig = MakeOneWay(world, o);
    auto& lights = *static_cast<OneWaySemaphoreSystem*>(rig.controller);
    // At a rate of 0.25 the second toggle comes 0.5 s into the flicker, or about 0.533 s if each
    // toggle takes a frame more, so 0.55 s is just past it.
    world.AdvanceGameSeconds(1.0 + 2.0 + 0.55);  // two toggles into the car flicker: glow on, then dark
    EXPECT_EQ(lights.currentFlickCount, 1);
    EXPECT_FALSE(lights.currentFlickerState);
    world.AdvanceGameSeconds(0.1);
    EXPECT_FALSE(lights.greenFlicking);
    EXPECT_FALSE(lights.currentFlickerState);
}

TEST(TrafficLights, PauseFreezesEveryController) {
    using Make = std::function<Rig(TestWorld&, const Options&)>;
    // The entries are wrapped in Make because plain functions and template instances need one
    // common type to stand in the same list.
    for (Make make : {Make(MakeOneWay), Make(MakeTwoWay<StandardSemaphoreSystem>),
                      Make(MakeTwoWay<TogetherArrowSemaphoreSystem>), Make(MakeTee)}) {
        TestWorld world;
        Rig rig = make(world, {});
        // Into the first flicker phase, between two toggles.
        world.AdvanceGameSeconds(3.3);
        const std::string before = rig.state();
        const double gameTime = world.time.time;
        world.time.timeScale = 0.0f;
        // RunSeconds is used here because game time does not advance at a time scale of 0, so
        // waiting for game seconds would make no progress.
        world.RunSeconds(30.0);
        EXPECT_EQ(rig.state(), before);
        EXPECT_DOUBLE_EQ(world.time.time, gameTime);
        world.time.timeScale = 1.0f;
        auto changes = Record(world, rig, 2.0);
        // Record always stores the reading it starts with, so more than one entry means that the
        // lamps really changed.
        EXPECT_GT(changes.size(), 1u) << "the cycle goes on after the pause";
    }
}

TEST(TrafficLights, ViewSwitchedToRedBeforeItsCreationStepLightsItsRedLamp) {
    TestWorld world;
    ViewCarSemaphore* view = nullptr;
    OneWaySemaphoreSystem* lights = nullptr;
    {
        World::BuildScope scope(world);
        // The controller is created (and wakes) before the view it switches.
        lights = world.CreateObject("Lights")->AddComponent<OneWaySemaphoreSystem>();
        view = MakeCarView(world, "Cars");
        // Everything wakes when the scope closes, so by then the controller has its view. It
        // switches that view to red before the view has run its own creation step, and the lamp
        // must be lit all the same.
        lights->firstWayCarLights = {view};
    }
    ASSERT_NE(view->redMat, nullptr);
    EXPECT_TRUE(view->redMat->emission);
    EXPECT_EQ(view->redMat->emissionMap, "red_lit");
    // Compares addresses: the view has to change the renderer's own glass material, since lighting
    // a copy would leave the lamp dark on screen.
    EXPECT_EQ(view->redMat, &view->mshR->materials[1]);
    EXPECT_EQ(Lit(view), "R");
}

TEST(TrafficLights, DarkLampKeepsItsPictureAndLampWithoutGlassIsIgnored) {
    TestWorld world;
    ViewPeopleSemaphore* view = nullptr;
    {
        World::BuildScope scope(world);
        view = MakePeopleView(world, "People");
        // Removes the glass while the scope is still open, so the view finds it missing when it
        // wakes and logs the warning.
        view->mshG->materials.resize(1);
    }
    EXPECT_EQ(view->greenMat, nullptr);
    EXPECT_TRUE(world.log.Contains("Lamp view 'People': the green lamp has no glass material", LogLevel::Warning));
    int events = 0;
    view->OnPeopleGreenChanged.Add([&](bool) { ++events; });
    view->ChangeGreen(true);  // nothing to light, but the event still tells the walkers
    EXPECT_EQ(events, 1);

    view->ChangeRed(true);
    // Switching off clears the emission flag alone and leaves the picture in place, so code that
    // asks whether a lamp is lit must read emission and not emissionMap.
    view->ChangeRed(false);
    EXPECT_FALSE(view->redMat->emission);
    EXPECT_EQ(view->redMat->emissionMap, "red_lit");
}

TEST(CrosswalkSide, KeepsTheViewsStatesAndFlickerRaisesNothing) {
    TestWorld world;
    Options o;
    o.timings.maxFlicks = 2;
    Rig rig = MakeTwoWay<TogetherArrowSemaphoreSystem>(world, o);
    auto& lights = *static_cast<TogetherArrowSemaphoreSystem*>(rig.controller);
    SemaphoreMovementSide* side = nullptr;
    SemaphoreMovementSide* carsOnly = nullptr;
    {
        World::BuildScope scope(world);
        side = world.CreateObject("Side")->AddComponent<SemaphoreMovementSide>();
        // The side shares the very views that the controller switches, so it follows the lights
        // through them and needs no link to the controller.
        side->carSemaphores = lights.firstWayCarLights;
        side->peopleSemaphores = lights.allPeopleLights;
        carsOnly = world.CreateObject("CarsOnly")->AddComponent<SemaphoreMovementSide>();
        carsOnly->carSemaphores = lights.secondWayCarLights;
    }
    int greenEvents = 0;
    lights.firstWayCarLights[0]->OnCarGreenChanged.Add([&](bool) { ++greenEvents; });
    EXPECT_FALSE(side->ForwardMoveState());
    world.AdvanceGameSeconds(1.0 + 0.1);
    EXPECT_TRUE(side->ForwardMoveState());
    EXPECT_TRUE(side->ArrowMoveState());
    EXPECT_EQ(greenEvents, 1);

    // The flicker starts at 3.0 s and goes dark at about 3.5 s, so 3.7 s falls into the first dark
    // flash. The lamp is off, but the view's state is still green, so the side lets cars move and
    // no event is raised.
    world.AdvanceGameSeconds(2.0 + 0.6);  // into the flicker, one lamp dark
    ASSERT_TRUE(lights.greenFlicking);
    EXPECT_EQ(rig.state(), "-|R|R");
    EXPECT_TRUE(side->ForwardMoveState());
    EXPECT_EQ(greenEvents, 1);

    // Two flashes take four toggles, about 1 s, so at 4.3 s the flicker has ended and yellow is
    // showing. Only now does the green state change, which raises the second event.
    world.AdvanceGameSeconds(0.6);  // the flicker is over
    EXPECT_FALSE(lights.greenFlicking);
    EXPECT_FALSE(side->ForwardMoveState());
    EXPECT_FALSE(side->ArrowMoveState());
    EXPECT_EQ(greenEvents, 2);

    // Second way green, then the pedestrians.
    world.AdvanceGameSeconds(1.0 + 1.0 + 1.0 + 0.1);
    EXPECT_TRUE(carsOnly->ForwardMoveState());
    // The sum is the second way's green, its flicker with some spare time, its yellow and the red
    // after it, which ends inside the pedestrians' 2 s of green.
    world.AdvanceGameSeconds(2.0 + 1.2 + 1.0 + 1.0);
    ASSERT_EQ(rig.state(), "R|R|G");
    EXPECT_TRUE(side->PeopleMoveState());
    EXPECT_FALSE(carsOnly->PeopleMoveState()) << "a side without pedestrian views keeps red for walkers";

    side->SetFlicker(true);
    EXPECT_TRUE(side->flicker());
}

TEST(PedestrianTrafficLight, CanMoveUnlessAStopVolumeEnteredLast) {
    TestWorld world;
    auto& stopPoint = world.Spawn<PedestrianTrafficLight>(
        [&](PedestrianTrafficLight& p) { p.gameObject()->AddComponent<BoxCollider>()->isTrigger = true; }, "StopPoint");
    world.Frame();
    EXPECT_TRUE(stopPoint.canMove);

    auto enter = [&](const char* name, const char* tag) {
        SceneObject* body = world.CreateObject(name);
        body->tag = tag;
        body->transform.SetPosition({0, 0, 5});
        auto* rb = body->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->isKinematic = true;
        body->AddComponent<BoxCollider>();
        // The body first spends a few frames outside, at z = 5, so that the move to the origin is
        // a real entry into the trigger and not an overlap that was there from the start.
        world.RunFrames(3);
        rb->MovePosition({0, 0, 0});
        world.RunFrames(3);
    };
    enter("StopVolume", "Stop");
    EXPECT_FALSE(stopPoint.canMove);
    EXPECT_TRUE(world.log.Contains("PANIC : NAME : StopVolume", LogLevel::Info));
    EXPECT_TRUE(world.log.Contains("PANIC : TAG : Stop", LogLevel::Info));
    // The stop volume is still inside when the walker arrives and does not hold the point closed,
    // because the latest entry alone decides.
    enter("Walker", "People");
    EXPECT_TRUE(stopPoint.canMove);
}
