/*
 * Feeds SDL events to SdlInputFeeder and checks what the game then reads from Input: keys,
 * pointer, touches, view turning and gamepad actions. A Feed holds the feeder and the Input
 * together; events go in through Send, and EndFrame must follow before the checks, because down,
 * up and touch phases are states of a single frame. Most tests fill in the event structs by hand,
 * while the last takes them from SDL's queue through a virtual controller.
 */
#include "frontend/sdl_input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/kits/key_bindings.h"

namespace {
// The expected pixel positions follow from this size: an SDL y of 500 counts from the top, so it
// becomes 600 - 500 = 100 from the bottom.
constexpr int kWidth = 800, kHeight = 600;

SDL_Event KeyEvent(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// x and y are fractions of the window from 0 to 1, as SDL reports touches, not pixels like those
// of mouse events.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event PadEvent(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

// A stick value runs from -32768 to 32767, and a negative y means pushed away from the player.
SDL_Event PadAxis(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

// Feeder and Input live as long as the test, so keys, fingers and stick positions carry over from
// one frame to the next unless an event changes them.
struct Feed {
    SdlInputFeeder feeder;
    Input input;
    void Send(const SDL_Event& e) { feeder.Handle(e, input, kWidth, kHeight); }
    // Flush has to come before BeginFrame, so that what the feeder gathered belongs to the frame
    // the checks read. Calling this with no events sent is how the tests let an idle frame pass.
    void EndFrame() {
        feeder.Flush(input);
        input.BeginFrame();
    }
};
}  // namespace

TEST(SdlInput, KeysAreHeldFromDownToUpAndRepeatsChangeNothing) {
    Feed f;
    f.Send(KeyEvent(SDLK_w, true));
    f.EndFrame();
    EXPECT_TRUE(f.input.GetKeyDown(Key::W));
    // A repeat arrives as another key down; the key must stay held without counting as pressed a
    // second time.
    f.Send(KeyEvent(SDLK_w, true, true));
    f.EndFrame();
    EXPECT_TRUE(f.input.GetKey(Key::W));
    EXPECT_FALSE(f.input.GetKeyDown(Key::W));
    f.Send(KeyEvent(SDLK_w, false));
    f.EndFrame();
    EXPECT_TRUE(f.input.GetKeyUp(Key::W));
    EXPECT_FALSE(f.input.GetKey(Key::W));
}

TEST(SdlInput, ThePointerCountsFromTheBottomLeft) {
    Feed f;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 50;
    f.Send(move);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    // The press carries its own position, which replaces that of the motion before it: (120, 500)
    // becomes (120, 100).
    press.button.x = 120;
    press.button.y = 500;
    f.Send(press);
    f.EndFrame();
    EXPECT_EQ(f.input.mousePosition(), (Vector2{120, 100}));
    EXPECT_TRUE(f.input.GetMouseButtonDown(0));

    // Mouse events SDL makes up from touches are left to the touch path.
    SDL_Event fromTouch = press;
    fromTouch.type = SDL_MOUSEBUTTONUP;
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    f.Send(fromTouch);
    f.EndFrame();
    // Still held from the real press, so the release marked as coming from a touch was dropped.
    EXPECT_TRUE(f.input.GetMouseButton(0));
}

TEST(SdlInput, FingersBecomeTouchesThatBeginMoveRestAndEnd) {
    Feed f;
    // In pixels this is 0.25 * 800 = 200 across and (1 - 0.75) * 600 = 150 up from the bottom.
    f.Send(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f));
    f.EndFrame();
    ASSERT_EQ(f.input.touchCount(), 1);
    EXPECT_EQ(f.input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(f.input.GetTouch(0).position, (Vector2{200, 150}));

    // No event comes for a finger that rests, so the feeder has to carry the touch on by itself.
    f.EndFrame();
    EXPECT_EQ(f.input.GetTouch(0).phase, TouchPhase::Stationary);

    // From 0.25 to 0.5 of the width is a move from 200 to 400 pixels, hence the delta of 200.
    f.Send(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.75f));
    f.EndFrame();
    EXPECT_EQ(f.input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(f.input.GetTouch(0).deltaPosition, (Vector2{200, 0}));

    // A lifted finger stays listed for one more frame, so that the game can see it end, and is
    // gone in the next.
    f.Send(Finger(SDL_FINGERUP, 7, 0.5f, 0.75f));
    f.EndFrame();
    ASSERT_EQ(f.input.touchCount(), 1);
    EXPECT_EQ(f.input.GetTouch(0).phase, TouchPhase::Ended);
    f.EndFrame();
    EXPECT_EQ(f.input.touchCount(), 0);
}

TEST(SdlInput, TheGamepadPressesTheKeysOfTheActions) {
    Feed f;
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -30000));
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 2000));  // inside the dead zone
    f.Send(PadEvent(SDL_CONTROLLER_BUTTON_A, true));
    f.EndFrame();
    EXPECT_TRUE(ActionHeld(f.input, GameAction::MoveForward));
    EXPECT_FALSE(ActionHeld(f.input, GameAction::MoveLeft));
    EXPECT_FALSE(ActionHeld(f.input, GameAction::MoveRight));
    EXPECT_TRUE(ActionDown(f.input, GameAction::EnterExit));

    // A stick has no release event; coming back to the centre is what must let go of the key.
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0));
    f.Send(PadEvent(SDL_CONTROLLER_BUTTON_A, false));
    f.Send(PadEvent(SDL_CONTROLLER_BUTTON_Y, true));
    f.EndFrame();
    EXPECT_FALSE(ActionHeld(f.input, GameAction::MoveForward));
    EXPECT_TRUE(ActionDown(f.input, GameAction::Siren));
}

