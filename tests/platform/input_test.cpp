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
