/*
 * Runs small scene props in a simulated world and checks what a player would see: positions,
 * rotations, scales and whether effects play. Most tests build the prop with its colliders and
 * clips, then advance game time or frames and look at the result. Triggers are crossed by real
 * moving bodies, so start positions, speeds and waiting times belong together, and changing one
 * can move a check to before or after the crossing. Doors, the fan and the elevator are animated
 * by clips made in code.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/base/device.h"
#include "platform/kits/clip_animation.h"
#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "props/doors.h"
#include "props/effect_props.h"
#include "props/football.h"
#include "props/spinning_props.h"
#include "support/test_world.h"

namespace {
// A body tagged as given that glides along x without gravity, so it crosses triggers on a straight line.
SceneObject* Glider(TestWorld& w, const char* tag, Vector3 from, float speed) {
    World::BuildScope scope(w);
    SceneObject* o = w.CreateObject(tag);
    // The tag is what tells the officer from anyone else in these tests. The same text also serves
    // as the object's name.
    o->tag = tag;
    o->transform.SetPosition(from);
    auto* body = o->AddComponent<Rigidbody>();
    body->useGravity = false;
    o->AddComponent<SphereCollider>()->radius = 0.3f;
    body->SetVelocity({speed, 0, 0});
    return o;
}

// A one-second turn about the vertical axis, from the clip's default start to the given angle.
// Tests wait longer than a second before they check the final angle.
ClipAnimation::Clip Swing(const char* name, float degrees) {
    ClipAnimation::Clip c;
    c.name = name;
    c.length = 1.0f;
    c.toRotation = Quaternion::Euler(0, degrees, 0);
    return c;
}

// Brings an angle from 0 to 360 into the range around zero, so a leaf turned to -90 that reads as
// 270 compares as -90.
float YawOf(const Transform& t) {
    float y = t.localEulerAngles().y;
    return y > 180.0f ? y - 360.0f : y;
}
}  // namespace

TEST(MiniFootball, EveryGoalSendsTheBallBackAndMakesBallAndConfettiOneUnitLarger) {
    TestWorld w;
    SceneObject* ball = nullptr;
    MiniFootball* pitch = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* p = w.CreateObject("Pitch");
        p->transform.SetPosition({0, 0, 0});
        pitch = p->AddComponent<MiniFootball>();
        ball = w.CreateObject("Ball");
        ball->tag = "Ball";
        pitch->ball = ball;
        pitch->confetti_1 = w.CreateObject("Confetti1", &p->transform);
        pitch->confetti_2 = w.CreateObject("Confetti2", &p->transform);
        pitch->confetti_1->SetActive(false);
        pitch->confetti_2->SetActive(false);
        SceneObject* goal = w.CreateObject("Goal", &p->transform);
        // With the size below, the goal spans x from 9.5 to 10.5 and y from 0 to 2, so a ball
        // rolling along y = 1 meets it in the middle.
        goal->transform.SetLocalPosition({10, 1, 0});
        auto* box = goal->AddComponent<BoxCollider>();
        box->size = {1, 2, 3};
        box->isTrigger = true;
        goal->AddComponent<GatesScript>();
    }
    for (int goal = 1; goal <= 3; ++goal) {
        // The ball rolls into the goal.
        {
            World::BuildScope scope(w);
            ball->transform.SetPosition({6, 1, 0});
            // The body and collider are added in the first round only. Later rounds reuse them,
            // since the same ball keeps its growing scale.
            if (!ball->GetComponent<Rigidbody>()) {
                auto* body = ball->AddComponent<Rigidbody>();
                body->useGravity = false;
                ball->AddComponent<SphereCollider>()->radius = 0.2f;
            }
        }
        ball->GetComponent<Rigidbody>()->SetVelocity({8, 0, 0});
        // From x = 6 at 8 m/s the ball covers the 3.5 m to the goal in under half a second. The
        // count must rise by exactly one per roll, though the ball may touch the trigger for
        // several steps.
        w.AdvanceGameSeconds(1.0);
        ASSERT_EQ(pitch->goals(), goal);
        EXPECT_NEAR(ball->transform.position().y, 2.0f, 0.2f) << "back 2 m above the pitch";
        EXPECT_LT(ball->transform.position().x, 9.0f);
        EXPECT_TRUE(pitch->confetti_1->activeSelf());
        // The confetti appeared within the second already played, so adding its full duration
        // takes the clock past the moment it hides.
        w.AdvanceGameSeconds(MiniFootball::kConfettiSeconds);
        EXPECT_FALSE(pitch->confetti_1->activeSelf()) << "the confetti hides after its three seconds";
    }
    // Three goals add one unit each to the starting scale of 1, giving 4. Adding is not the same
    // as doubling, which would give 8.
    EXPECT_FLOAT_EQ(ball->transform.localScale().x, 4.0f);
    EXPECT_FLOAT_EQ(pitch->confetti_2->transform.localScale().y, 4.0f);
}

TEST(GatesScript, OnlyTheBallScores) {
    TestWorld w;
    MiniFootball* pitch = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* p = w.CreateObject("Pitch");
        pitch = p->AddComponent<MiniFootball>();
        // This ball carries no tag and never moves. The only body that reaches the goal is the
        // player's.
        pitch->ball = w.CreateObject("TheBall");
        SceneObject* goal = w.CreateObject("Goal", &p->transform);
        goal->transform.SetLocalPosition({5, 0, 0});
        auto* box = goal->AddComponent<BoxCollider>();
        box->isTrigger = true;
        goal->AddComponent<GatesScript>();
    }
    // At 10 m/s the player reaches the goal 5 m away after half a second, so the zero count comes
    // from a real crossing and not from a miss.
    Glider(w, "Player", {0, 0, 0}, 10);
    w.AdvanceGameSeconds(1.0);
    EXPECT_EQ(pitch->goals(), 0);
}

TEST(QA_Clock, HandsForATimeOfDay) {
    struct Case {
        double seconds;
        bool analog;
        float hours, minutes, secondsHand;
    };
    // Angles are not wrapped to one turn. For 3:30 the smooth hands give 3.5 * 30 = 105, 210 * 6 =
    // 1260 and 12600 * 6 = 75600. The jumping hands drop fractions: 45.7 seconds counts as 45 * 6
    // = 270, and hour 23 gives 23 * 30 = 690.
    const Case cases[] = {
        {3 * 3600 + 30 * 60, true, 105.0f, 1260.0f, 75600.0f},
        // Jumping hands use the clock's whole hour, minute and second.
        {3 * 3600 + 30 * 60 + 45.7, false, 90.0f, 180.0f, 270.0f},
        {0.0, true, 0.0f, 0.0f, 0.0f},
        {23 * 3600 + 59 * 60 + 59.5, false, 690.0f, 354.0f, 354.0f},
    };
    for (const Case& c : cases) {
        const QA_Clock::Hands h = QA_Clock::AnglesAt(c.seconds, c.analog);
        EXPECT_NEAR(h.hours, c.hours, 1e-2f) << c.seconds;
        EXPECT_NEAR(h.minutes, c.minutes, 1e-2f) << c.seconds;
        // The seconds angle gets a wider tolerance, because a float near 75600 can only step by
        // about 0.008.
        EXPECT_NEAR(h.seconds, c.secondsHand, 1e-1f) << c.seconds;
    }
}

TEST(QA_Clock, ShowsTheDevicesTimeOnItsHands) {
    TestWorld w;
    w.device().SetLocalTimeOfDayOverride(3 * 3600 + 30 * 60);
    auto& clock = w.Spawn<QA_Clock>([&](QA_Clock& c) {
        c.hours = &w.CreateObject("Hour")->transform;
        c.minutes = &w.CreateObject("Minute")->transform;
    });
    w.RunFrames(1);
    // 105 degrees and 1260 = 180 degrees about z.
    EXPECT_NEAR(clock.hours->localRotation().w, std::cos(105.0f * 3.14159265f / 360.0f), 1e-4f);
    // 1260 degrees is three full turns and a half turn, so w, the cosine of half the angle, is
    // zero. The absolute value is taken because a quaternion and its negative describe the same
    // rotation.
    EXPECT_NEAR(std::fabs(clock.minutes->localRotation().w), 0.0f, 1e-4f);
}

TEST(QA_Door, AnAutomaticDoorOpensForTheOfficerFromTheSideHeComesFrom) {
    struct Case {
        float fromX;      // the officer walks from here across the door's trigger
        float openAngle;  // the leaf's yaw once open
    };
    // The door faces +x here (its z axis): coming from -x is its back side.
    const Case cases[] = {{-4.0f, -90.0f}, {4.0f, 90.0f}};
    // The two cases mirror each other: the officer starts 4 m away on either side and walks
    // through at 2 m/s, and the leaf must swing to opposite sides.
    for (const Case& c : cases) {
        TestWorld w;
        QA_Door* door = nullptr;
        {
            World::BuildScope scope(w);
            SceneObject* d = w.CreateObject("Door");
            d->transform.SetRotation(Quaternion::Euler(0, 90, 0));
            auto* box = d->AddComponent<BoxCollider>();
            // The trigger reaches 1.5 m from the centre and the officer's sphere adds 0.3 m, so
            // contact starts about 1.8 m out, some 1.1 seconds into the walk.
            box->size = {3, 3, 3};
            box->isTrigger = true;
            auto* clips = d->AddComponent<ClipAnimation>();
            clips->clips = {Swing("Door_anim", 90), Swing("DoorBack_anim", -90)};
            door = d->AddComponent<QA_Door>();
            door->isAutomatic = true;
            door->DoubleSidesOpen = true;
        }
        Glider(w, "Player", {c.fromX, 0, 0}, c.fromX < 0 ? 2.0f : -2.0f);
        // After 1.8 seconds the officer is 0.4 m short of the centre, inside the trigger, while
        // the one-second clip is still running. That is why the clip's name is checked here and
        // the angle only later.
        w.AdvanceGameSeconds(1.8);
        EXPECT_EQ(door->clipName, c.fromX < 0 ? "DoorBack_anim" : "Door_anim") << c.fromX;
        EXPECT_TRUE(door->inTrigger);
        // At 2.8 seconds the clip has finished, and the officer, 1.6 m past the centre, has not
        // quite left the trigger. A longer wait would let the door start closing before its open
        // angle is read.
        w.AdvanceGameSeconds(1.0);
        EXPECT_NEAR(YawOf(door->transform()), c.openAngle, 1.0f) << "open from " << c.fromX;
        // Out the other side: it closes again.
        w.AdvanceGameSeconds(4.0);
        EXPECT_NEAR(YawOf(door->transform()), 0.0f, 1.0f) << "closed after " << c.fromX;
    }
}

TEST(QA_Door, ADoorThatIsNotAutomaticTogglesWithTheInteractKeyOnlyWhileTheOfficerStandsInIt) {
    TestWorld w;
    QA_Door* door = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* d = w.CreateObject("Door");
        auto* box = d->AddComponent<BoxCollider>();
        box->size = {3, 3, 3};
        box->isTrigger = true;
        // There is a single clip, so the same one has to serve for opening to 90 degrees and for
        // going back to 0.
        d->AddComponent<ClipAnimation>()->clips = {Swing("Door_anim", 90)};
        door = d->AddComponent<QA_Door>();
    }
    // The key is pressed before any officer exists. It must neither open the door now nor be
    // remembered for when someone arrives.
    w.input.PressKey(Key::E);
    w.AdvanceGameSeconds(1.5);
    EXPECT_FALSE(door->isOpen) << "nobody at the door";
    SceneObject* officer = Glider(w, "Player", {0, 0, 0}, 0);
    // The officer is placed inside the trigger without moving. A short wait lets the physics
    // report the contact before the key is pressed.
    w.AdvanceGameSeconds(0.2);
    ASSERT_TRUE(door->inTrigger);
    w.input.PressKey(Key::E);
    // Longer than the one-second swing, so both the flag and the final angle can be checked.
    w.AdvanceGameSeconds(1.5);
    EXPECT_TRUE(door->isOpen);
    EXPECT_NEAR(YawOf(door->transform()), 90.0f, 1.0f);
    w.input.PressKey(Key::E);
    w.AdvanceGameSeconds(1.5);
    EXPECT_FALSE(door->isOpen);
    EXPECT_NEAR(YawOf(door->transform()), 0.0f, 1.0f);
    (void)officer;
}

TEST(QA_ParticleSystemPlay, PlaysWhenTheOfficerWalksIn) {
    TestWorld w;
    ParticleSystem* fx = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* o = w.CreateObject("Sparkle");
        fx = o->AddComponent<ParticleSystem>();
        fx->loop = false;
        o->AddComponent<SphereCollider>();
        o->AddComponent<QA_ParticleSystemPlay>();
    }
    w.RunFrames(1);
    // The collider was added with its defaults. After one frame the prop itself must have given it
    // a radius of 1.2 and made it a trigger.
    EXPECT_FLOAT_EQ(fx->GetComponent<SphereCollider>()->radius, 1.2f);
    EXPECT_TRUE(fx->GetComponent<SphereCollider>()->isTrigger);
    // At 5 m/s from x = -5 the walker passes the centre after one second and is out on the far
    // side after two, so it has gone through the whole trigger.
    Glider(w, "Walker", {-5, 0, 0}, 5);
    w.AdvanceGameSeconds(2.0);
    EXPECT_FALSE(fx->isPlaying()) << "not for anyone but the officer";
    // The officer is created standing still and off the line, then moved to the start of the same
    // path as the walker and only afterwards given speed. The tag is then the difference that
    // matters between the two runs.
    Glider(w, "Player", {-5, 0, 2}, 0)->transform.SetPosition({-5, 0, 0});
    SceneObject* officer = w.FindWithTag("Player");
    officer->GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    // Contact comes after about 0.7 seconds: 5 m less the trigger's 1.2 m and the officer's 0.3 m,
    // at 5 m/s.
    w.AdvanceGameSeconds(1.0);
    EXPECT_TRUE(fx->isPlaying());
}

TEST(Fan, BladesTurnAndTheHeadSwingsBetweenItsEnds) {
    TestWorld w;
    Transform* blades = nullptr;
    auto& fan = w.Spawn<Fan>([&](Fan& f) {
        blades = &w.CreateObject("Blades", &f.transform())->transform;
        f.fanBlades = blades;
        ClipAnimation::Clip swing = Swing("FanHead", 60);
        swing.fromRotation = Quaternion::Euler(0, -60, 0);
        // Ping-pong plays the clip forwards and then backwards, so the head sweeps between -60 and
        // 60 degrees without jumping back.
        swing.wrap = ClipAnimation::Wrap::PingPong;
        f.gameObject()->AddComponent<ClipAnimation>()->clips = {swing};
    });
    // Both start outside any possible yaw, so the first frame replaces them with a measured value.
    float lowest = 1000, highest = -1000;
    for (int i = 0; i < 240; ++i) {
        w.RunFrames(1);
        lowest = std::min(lowest, YawOf(fan.transform()));
        highest = std::max(highest, YawOf(fan.transform()));
    }
    // The test never sets this name, so the fan must have taken it from its clip.
    EXPECT_EQ(fan.animName, "FanHead");
    EXPECT_LT(lowest, -50.0f);
    EXPECT_GT(highest, 50.0f);
    // The outer limits allow half a degree beyond 60. Together with the checks above they show
    // that the head gets near both ends and does not overshoot.
    EXPECT_GE(lowest, -60.5f);
    EXPECT_LE(highest, 60.5f);
    // 100 degrees a second about its own forward axis, backwards.
    EXPECT_GT(std::fabs(blades->localRotation().z), 0.01f);
}

TEST(SineRotate, SpinsAndBobsAroundWhereItStarted) {
    TestWorld w;
    auto& pickup = w.Spawn<SineRotate>([](SineRotate& s) {
        s.transform().SetLocalPosition({1, 2, 3});
        s.rotateSpeed = 90;
        s.floatFrequency = 1;
        s.floatAmplitude = 0.5f;
    });
    float lowest = 100, highest = -100;
    for (int i = 0; i < 180; ++i) {
        w.RunFrames(1);
        lowest = std::min(lowest, pickup.transform().localPosition().y);
        highest = std::max(highest, pickup.transform().localPosition().y);
        // Only the height may change; any sideways drift stops the test at once.
        ASSERT_FLOAT_EQ(pickup.transform().localPosition().x, 1.0f);
    }
    // The bob is centred on the starting height: 2 - 0.5 = 1.5 and 2 + 0.5 = 2.5. A prop that
    // bobbed around zero would fail here.
    EXPECT_NEAR(lowest, 1.5f, 0.02f);
    EXPECT_NEAR(highest, 2.5f, 0.02f);
}

TEST(ColumnControllerParking, RaisesTheColumnAndItsColliderTogether) {
    TestWorld w;
    auto& column = w.Spawn<ColumnControllerParking>([&](ColumnControllerParking& c) {
        w.CreateObject("Column_Up", &c.transform());
        c.gameObject()->AddComponent<BoxCollider>();
    });
    column.newHeight(2.5f);
    // The height read back is one more than the value passed in: 2.5 + 1 = 3.5.
    EXPECT_FLOAT_EQ(column.TakeHeight(), 3.5f);
    auto* box = column.GetComponent<BoxCollider>();
    EXPECT_FLOAT_EQ(box->size.y, 3.5f);
    // The centre is half the height, 3.5 / 2 = 1.75, which keeps the collider's bottom at 0 while
    // it grows upwards. Its width stays at 1.
    EXPECT_FLOAT_EQ(box->center.y, 1.75f);
    EXPECT_FLOAT_EQ(box->size.x, 1.0f);
}

TEST(ElevatorDoorController, BackspaceOpensAClosedDoorAndClosesAnOpenOne) {
    TestWorld w;
    auto& door = w.Spawn<ElevatorDoorController>([](ElevatorDoorController& d) {
        ClipAnimation::Clip open;
        open.name = "Open";
        open.length = 0.5f;
        open.toPosition = {1.0f, 0, 0};
        ClipAnimation::Clip close = open;
        close.name = "Close";
        // The closing clip starts as a copy of the opening one, and swapping its ends makes it run
        // from x = 1 back to 0.
        std::swap(close.fromPosition, close.toPosition);
        d.gameObject()->AddComponent<ClipAnimation>()->clips = {open, close};
    });
    w.RunFrames(1);
    w.input.PressKey(Key::Backspace);
    // Twice the length of a clip, so the door is at rest when its position is read.
    w.AdvanceGameSeconds(1.0);
    EXPECT_FALSE(door.closed);
    EXPECT_NEAR(door.transform().localPosition().x, 1.0f, 1e-3f);
    w.input.PressKey(Key::Backspace);
    w.AdvanceGameSeconds(1.0);
    EXPECT_TRUE(door.closed);
    EXPECT_NEAR(door.transform().localPosition().x, 0.0f, 1e-3f);
}