TEST(SdlInput, AKeyStaysHeldWhileTheKeyboardOrThePadStillHoldsIt) {
    Feed f;
    // The test needs this to be the same key that SDLK_w maps to, or the keyboard and the pad
    // would not be holding one key between them.
    const Key forward = BindingOf(GameAction::MoveForward).keys[0];
    f.Send(KeyEvent(SDLK_w, true));
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -30000));
    // The stick lets go while W is still down. The key may be released only once neither device
    // holds it.
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0));
    f.EndFrame();
    EXPECT_TRUE(f.input.GetKey(forward));
    f.Send(KeyEvent(SDLK_w, false));
    f.EndFrame();
    EXPECT_FALSE(f.input.GetKey(forward));
}

TEST(SdlInput, ReleasingAllLetsGoOfKeysAndCancelsTouches) {
    Feed f;
    f.Send(KeyEvent(SDLK_LSHIFT, true));
    f.Send(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    f.EndFrame();
    // Touches cut off this way end as Canceled, not Ended, and are likewise listed for one frame
    // before they go.
    f.feeder.ReleaseAll(f.input);
    f.EndFrame();
    EXPECT_FALSE(f.input.GetKey(Key::LeftShift));
    ASSERT_EQ(f.input.touchCount(), 1);
    EXPECT_EQ(f.input.GetTouch(0).phase, TouchPhase::Canceled);
    f.EndFrame();
    EXPECT_EQ(f.input.touchCount(), 0);
}

TEST(SdlInput, PointingDoesNotTurnTheViewButARightDragDoes) {
    Feed f;
    f.input.SetPointerMovesLook(false);
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 300;
    move.motion.y = 200;
    f.Send(move);
    f.EndFrame();
    EXPECT_EQ(f.input.mouseDelta(), (Vector2{0, 0}));
    EXPECT_NE(f.input.mousePosition(), (Vector2{0, 0}));

    SDL_Event hold{};
    hold.type = SDL_MOUSEBUTTONDOWN;
    hold.button.button = SDL_BUTTON_RIGHT;
    // The position in this event is left at (0, 0), yet the pointer is expected to stay at (300,
    // 400), so a right press must not move it.
    f.Send(hold);
    SDL_Event drag{};
    drag.type = SDL_MOUSEMOTION;
    drag.motion.xrel = 12;
    drag.motion.yrel = 5;
    f.Send(drag);
    f.Send(drag);
    f.EndFrame();
    // Both drags add up; SDL's y grows downwards, the game's upwards. The pointer stays put.
    EXPECT_EQ(f.input.mouseDelta(), (Vector2{24, -10}));
    EXPECT_EQ(f.input.mousePosition(), (Vector2{300, 400}));
    // The look delta belongs to one frame: without new motion it falls back to zero even though
    // the button is still held.
    f.EndFrame();
    EXPECT_EQ(f.input.mouseDelta(), (Vector2{0, 0}));

    SDL_Event release = hold;
    release.type = SDL_MOUSEBUTTONUP;
    f.Send(release);
    f.Send(drag);
    f.EndFrame();
    EXPECT_EQ(f.input.mouseDelta(), (Vector2{0, 0}));
}

TEST(SdlInput, ThePointerWarpOfARightPressDoesNotTurnTheViewButTheDragAfterItDoes) {
    Feed f;
    f.input.SetPointerMovesLook(false);
    SDL_Event hold{};
    hold.type = SDL_MOUSEBUTTONDOWN;
    hold.button.button = SDL_BUTTON_RIGHT;
    f.Send(hold);
    // Relative mode warps the pointer to the middle of the window: one long jump, not the hand.
    SDL_Event warp{};
    warp.type = SDL_MOUSEMOTION;
    warp.motion.xrel = 440;
    warp.motion.yrel = -160;
    f.Send(warp);
    f.EndFrame();
    EXPECT_EQ(f.input.mouseDelta(), (Vector2{0, 0}));
    // The flick repeats the warp's numbers, so size alone can't tell the two apart; what differs
    // is that it comes some frames after the press.
    for (int i = 0; i < 3; ++i) f.EndFrame();
    SDL_Event flick = warp;  // a fast flick later is the hand's
    f.Send(flick);
    f.EndFrame();
    EXPECT_EQ(f.input.mouseDelta(), (Vector2{440, 160}));
}

TEST(SdlInput, ThePadsRightShoulderTapsTheMiddleOfTheScreenAndItsRightStickLooks) {
    Feed f;
    // The shoulder button acts as the left mouse button pressed at (400, 300), the middle of the
    // window.
    f.Send(PadEvent(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true));
    f.EndFrame();
    EXPECT_TRUE(f.input.GetMouseButtonDown(0));
    EXPECT_EQ(f.input.mousePosition(), (Vector2{kWidth * 0.5f, kHeight * 0.5f}));
    EXPECT_TRUE(f.input.padUsedLast());
    f.Send(PadEvent(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false));
    f.EndFrame();
    EXPECT_TRUE(f.input.GetMouseButtonUp(0));

    f.input.SetPointerMovesLook(false);
    // The stick has to turn the view even with pointer look switched off, just as a right drag
    // does.
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 32767));
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_RIGHTY, -32767));  // pushed away: look up
    f.EndFrame();
    EXPECT_GT(f.input.mouseDelta().x, 0.0f);
    EXPECT_GT(f.input.mouseDelta().y, 0.0f);
    // No axis event is sent for this frame, so the feeder must remember where the stick stands and
    // apply it again.
    f.EndFrame();
    EXPECT_GT(f.input.mouseDelta().x, 0.0f);            // held, it keeps turning
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 3000));  // back inside the dead zone
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_RIGHTY, 0));
    f.EndFrame();
    EXPECT_EQ(f.input.mouseDelta(), (Vector2{0, 0}));
}

