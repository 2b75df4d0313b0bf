#include <vector>

#include <gtest/gtest.h>

#include "platform/input/input.h"

// A presenter hands over its events between frames; the frame must still see what happened.
TEST(Input, AKeyPressedAndLetGoBetweenFramesIsHeldForOneFrame) {
    Input in;
    in.SetKey(Key::E, true);
    in.SetKey(Key::E, false);
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::E));
    EXPECT_TRUE(in.GetKey(Key::E));
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyUp(Key::E));
    EXPECT_FALSE(in.GetKey(Key::E));
}

TEST(Input, AKeyPressedAgainBeforeTheFrameStaysHeld) {
    Input in;
    in.SetKey(Key::W, true);
    in.SetKey(Key::W, false);
    in.SetKey(Key::W, true);
    in.BeginFrame();
    in.BeginFrame();
    EXPECT_TRUE(in.GetKey(Key::W));
}

TEST(Input, AClickBetweenFramesReachesTheFrameAsADownThenAnUp) {
    Input in;
    in.SetMouseButton(0, true);
    in.SetMouseButton(0, false);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
}

TEST(Input, AReleaseOfAButtonTheFrameSawHeldIsAPlainRelease) {
    Input in;
    in.SetMouseButton(0, true);
    in.BeginFrame();
    in.SetMouseButton(0, false);
    in.BeginFrame();
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    in.BeginFrame();
    EXPECT_FALSE(in.GetMouseButtonUp(0));
    EXPECT_FALSE(in.GetMouseButton(0));
}

TEST(Input, LookMotionCountsWithOrWithoutThePointer) {
    Input in;
    in.SetMousePosition({100, 100});
    in.BeginFrame();
    in.SetMousePosition({110, 100});
    in.AddMouseMotion({5, 2});
    in.BeginFrame();
    EXPECT_EQ(in.mouseDelta(), (Vector2{15, 2}));
    in.SetPointerMovesLook(false);
    in.SetMousePosition({200, 100});
    in.BeginFrame();
    EXPECT_EQ(in.mouseDelta(), (Vector2{0, 0}));
    EXPECT_EQ(in.mousePosition(), (Vector2{200, 100}));
}

namespace {
// Plays the given frames in place of the feeders and keeps what each frame settled to.
struct ScriptedTap : InputTap {
    std::vector<SettledInput> frames;
    std::vector<SettledInput> seen;
    size_t next = 0;
    bool Supply(SettledInput& frame) override {
        if (next >= frames.size()) return false;
        frame = frames[next++];
        return true;
    }
    void Observe(const SettledInput& frame) override { seen.push_back(frame); }
};
}  // namespace

// A replay's frames decide what the logic reads, edges included, whatever the feeders set meanwhile.
TEST(Input, ASupplyingTapReplacesTheFeedersAndTheEdgesFollowIt) {
    Input in;
    ScriptedTap tap;
    SettledInput held;
    held.keys[static_cast<size_t>(Key::W)] = true;
    held.buttons[0] = true;
    held.pointer = {40, 30};
    held.motion = {2, -1};
    held.stick = {0, 1};
    tap.frames = {held, SettledInput{}};
    in.SetTap(&tap);
    in.SetKey(Key::S, true);  // a feeder the replay ignores
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::W));
    EXPECT_FALSE(in.GetKey(Key::S));
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_EQ(in.mousePosition(), Vector2(40, 30));
    EXPECT_EQ(in.mouseDelta(), Vector2(2, -1));
    EXPECT_EQ(in.virtualStick(), Vector2(0, 1));
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyUp(Key::W));
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_EQ(in.mouseDelta(), Vector2{});
    // Past its frames the tap leaves the feeders in charge again: S has been held all along.
    in.BeginFrame();
    EXPECT_TRUE(in.GetKeyDown(Key::S));
    ASSERT_EQ(tap.seen.size(), 3u);
    EXPECT_TRUE(tap.seen[0].keys[static_cast<size_t>(Key::W)]);
    EXPECT_TRUE(tap.seen[2].keys[static_cast<size_t>(Key::S)]);
}

// The recording's view: each frame as the logic reads it, a one-frame press and a touch's phases included.
TEST(Input, AnObservingTapSeesEachFrameAsItSettles) {
    Input in;
    ScriptedTap tap;
    in.SetTap(&tap);
    in.PressKey(Key::E);
    in.SetTouches({Touch{3, {5, 5}, {}, TouchPhase::Began}});
    in.BeginFrame();
    in.BeginFrame();
    ASSERT_EQ(tap.seen.size(), 2u);
    EXPECT_TRUE(tap.seen[0].keys[static_cast<size_t>(Key::E)]);
    EXPECT_FALSE(tap.seen[1].keys[static_cast<size_t>(Key::E)]);
    ASSERT_EQ(tap.seen[1].touches.size(), 1u);
    EXPECT_EQ(tap.seen[0].touches[0].phase, TouchPhase::Began);
    EXPECT_EQ(tap.seen[1].touches[0].phase, TouchPhase::Stationary);
}
