/*
 * Runs tweens of position, rotation and anchored x on a world whose game time the tests advance in
 * fixed portions, then reads the target back part way and at the end. A tween is known by the id
 * its start call returns; that id is used to ask whether it runs, to cancel it or to attach a
 * completion callback. Starting, replacing and cancelling are told apart by target and property,
 * so several tests keep an unrelated tween going to show it is untouched.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/kits/tween.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, const std::string& what, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// An object under a parent that stands at (100, 0, 0) turned 90 degrees, so world and local values differ.
Transform& MakeChild(World& world) {
    // With this parent a tween that mixed up the two spaces would miss visibly: the child's local
    // position starts at the origin while its world position starts at (100, 0, 0).
    SceneObject* parent = world.CreateObject("Parent");
    parent->transform.SetPosition({100, 0, 0});
    parent->transform.SetEulerAngles({0, 90, 0});
    return world.CreateObject("Child", &parent->transform)->transform;
}

}  // namespace

TEST(Tweens, MoveAndMoveLocalReachTheirTargetsAtTheEndAndNotBefore) {
    struct Case {
        const char* name;
        bool local;
        Ease ease;
        float atHalf;  // fraction of the way covered half way through
    };
    const Case cases[] = {
        {"Move linear", false, Ease::Linear, 0.5f},
        {"MoveLocal linear", true, Ease::Linear, 0.5f},
        {"Move ease in-out", false, Ease::InOut, 0.5f},
    };
    for (const Case& c : cases) {
        TestWorld world;
        Transform& t = MakeChild(world);
        // Start, target and later readings must all be in the space the tween works in, or the
        // fraction below means nothing.
        const Vector3 start = c.local ? t.localPosition() : t.position();
        const Vector3 target{10, 2, -4};
        auto& tweens = world.GetOrCreateSystem<Tweens>();
        TweenId id = c.local ? tweens.MoveLocal(t, target, 1.0f, c.ease) : tweens.Move(t, target, 1.0f, c.ease);
        ASSERT_NE(id, 0u);
        auto read = [&] { return c.local ? t.localPosition() : t.position(); };

        world.AdvanceGameSeconds(0.25);
        // Distance covered divided by the whole distance, which works for any direction of travel.
        const float quarter = (read() - start).magnitude() / (target - start).magnitude();
        // The in-out ease follows 3t² - 2t³: at a quarter of the time that is 0.1875 - 0.03125 =
        // 0.15625. At the half both eases give 0.5, so only this reading can tell them apart.
        EXPECT_NEAR(quarter, c.ease == Ease::Linear ? 0.25f : 0.15625f, 1e-3f) << c.name;
        world.AdvanceGameSeconds(0.25);
        ExpectNear(read(), start + (target - start) * c.atHalf, c.name, 1e-3f);
        EXPECT_TRUE(tweens.IsTweening(t)) << c.name;

        world.AdvanceGameSeconds(0.5);
        ExpectNear(read(), target, c.name);  // exact in its own space; a parent's rotation rounds the world value
        EXPECT_FALSE(tweens.IsRunning(id)) << c.name;
        EXPECT_FALSE(tweens.IsTweening(t)) << c.name;
    }
}

TEST(Tweens, RotateTurnsTheShortestWayRound) {
    struct Case {
        const char* name;
        bool local;
        Vector3 from, to, half;
    };
    // Each case has a short and a long way round. From 350 to 10 degrees the short way is 20
    // degrees through 0; the long way would stand at 180 half way. From 10 to 330 it is 40 degrees
    // back, passing 350.
    const Case cases[] = {
        {"world yaw across north", false, {0, 350, 0}, {0, 10, 0}, {0, 0, 0}},
        {"world yaw the other way", false, {0, 10, 0}, {0, 330, 0}, {0, 350, 0}},
        {"local pitch", true, {20, 0, 0}, {340, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        TestWorld world;
        Transform& t = c.local ? MakeChild(world) : world.CreateObject("Free")->transform;
        if (c.local) t.SetLocalEulerAngles(c.from);
        else
            t.SetEulerAngles(c.from);
        auto& tweens = world.GetOrCreateSystem<Tweens>();
        if (c.local) tweens.RotateLocal(t, c.to, 2.0f);
        else
            tweens.Rotate(t, c.to, 2.0f);
        auto read = [&] { return c.local ? t.localRotation() : t.rotation(); };
        world.AdvanceGameSeconds(1.0);
        // Compared by the angle between rotations, because one rotation can be written as several
        // sets of Euler angles, such as 350 and -10.
        EXPECT_LT(Quaternion::Angle(read(), Quaternion::Euler(c.half)), 0.05f) << c.name;
        world.AdvanceGameSeconds(1.0);
        EXPECT_LT(Quaternion::Angle(read(), Quaternion::Euler(c.to)), 1e-3f) << c.name;
    }
}

TEST(Tweens, SlideAnchoredXMovesOnlyTheHorizontalPosition) {
    TestWorld world;
    Image* panel = world.CreateObject("Panel")->AddComponent<Image>();
    panel->anchoredPosition = {-400, 30};
    auto& tweens = world.GetOrCreateSystem<Tweens>();
    tweens.SlideAnchoredX(*panel, 0, 0.5f);
    // Half of the half second takes x from -400 to -200. The y of 30 must come out exactly as it
    // went in.
    world.AdvanceGameSeconds(0.25);
    EXPECT_NEAR(panel->anchoredPosition.x, -200, 1e-2f);
    world.AdvanceGameSeconds(0.25);
    EXPECT_EQ(panel->anchoredPosition, (Vector2{0, 30}));
    EXPECT_FALSE(tweens.IsTweening(*panel));
}

TEST(Tweens, TheLaterTweenOfAPropertyDecides) {
    TestWorld world;
    Transform& t = world.CreateObject("Box")->transform;
    auto& tweens = world.GetOrCreateSystem<Tweens>();
    TweenId first = tweens.Move(t, {10, 0, 0}, 1.0f);
    TweenId turn = tweens.Rotate(t, {0, 90, 0}, 1.0f);
    bool firstDone = false;
    // The callback is attached before the first move is replaced, so the flag would show a
    // completion raised by the replacement as well as one raised by the clock.
    tweens.OnComplete(first, [&] { firstDone = true; });
    world.AdvanceGameSeconds(0.5);
    // The box has no parent, so its local and world positions are the same and position() can
    // check both moves. The new tween sets out from (5, 0, 0), not from the start of the old one.
    TweenId second = tweens.MoveLocal(t, {0, 0, -6}, 1.0f);
    EXPECT_FALSE(tweens.IsRunning(first)) << "a move in local space replaces a move in world space";
    EXPECT_TRUE(tweens.IsRunning(turn)) << "the rotation is another property";
    ExpectNear(t.position(), {5, 0, 0}, "the new tween starts where the old one stopped", 1e-3f);

    // The rotation had half a second left and the second move a full one, so this ends both.
    world.AdvanceGameSeconds(1.0);
    ExpectNear(t.position(), {0, 0, -6}, "the later target");
    EXPECT_FALSE(tweens.IsRunning(second));
    EXPECT_FALSE(firstDone) << "a replaced tween never completes";
    EXPECT_LT(Quaternion::Angle(t.rotation(), Quaternion::Euler(0, 90, 0)), 1e-3f);
    EXPECT_EQ(tweens.runningCount(), 0);
}

TEST(Tweens, FreezeWhileTheTimeScaleIsZero) {
    TestWorld world;
    Transform& t = world.CreateObject("Box")->transform;
    auto& tweens = world.GetOrCreateSystem<Tweens>();
    tweens.Move(t, {0, 0, 8}, 1.0f);
    world.AdvanceGameSeconds(0.5);
    const Vector3 paused = t.position();
    world.time.timeScale = 0.0f;
    // Frames still run here, so the tweens are stepped but no game time passes. The position is
    // compared exactly, as even a tiny drift per frame would be wrong.
    world.RunFrames(120);
    EXPECT_EQ(t.position(), paused);
    EXPECT_TRUE(tweens.IsTweening(t));
    world.time.timeScale = 1.0f;
    world.AdvanceGameSeconds(0.5);
    EXPECT_EQ(t.position(), (Vector3{0, 0, 8}));
}

TEST(Tweens, CompletionRunsOnceAtTheEndAndMayStartTheNextTween) {
    TestWorld world;
    Transform& t = world.CreateObject("Door")->transform;
    auto& tweens = world.GetOrCreateSystem<Tweens>();
    Journal j;
    TweenId open = tweens.MoveLocal(t, {1, 0, 0}, 0.5f);
    // The callback starts a tween on the same system that is calling it, so a finished tween has
    // to be reported in a way that allows new ones to be added meanwhile.
    tweens.OnComplete(open, [&] {
        j.Add("open");
        TweenId close = tweens.MoveLocal(t, {0, 0, 0}, 0.5f);
        tweens.OnComplete(close, [&] { j.Add("closed"); });
    });
    world.AdvanceGameSeconds(0.5);
    EXPECT_EQ(j.Joined(), "open");
    EXPECT_EQ(t.localPosition(), (Vector3{1, 0, 0}));
    // Twice the time the closing needs, so a callback that ran again would leave extra words in
    // the journal.
    world.AdvanceGameSeconds(1.0);
    EXPECT_EQ(j.Joined(), "open closed");
    EXPECT_EQ(t.localPosition(), (Vector3{0, 0, 0}));
    EXPECT_FALSE(tweens.OnComplete(open, [] {})) << "a finished tween takes no callback";
}

TEST(Tweens, ZeroSecondsLandsOnTheNextFrame) {
    TestWorld world;
    Transform& t = world.CreateObject("Box")->transform;
    auto& tweens = world.GetOrCreateSystem<Tweens>();
    bool done = false;
    // The callback can be attached after the start because even a tween of no length does nothing
    // until a frame runs.
    tweens.OnComplete(tweens.Move(t, {3, 3, 3}, 0.0f), [&] { done = true; });
    EXPECT_EQ(t.position(), (Vector3{}));
    world.Frame();
    EXPECT_EQ(t.position(), (Vector3{3, 3, 3}));
    EXPECT_TRUE(done);
}

TEST(Tweens, CancelStopsWhereTheTargetIs) {
    TestWorld world;
    Transform& a = world.CreateObject("A")->transform;
    Image* panel = world.CreateObject("Panel")->AddComponent<Image>();
    auto& tweens = world.GetOrCreateSystem<Tweens>();
    TweenId move = tweens.Move(a, {10, 0, 0}, 1.0f);
    tweens.Rotate(a, {0, 180, 0}, 1.0f);
    tweens.SlideAnchoredX(*panel, 100, 1.0f);
    world.AdvanceGameSeconds(0.5);
    EXPECT_TRUE(tweens.Cancel(move));
    // The second cancel returns false as the id no longer runs.
    EXPECT_FALSE(tweens.Cancel(move));
    // The move is gone already, so the count of one is the rotation alone.
    EXPECT_EQ(tweens.CancelAll(a), 1);
    const Vector3 stopped = a.position();
    const Quaternion turned = a.rotation();
    world.AdvanceGameSeconds(1.0);
    EXPECT_EQ(a.position(), stopped);
    EXPECT_EQ(a.rotation(), turned);
    EXPECT_FLOAT_EQ(panel->anchoredPosition.x, 100) << "another target's tween is left alone";
}

TEST(Tweens, ATargetDestroyedMidTweenEndsItsTweensSafely) {
    TestWorld world;
    world.RegisterScene("Next", 1, [](World& w) { w.CreateObject("Fresh"); });
    auto& tweens = world.GetOrCreateSystem<Tweens>();
    SceneObject* box = world.CreateObject("Box");
    Image* panel = world.CreateObject("Panel")->AddComponent<Image>();
    SceneObject* kept = world.CreateObject("Kept");
    world.DontDestroyOnLoad(kept);
    bool completed = false;
    tweens.OnComplete(tweens.Move(box->transform, {5, 0, 0}, 1.0f), [&] { completed = true; });
    tweens.SlideAnchoredX(*panel, 50, 1.0f);
    tweens.Move(kept->transform, {0, 9, 0}, 2.0f);
    world.AdvanceGameSeconds(0.5);

    world.Destroy(box);
    // This destroys the Image component and not its object, so the slide loses its target while
    // "Panel" can still be found by name further down.
    world.Destroy(panel);
    world.Frame();
    world.Frame();
    // Only the move of the kept object is left; the two others ended without completing.
    EXPECT_EQ(tweens.runningCount(), 1);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.Move(box->transform, {}, 1.0f), 0u) << "nothing starts on a destroyed object";

    // A tween on an object that a scene load frees is dropped before the memory goes.
    tweens.Move(world.Find("Panel")->transform, {1, 1, 1}, 1.0f);
    world.LoadScene("Next");
    // The kept object's tween lasts two seconds and has had half a second, so this finishes it
    // after the scene load.
    world.AdvanceGameSeconds(2.0);
    EXPECT_EQ(kept->transform.position(), (Vector3{0, 9, 0})) << "objects kept across the load still tween";
    EXPECT_EQ(tweens.runningCount(), 0);
}