TEST(SdlInput, APadPulledOutMidLeanLetsGoOfEverything) {
    Feed f;
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -30000));
    f.Send(PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000));
    f.EndFrame();
    EXPECT_TRUE(ActionHeld(f.input, GameAction::MoveForward));
    EXPECT_TRUE(ActionHeld(f.input, GameAction::Run));
    // Neither axis is sent back to rest first, so the removal alone has to release both actions.
    SDL_Event gone{};
    gone.type = SDL_CONTROLLERDEVICEREMOVED;
    f.Send(gone);
    f.EndFrame();
    EXPECT_FALSE(ActionHeld(f.input, GameAction::MoveForward));
    EXPECT_FALSE(ActionHeld(f.input, GameAction::Run));
}

// SDL's own virtual controller, through SDL's event queue, the way the window reads a real pad.
TEST(SdlInput, AVirtualControllerDrivesTheActionsThroughSdlsEvents) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The joystick calls below use the game controller constants as button and axis numbers, so
    // the device needs the full count of both.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));

    Feed f;
    // One game frame: SDL turns the device's state into events, the queue is emptied into the
    // feeder, and the frame is closed.
    auto pump = [&] {
        SDL_GameControllerUpdate();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) f.Send(e);
        f.EndFrame();
    };
    pump();  // the feeder opens the controller when SDL announces it
    // SDL finds a joystick by instance id only once it is open, and the test never opens one, so a
    // result here shows that the feeder did. The device index has to be turned into an instance id
    // first.
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(stick)), nullptr);

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_Y, 1);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32000);
    pump();
    EXPECT_TRUE(ActionDown(f.input, GameAction::Siren));
    EXPECT_TRUE(ActionHeld(f.input, GameAction::MoveForward));
    EXPECT_TRUE(f.input.padUsedLast());
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_Y, 0);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 0);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    EXPECT_TRUE(ActionUp(f.input, GameAction::Siren));
    EXPECT_FALSE(ActionHeld(f.input, GameAction::MoveForward));
    EXPECT_TRUE(ActionDown(f.input, GameAction::EnterExit));

    // A is still held down at this point; the test does not set it back to 0, so detaching the pad
    // is what must release EnterExit.
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_FALSE(ActionHeld(f.input, GameAction::EnterExit));  // gone with the pad
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
