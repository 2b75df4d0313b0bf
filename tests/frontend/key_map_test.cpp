/*
 * Runs SDL keycodes through KeyFromSdlKeycode, both those with a game key and those without, and
 * compares the text FrameTimeLine makes from a duration in seconds.
 */
#include "frontend/key_map.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

TEST(KeyMap, SdlKeysMapToTheGameKeysOfTheSameName) {
    const struct {
        int sdl;
        Key key;
    } cases[] = {
        {SDLK_a, Key::A},
        {SDLK_w, Key::W},
        {SDLK_z, Key::Z},
        {SDLK_0, Key::Alpha0},
        {SDLK_9, Key::Alpha9},
        {SDLK_F1, Key::F1},
        {SDLK_F12, Key::F12},
        {SDLK_SPACE, Key::Space},
        {SDLK_RETURN, Key::Return},
        {SDLK_KP_ENTER, Key::Return},
        {SDLK_ESCAPE, Key::Escape},
        {SDLK_TAB, Key::Tab},
        {SDLK_BACKSPACE, Key::Backspace},
        {SDLK_LSHIFT, Key::LeftShift},
        {SDLK_RSHIFT, Key::RightShift},
        {SDLK_LCTRL, Key::LeftControl},
        {SDLK_RCTRL, Key::RightControl},
        {SDLK_LALT, Key::LeftAlt},
        {SDLK_UP, Key::UpArrow},
        {SDLK_DOWN, Key::DownArrow},
        {SDLK_LEFT, Key::LeftArrow},
        {SDLK_RIGHT, Key::RightArrow},
    };
    // The keycode is streamed so that a failure tells which row of the table broke.
    for (const auto& c : cases) EXPECT_EQ(KeyFromSdlKeycode(c.sdl), c.key) << c.sdl;
}

TEST(KeyMap, KeysWithoutAGameNameMapToNone) {
    // The int braces give the list one element type; SDL's enumerators mixed with a plain 0 would
    // not deduce.
    for (int sdl : {int{SDLK_CAPSLOCK}, int{SDLK_F13}, int{SDLK_PRINTSCREEN}, int{SDLK_RALT}, int{SDLK_KP_5}, 0})
        EXPECT_EQ(KeyFromSdlKeycode(sdl), Key::None) << sdl;
}

TEST(KeyMap, TheFrameTimeLineGivesMillisecondsAndRoundedFramesPerSecond) {
    // 1 / 0.0164 is 60.98, so rounding gives 61 where cutting off would give 60.
    EXPECT_EQ(FrameTimeLine(0.0164), "frame 16.4 ms (61 fps)");
    EXPECT_EQ(FrameTimeLine(0.05), "frame 50.0 ms (20 fps)");
    // A zero duration has no rate, so the line must show 0 instead of dividing by it.
    EXPECT_EQ(FrameTimeLine(0.0), "frame 0.0 ms (0 fps)");
}
