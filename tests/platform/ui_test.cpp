/*
 * Checks the widget tree from layout to input: how anchors, canvas scale and parent rects give a
 * screen rect, which widget a point hits, and how mouse, touch, key and pad input become clicks,
 * drags and focus. Most input tests build a Hud, place widgets on its canvas, set the input state
 * and then run frames, because the event system reads input once per frame. The same rects serve
 * drawing, hit testing and aiming the pointer, with y growing upwards from the bottom left.
 * Buttons count their clicks in an int owned by the test, so a missed click and a double one both
 * show.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/device.h"
#include "platform/scene/presentation.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {

// The tests fill this by position, in the order anchorMin, anchorMax, position, size, pivot, so
// reordering the members would change their layouts without an error wherever the types still fit.
// Left empty it is a 100 by 100 square in the middle of the parent.
struct Layout {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 position;
    Vector2 size{100, 100};
    Vector2 pivot{0.5f, 0.5f};
};

// A null parent puts the widget at the root of the world, outside any canvas; some tests need
// exactly that. Siblings added later are drawn and hit on top of earlier ones.
template <class T = Image>
T* AddWidget(World& world, const char* name, Transform* parent, const Layout& l = {}) {
    T* w = world.CreateObject(name, parent)->AddComponent<T>();
    w->anchorMin = l.anchorMin;
    w->anchorMax = l.anchorMax;
    w->anchoredPosition = l.position;
    w->sizeDelta = l.size;
    w->pivot = l.pivot;
    return w;
}

// A 1280x720 screen with one canvas and an event system.
struct Hud {
    TestWorld world;
    Transform* canvas = nullptr;

    Hud() {
        world.device().SetScreenSize(1280, 720);
        SceneObject* c = world.CreateObject("Canvas");
        c->AddComponent<Canvas>();
        canvas = &c->transform;
        world.CreateObject("EventSystem")->AddComponent<UIEventSystem>();
    }

    // Asks for the rect at the screen size set above, so pointer positions follow the layout
    // instead of being written out by hand. Both sizes must stay equal.
    Vector2 CentreOf(const Widget& w) { return w.ScreenRect(1280, 720).center(); }

    // A button on its own image, counting its clicks.
    Button* AddButton(const char* name, Transform* parent, const Layout& l, int* clicks) {
        // Image and Button share one object, and the tests reach the image again through
        // targetGraphic. The listener keeps the pointer to the counter, so the int must be there
        // for as long as the button can be clicked.
        Image* image = AddWidget(world, name, parent, l);
        Button* b = image->gameObject()->AddComponent<Button>();
        b->onClick.Add([clicks] { ++*clicks; });
        return b;
    }
};

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

}  // namespace

TEST(Widget, AnchoredRectsFollowTheScreenSize) {
    struct Case {
        const char* name;
        Layout layout;
        Rect on1280x720, on800x600;
    };
    // A side is the anchor span times the parent's side plus the size, and the pivot point lies at
    // the anchor plus the position. Stretched: 1280 - 20 = 1260 wide. Top right corner with pivot
    // (1, 1): the right edge is at 1280 - 10 = 1270, so x = 1270 - 100 = 1170, and y = 720 - 10 -
    // 50 = 660.
    const Case cases[] = {
        {"fixed size in the centre",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
         {540, 310, 200, 100},
         {300, 250, 200, 100}},
        {"stretched with a margin", {{0, 0}, {1, 1}, {0, 0}, {-20, -20}}, {10, 10, 1260, 700}, {10, 10, 780, 580}},
        {"pinned to the top right corner",
         {{1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1, 1}},
         {1170, 660, 100, 50},
         {690, 540, 100, 50}},
        {"a bar along the bottom", {{0, 0}, {1, 0}, {0, 5}, {0, 80}, {0.5f, 0}}, {0, 5, 1280, 80}, {0, 5, 800, 80}},
        {"offset from the left middle",
         {{0, 0.5f}, {0, 0.5f}, {30, -20}, {60, 40}, {0, 0.5f}},
         {30, 320, 60, 40},
         {30, 260, 60, 40}},
    };
    for (const Case& c : cases) {
        TestWorld world;
        SceneObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        Image* w = AddWidget(world, "W", &canvas->transform, c.layout);
        // One widget answers for both screens, as the size is passed in and the rect is worked out
        // from it.
        ExpectRect(w->ScreenRect(1280, 720), c.on1280x720, std::string(c.name) + " at 1280x720");
        ExpectRect(w->ScreenRect(800, 600), c.on800x600, std::string(c.name) + " at 800x600");
    }
}

TEST(Widget, ChildrenAreLaidOutInTheRectOfTheNearestParentWidget) {
    TestWorld world;
    SceneObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    Widget* panel = AddWidget<Widget>(world, "Panel", &canvas->transform, {{1, 1}, {1, 1}, {0, 0}, {400, 200}, {1, 1}});
    // A plain object in between passes the panel's rect on.
    SceneObject* holder = world.CreateObject("Holder", &panel->transform());
    // Half of the panel's 400 less 10 is 190 wide, and 200 less 10 is 190 high. The centre is at x
    // = 880 + 100 + 5 = 985, so the left edge is at 985 - 95 = 890; the bottom is at 520 + 100 -
    // 95 = 525.
    Image* child = AddWidget(world, "Child", &holder->transform, {{0, 0}, {0.5f, 1}, {5, 0}, {-10, -10}});
    ExpectRect(panel->ScreenRect(1280, 720), {880, 520, 400, 200}, "panel");
    ExpectRect(child->ScreenRect(1280, 720), {890, 525, 190, 190}, "child");
    ExpectRect(child->ScreenRect(800, 600), {410, 405, 190, 190}, "child on a smaller screen");
}

TEST(Canvas, ScalesLayoutUnitsWithTheScreenAgainstItsReferenceResolution) {
    struct Case {
        Vector2 reference;
        float match;
        int w, h;
        float scale;
    };
    // A match of 0 takes the ratio of the widths and 1 that of the heights: 1920x540 against
    // 1920x1080 gives 1 or 0.5. A reference of zero turns scaling off, which also keeps it out of
    // the division.
    const Case cases[] = {
        {{0, 0}, 0.0f, 1280, 720, 1.0f},        {{1920, 1080}, 0.0f, 960, 540, 0.5f},
        {{1920, 1080}, 1.0f, 1920, 540, 0.5f},  {{1920, 1080}, 0.0f, 1920, 540, 1.0f},
        {{1000, 1000}, 0.5f, 4000, 1000, 2.0f},  // halfway in log space: sqrt(4 * 1)
    };
    for (const Case& c : cases) {
        TestWorld world;
        SceneObject* root = world.CreateObject("Canvas");
        Canvas* canvas = root->AddComponent<Canvas>();
        canvas->referenceResolution = c.reference;
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->ScaleFactor(c.w, c.h), c.scale, 1e-4f) << c.w << "x" << c.h;
        Image* w = AddWidget(world, "W", &root->transform, {{0, 0}, {0, 0}, {10, 10}, {100, 50}, {0, 0}});
        // Offset and size are both scaled. At 0.5 the widget lies at (5, 5) and measures 50 by 25
        // pixels.
        ExpectRect(w->ScreenRect(c.w, c.h), {10 * c.scale, 10 * c.scale, 100 * c.scale, 50 * c.scale}, "scaled widget");
    }
}

TEST(UIHitTest, FindsTheTopmostWidgetAndPassesThroughWhatDoesNotBlock) {
    Hud hud;
    World& w = hud.world;
    Image* backdrop = AddWidget(w, "Backdrop", hud.canvas, {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    Image* card = AddWidget(w, "Card", &backdrop->transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
    Image* badge = AddWidget(w, "Badge", &card->transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}});
    Image* overlay = AddWidget(w, "Overlay", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}});
    // All four widgets cover the centre. The badge reaches from x = 590 to 690 and the overlay
    // only from 615 to 665, so 680 hits the badge alone of the two; 790 is past the badge but
    // within the card, which ends at 840.
    const Vector2 centre{640, 360}, onCard{640 + 150, 360}, corner{5, 5};

    EXPECT_EQ(UIHitTest(w, centre), overlay) << "a later sibling is on top";
    EXPECT_EQ(UIHitTest(w, {640 + 40, 360}), badge) << "a child is on top of its parent";
    EXPECT_EQ(UIHitTest(w, onCard), card);
    EXPECT_EQ(UIHitTest(w, corner), backdrop);
    EXPECT_EQ(UIHitTest(w, {-1, -1}), nullptr);
    EXPECT_FALSE(IsPointerOverUI(w, {2000, 10}));

    auto* group = overlay->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(UIHitTest(w, centre), badge) << "a group that does not block lets the pointer through";
    group->SetEnabled(false);
    EXPECT_EQ(UIHitTest(w, centre), overlay) << "a disabled group has no say";
    // From here on the overlay is hidden for good and the badge is no target, so the centre falls
    // to the card and the next checks concern the card's group alone.
    overlay->gameObject()->SetActive(false);
    badge->raycastTarget = false;
    EXPECT_EQ(UIHitTest(w, centre), card) << "hidden widgets and non-targets pass the pointer on";

    auto* cardGroup = card->gameObject()->AddComponent<CanvasGroup>();
    cardGroup->interactable = false;
    EXPECT_EQ(UIHitTest(w, centre), card) << "a non-interactable group still blocks";
    cardGroup->blocksRaycasts = false;
    EXPECT_EQ(UIHitTest(w, centre), backdrop) << "the group covers its children too";
    EXPECT_TRUE(IsPointerOverUI(w, centre));
}

TEST(UIHitTest, OrdersCanvasesBySortingOrderAndIgnoresWidgetsOutsideAnyCanvas) {
    Hud hud;
    World& w = hud.world;
    // Covers the whole screen, so it would win or show through in every check below if widgets
    // without a canvas counted.
    AddWidget(w, "Free", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {2000, 2000}});
    Image* low = AddWidget(w, "Low", hud.canvas);
    SceneObject* popupRoot = w.CreateObject("Popups");
    Canvas* popups = popupRoot->AddComponent<Canvas>();
    popups->sortingOrder = -1;
    Image* popup = AddWidget(w, "Popup", &popupRoot->transform);

    EXPECT_EQ(UIHitTest(w, {640, 360}), low) << "a lower sorting order is below, though made later";
    popups->sortingOrder = 5;
    EXPECT_EQ(UIHitTest(w, {640, 360}), popup);
    popups->SetEnabled(false);
    EXPECT_EQ(UIHitTest(w, {640, 360}), low) << "a disabled canvas hides its tree";
    // The other widgets are 100 by 100 around the centre, so at this point only the free one is
    // under the pointer.
    EXPECT_EQ(UIHitTest(w, {10, 10}), nullptr) << "a widget outside a canvas never takes the pointer";

    // A canvas inside a plain object still answers to the groups and the active flag above it.
    SceneObject* holder = w.CreateObject("Holder");
    SceneObject* innerRoot = w.CreateObject("InnerCanvas", &holder->transform);
    // The highest order so far, so this canvas wins until something above it in the tree takes it
    // out.
    innerRoot->AddComponent<Canvas>()->sortingOrder = 9;
    Image* inner = AddWidget(w, "Inner", &innerRoot->transform);
    EXPECT_EQ(UIHitTest(w, {640, 360}), inner);
    holder->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EXPECT_EQ(UIHitTest(w, {640, 360}), low);
    // Set back so that the last check depends on the active flag only.
    holder->GetComponent<CanvasGroup>()->blocksRaycasts = true;
    holder->SetActive(false);
    EXPECT_EQ(UIHitTest(w, {640, 360}), low);
}

TEST(Button, ClickRaisesOnlyWhileShownAndInteractable) {
    Hud hud;
    int clicks = 0;
    Button* b = hud.AddButton("B", hud.canvas, {}, &clicks);
    // Click() goes straight to the button without a pointer, so what blocks it is the button's own
    // state. Before each further try the previous switch is put back, leaving just one reason for
    // the refusal.
    b->Click();
    EXPECT_EQ(clicks, 1);
    b->interactable = false;
    b->Click();
    b->interactable = true;
    b->gameObject()->SetActive(false);
    b->Click();
    b->gameObject()->SetActive(true);
    b->SetEnabled(false);
    b->Click();
    EXPECT_EQ(clicks, 1);
}

TEST(Button, ACanvasGroupThatIsNotInteractableMakesItsButtonsUnclickable) {
    Hud hud;
    int clicks = 0;
    Widget* panel = AddWidget<Widget>(hud.world, "Panel", hud.canvas, {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
    Button* b = hud.AddButton("B", &panel->transform(), {}, &clicks);
    group->interactable = false;
    EXPECT_FALSE(b->IsInteractable());

    hud.world.input.SetMousePosition(hud.CentreOf(*b->targetGraphic));
    hud.world.input.ClickMouse(0);
    // A click needs a press and a release seen in different frames; three frames leave room for
    // both.
    hud.world.RunFrames(3);
    // Tried by a direct call as well, so the group has to be asked in the button and not just on
    // the pointer's way to it.
    b->Click();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(b->targetGraphic->tint, b->disabledColor);

    group->interactable = true;
    hud.world.input.ClickMouse(0);
    hud.world.RunFrames(3);
    // One and not two: the click made while the group was off must not be kept and delivered
    // later.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->targetGraphic->tint, b->normalColor);
}

TEST(UIEventSystem, PressAndReleaseOnTheSameButtonClicksItOnce) {
    using Step = std::function<void(Input&, Vector2 on, Vector2 off)>;  // one step per frame
    // Builds a step from the button state and the place; the two positions come in only when the
    // step runs, since each case has its own Hud.
    auto mouse = [](bool held, bool atButton) -> Step {
        return [=](Input& in, Vector2 on, Vector2 off) {
            in.SetMousePosition(atButton ? on : off);
            in.SetMouseButton(0, held);
        };
    };
    auto touch = [](TouchPhase phase, bool atButton) -> Step {
        return [=](Input& in, Vector2 on, Vector2 off) { in.SetTouches({Touch{3, atButton ? on : off, {}, phase}}); };
    };
    const Step key = [](Input& in, Vector2, Vector2) { in.PressKey(Key::Return); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int clicks;
    };
    // The click comes at the release and needs both ends on the button. A touch that vanishes
    // without an Ended phase counts as cancelled, while the shortcut key needs no position at all.
    const Case cases[] = {
        {"mouse down and up on it", {mouse(true, true), mouse(false, true)}, 1},
        {"mouse held for a while", {mouse(true, true), mouse(true, true), mouse(true, true), mouse(false, true)}, 1},
        {"mouse released elsewhere", {mouse(true, true), mouse(false, false)}, 0},
        {"mouse pressed elsewhere", {mouse(true, false), mouse(false, true)}, 0},
        {"touch begun and ended on it", {touch(TouchPhase::Began, true), touch(TouchPhase::Ended, true)}, 1},
        {"touch cancelled", {touch(TouchPhase::Began, true), touch(TouchPhase::Canceled, true)}, 0},
        {"touch slid off",
         {touch(TouchPhase::Began, true), touch(TouchPhase::Moved, false), touch(TouchPhase::Ended, false)},
         0},
        {"touch lifted without an end",
         {touch(TouchPhase::Began, true), [](Input& in, Vector2, Vector2) { in.SetTouches({}); }},
         0},
        {"the shortcut key", {key}, 1},
    };
    for (const Case& c : cases) {
        Hud hud;
        int clicks = 0;
        Button* b = hud.AddButton("B", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}}, &clicks);
        b->shortcut = Key::Return;
        // Gives the "off" point at (50, 50) a widget of its own, so a press or release elsewhere
        // lands on something and not on empty screen.
        AddWidget(hud.world, "Elsewhere", hud.canvas, {{0, 0}, {0, 0}, {0, 0}, {100, 100}, {0, 0}});
        const Vector2 on = hud.CentreOf(*b->targetGraphic), off{50, 50};
        for (const Step& step : c.steps) {
            step(hud.world.input, on, off);
            hud.world.Frame();
        }
        // Lets go of everything and runs on, so a late second click or a button stuck in its
        // pressed state would be caught by the checks below.
        hud.world.input.ReleaseAll();
        hud.world.RunFrames(3);
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_FALSE(b->isPressed()) << c.name;
    }
}

TEST(UIEventSystem, AHeldButtonShowsItsPressedColour) {
    Hud hud;
    int clicks = 0;
    Button* b = hud.AddButton("B", hud.canvas, {}, &clicks);
    hud.world.input.SetMousePosition(hud.CentreOf(*b->targetGraphic));
    hud.world.input.SetMouseButton(0, true);
    hud.world.Frame();
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(b->targetGraphic->tint, b->pressedColor);
    hud.world.input.SetMouseButton(0, false);
    // The release frame both raises the click and puts the normal colour back, although the
    // pointer is still over the button.
    hud.world.Frame();
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(b->targetGraphic->tint, b->normalColor);
    EXPECT_EQ(clicks, 1);
}

TEST(UIEventSystem, AButtonCoveredByAnotherWidgetIsNotClicked) {
    Hud hud;
    int clicks = 0;
    Button* b = hud.AddButton("B", hud.canvas, {}, &clicks);
    // Added after the button and stretched over the whole canvas, so it is the topmost widget at
    // the button's centre.
    Image* cover = AddWidget(hud.world, "Cover", hud.canvas, {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    hud.world.input.SetMousePosition(hud.CentreOf(*b->targetGraphic));
    hud.world.input.ClickMouse(0);
    hud.world.RunFrames(3);
    EXPECT_EQ(clicks, 0);

    // Now the hit test looks through the cover, and the same click at the same place arrives.
    cover->raycastTarget = false;
    hud.world.input.ClickMouse(0);
    hud.world.RunFrames(3);
    EXPECT_EQ(clicks, 1);
}

TEST(UIEventSystem, AClickOnAButtonsLabelReachesTheButton) {
    Hud hud;
    int clicks = 0;
    Button* b = hud.AddButton("B", hud.canvas, {}, &clicks);
    Text* label = AddWidget<Text>(hud.world, "Label", &b->transform(), {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    hud.world.input.SetMousePosition(hud.CentreOf(*label));
    // Makes sure the label really is the widget hit. Otherwise the click could reach the button
    // directly and the climb from child to parent would go untested.
    ASSERT_EQ(UIHitTest(hud.world, hud.CentreOf(*label)), label);
    hud.world.input.ClickMouse(0);
    hud.world.RunFrames(3);
    EXPECT_EQ(clicks, 1);
}

TEST(UIEventSystem, AButtonDestroyedWhileHeldIsNeverClicked) {
    Hud hud;
    int clicks = 0;
    Button* b = hud.AddButton("B", hud.canvas, {}, &clicks);
    hud.world.input.SetMousePosition(hud.CentreOf(*b->targetGraphic));
    hud.world.input.SetMouseButton(0, true);
    hud.world.Frame();
    // Destroyed between press and release, when the event system has already noted it as the
    // pressed button. The frames that follow must cope with that.
    hud.world.Destroy(b->gameObject());
    hud.world.Frame();
    hud.world.input.SetMouseButton(0, false);
    hud.world.RunFrames(2);
    EXPECT_EQ(clicks, 0);
}

TEST(UIEventSystem, ASecondEventSystemStaysIdle) {
    Hud hud;
    hud.world.CreateObject("Another")->AddComponent<UIEventSystem>();
    EXPECT_EQ(hud.world.log.Count(LogLevel::Warning), 1);
    int clicks = 0;
    Button* b = hud.AddButton("B", hud.canvas, {}, &clicks);
    hud.world.input.SetMousePosition(hud.CentreOf(*b->targetGraphic));
    hud.world.input.ClickMouse(0);
    // Two working systems would each handle this press and count two clicks.
    hud.world.RunFrames(3);
    EXPECT_EQ(clicks, 1);
}

TEST(Slider, KeepsItsValueInRangeAndReportsOnlyChanges) {
    TestWorld world;
    Slider* s = world.CreateObject("S")->AddComponent<Slider>();
    std::vector<float> seen;
    s->onValueChanged.Add([&](float v) { seen.push_back(v); });
    // The value stays at its start, so widening the range reports nothing.
    s->SetMaxValue(10);
    s->SetValue(4);
    s->SetValue(4);
    s->SetValue(25);
    // Lowering the maximum pulls the value from 10 to 8 and reports it. Raising the minimum to 2
    // leaves 8 in range and stays silent; -3 is then clamped to 2. The repeated 4 and the silent 5
    // do not appear in the list.
    s->SetMaxValue(8);
    s->SetMinValue(2);
    s->SetValue(-3);
    s->SetValueWithoutNotify(5);
    EXPECT_EQ(seen, (std::vector<float>{4, 10, 8, 2}));
    EXPECT_FLOAT_EQ(s->value(), 5);
    // (5 - 2) / (8 - 2) = 0.5, so the minimum counts and not just the maximum.
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.5f);

    s->wholeNumbers = true;
    // 6.6 is rounded to 7. The normalized 2.0 below is first held to 1, which is the maximum of 8.
    s->SetValue(6.6f);
    EXPECT_FLOAT_EQ(s->value(), 7);
    s->SetNormalizedValue(2.0f);
    EXPECT_FLOAT_EQ(s->value(), 8);
}

TEST(UIEventSystem, DraggingASliderMovesItsValueAlongItsWidth) {
    Hud hud;
    Widget* track = AddWidget<Widget>(hud.world, "Track", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 20}});
    // The slider is grabbed through this widget, and the hit test passes over widgets that are no
    // raycast target.
    track->raycastTarget = true;
    Slider* s = track->gameObject()->AddComponent<Slider>();
    s->SetMaxValue(100);
    const Rect r = track->ScreenRect(1280, 720);
    Input& in = hud.world.input;
    // The track runs from x = 440 to 840, so a quarter of the way is 540 and the value 25 of 100.
    in.SetMousePosition({r.x + r.width * 0.25f, r.center().y});
    in.SetMouseButton(0, true);
    hud.world.Frame();
    EXPECT_NEAR(s->value(), 25, 1e-3f);
    in.SetMousePosition({r.x + r.width * 0.75f, r.center().y + 200});  // off the track vertically still drags
    hud.world.Frame();
    EXPECT_NEAR(s->value(), 75, 1e-3f);
    // Position and release arrive in the same frame, so the last position still has to be applied
    // before the drag ends. Being past the end of the track, it is held to 100.
    in.SetMousePosition({r.xMax() + 300, r.center().y});
    in.SetMouseButton(0, false);
    hud.world.Frame();
    EXPECT_NEAR(s->value(), 100, 1e-3f);
    in.SetMousePosition({r.x, r.center().y});
    hud.world.RunFrames(2);
    EXPECT_NEAR(s->value(), 100, 1e-3f) << "a released pointer no longer drags";

    s->interactable = false;
    // The pointer rests at the left edge, where a click on a working slider would bring the value
    // to 0.
    in.ClickMouse(0);
    hud.world.RunFrames(3);
    EXPECT_NEAR(s->value(), 100, 1e-3f);
}

TEST(CanvasGroup, CombinesTheGroupsOfAnObjectAndItsParents) {
    TestWorld world;
    SceneObject* outer = world.CreateObject("Outer");
    SceneObject* inner = world.CreateObject("Inner", &outer->transform);
    SceneObject* leaf = world.CreateObject("Leaf", &inner->transform);
    auto* a = outer->AddComponent<CanvasGroup>();
    auto* b = inner->AddComponent<CanvasGroup>();
    a->alpha = 0.5f;
    b->alpha = 0.5f;
    b->interactable = false;
    // Alphas are multiplied, 0.5 * 0.5 = 0.25, while the two flags hold only if each enabled group
    // on the way up agrees. The inner group says nothing about the outer object above it.
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*leaf), 0.25f);
    EXPECT_FALSE(CanvasGroup::EffectiveInteractable(*leaf));
    EXPECT_TRUE(CanvasGroup::EffectiveInteractable(*outer));
    EXPECT_TRUE(CanvasGroup::EffectiveBlocksRaycasts(*leaf));
    a->blocksRaycasts = false;
    EXPECT_FALSE(CanvasGroup::EffectiveBlocksRaycasts(*leaf));
    // A disabled group drops out of the product and of both flags, so what is left is the outer
    // group alone.
    b->SetEnabled(false);
    EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(*leaf), 0.5f);
    EXPECT_TRUE(CanvasGroup::EffectiveInteractable(*leaf));
}

TEST(CollectDrawnWidgets, ListsShownWidgetsBackToFrontWithTheirGroupsAlpha) {
    Hud hud;
    World& w = hud.world;
    SceneObject* topRoot = w.CreateObject("Top");
    topRoot->AddComponent<Canvas>()->sortingOrder = 2;
    Image* popup = AddWidget(w, "Popup", &topRoot->transform);
    Widget* panel = AddWidget<Widget>(w, "Panel", hud.canvas, {{0, 0}, {1, 1}, {0, 0}, {0, 0}});
    panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Text* label = AddWidget<Text>(w, "Label", &panel->transform(), {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0}});
    Image* hidden = AddWidget(w, "Hidden", &panel->transform());
    hidden->gameObject()->SetActive(false);
    Image* off = AddWidget(w, "Off", hud.canvas);
    off->SetEnabled(false);
    AddWidget(w, "Loose", nullptr);

    std::vector<DrawnWidget> drawn;
    CollectDrawnWidgets(w, 1280, 720, drawn);
    // The inactive, the disabled and the canvasless widget are left out; three of six remain.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].widget, panel);
    EXPECT_EQ(drawn[1].widget, label);
    // The label has no group itself; the 0.5 comes from its parent.
    EXPECT_FLOAT_EQ(drawn[1].alpha, 0.5f);
    ExpectRect(drawn[1].rect, {0, 0, 10, 10}, "label");
    EXPECT_EQ(drawn[2].widget, popup);
    EXPECT_EQ(drawn[2].sortingOrder, 2);

    hud.canvas->gameObject()->GetComponent<Canvas>()->sortingOrder = 3;
    // The same vector is passed again with its old entries in it. A size of three shows that the
    // list is replaced and not added to.
    CollectDrawnWidgets(w, 1280, 720, drawn);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].widget, popup) << "a lower canvas comes first, though made later";
    EXPECT_EQ(drawn[2].widget, label);
}

TEST(PointerEvents, APressOnAChildButtonReachesTheParentsListenerAndADragClicksNoButton) {
    struct Case {
        const char* name;
        Vector2 moveBy;
        bool touch;
        int clicks;
    };
    for (const Case& c : {Case{"mouse tap", {0, 0}, false, 1}, Case{"mouse nudge under the drag distance", {6, 0}, false, 1},
                          Case{"mouse drag", {60, -40}, false, 0}, Case{"finger drag", {0, 80}, true, 0}}) {
        Hud hud;
        Widget* ring = AddWidget(hud.world, "Ring", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 300}});
        // The press must hit the button on top, so the ring can hear of it only by being its
        // parent.
        ring->raycastTarget = false;
        auto* events = ring->gameObject()->AddComponent<PointerEvents>();
        std::vector<std::string> heard;
        Vector2 lastDrag{}, upAt{};
        events->onPointerDown.Add([&](Vector2) { heard.push_back("down"); });
        events->onDrag.Add([&](Vector2 at) { lastDrag = at; });
        events->onPointerUp.Add([&](Vector2 at) {
            heard.push_back("up");
            upAt = at;
        });
        int clicks = 0;
        // The button reaches 100 pixels from its centre each way, so all the drags end on it
        // still. It is the distance moved that takes the click away, not leaving the button.
        Button* slot = hud.AddButton("Slot", &ring->transform(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}}, &clicks);
        const Vector2 from = hud.CentreOf(*slot->targetGraphic);
        const Vector2 to{from.x + c.moveBy.x, from.y + c.moveBy.y};
        // Step 0 presses at the start, steps 1 to 3 move by a third each and step 4 releases where
        // step 3 stopped. With a move of 60 the x offsets are 0, 20, 40, 60, 60.
        for (int i = 0; i <= 4; ++i) {
            const float t = static_cast<float>(std::min(i, 3)) / 3.0f;
            const Vector2 at{from.x + c.moveBy.x * t, from.y + c.moveBy.y * t};
            if (c.touch) {
                hud.world.input.SetTouches(
                    {Touch{1, at, {}, i == 0 ? TouchPhase::Began : i == 4 ? TouchPhase::Ended : TouchPhase::Moved}});
            } else {
                hud.world.input.SetMousePosition(at);
                hud.world.input.SetMouseButton(0, i < 4);
            }
            hud.world.Frame();
        }
        hud.world.input.SetTouches({});
        hud.world.RunFrames(2);
        EXPECT_EQ(heard, (std::vector<std::string>{"down", "up"})) << c.name;
        EXPECT_EQ(upAt, to) << c.name;
        // Without movement no drag need be raised, so there is no last position to compare.
        if (c.moveBy.x != 0 || c.moveBy.y != 0) {
            EXPECT_EQ(lastDrag, to) << c.name;
        }
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

TEST(Canvas, ThePlayersInterfaceScaleGrowsWidgetsAndTheHitTestAlike) {
    for (float scale : {1.0f, 1.5f}) {
        Hud hud;
        hud.world.device().SetInterfaceScale(scale);
        int clicks = 0;
        Button* b = hud.AddButton("B", hud.canvas, {{1, 0}, {1, 0}, {-100, 50}, {100, 40}}, &clicks);
        const Rect r = b->targetGraphic->ScreenRect(1280, 720);
        EXPECT_NEAR(r.width, 100 * scale, 1e-3f);
        // The 100 units from the right edge become 150 pixels at 1.5, putting the centre at x =
        // 1130.
        EXPECT_NEAR(r.center().x, 1280 - 100 * scale, 1e-3f) << "the offset from the corner grows too";
        // A pixel just inside the larger button only.
        const Vector2 edge{1280 - 100 * 1.5f + 70, 50 * 1.5f};
        // The point is (1200, 75). At 1.5 the button spans x 1055 to 1205 and y 45 to 105 and
        // holds it; at 1 its top is at y = 70, just below the point.
        EXPECT_EQ(UIHitTest(hud.world, edge) == b->targetGraphic, scale > 1.0f);
    }
}

TEST(UIEventSystem, ThePadsDpadMovesBetweenReachableButtonsAndAClicksTheOneReached) {
    Hud hud;
    int play = 0, left = 0, right = 0, below = 0, covered = 0, back = 0;
    Button* main = hud.AddButton("Play", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 60}}, &play);
    // Marks where the focus goes on the first move, when no button has it yet.
    main->primaryAction = true;
    hud.AddButton("Left", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {-300, 0}, {200, 60}}, &left);
    hud.AddButton("Right", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {300, 0}, {200, 60}}, &right);
    hud.AddButton("Below", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -200}, {200, 60}}, &below);
    // A panel over one button: the pointer cannot reach it, so neither can the pad.
    hud.AddButton("Covered", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {200, 60}}, &covered);
    AddWidget(hud.world, "Cover", hud.canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {260, 100}});
    // The pad's B finds this button through its Escape shortcut, not through the focus.
    hud.AddButton("Back", hud.canvas, {{0, 0}, {0, 0}, {100, 50}, {120, 50}}, &back)->shortcut = Key::Escape;

    // Two frames per press, so the next press is seen as a new one and not as the same button
    // held.
    auto press = [&](PadButton b) {
        hud.world.input.PressPadButton(b);
        hud.world.RunFrames(2);
    };
    auto focus = [&] {
        const Button* f = FocusedButton(hud.world);
        return f ? f->gameObject()->name : std::string("none");
    };
    EXPECT_EQ(focus(), "none");
    press(PadButton::DpadDown);  // the first move lands on the main button
    EXPECT_EQ(focus(), "Play");
    press(PadButton::DpadDown);  // straight down beats the nearer buttons to the sides
    EXPECT_EQ(focus(), "Below");
    // Back lies 110 lower than Below but 540 to the left, so a button far off to the side is still
    // taken when nothing else lies that way.
    press(PadButton::DpadDown);  // the covered button is out of reach; the one far to the side is not
    EXPECT_EQ(focus(), "Back");
    press(PadButton::DpadLeft);  // nothing at all that way: it stays
    EXPECT_EQ(focus(), "Back");
    press(PadButton::DpadUp);
    EXPECT_EQ(focus(), "Left");
    // From Left this leads to Play, and down from there to Below. The stick is then shown to move
    // the focus as the d-pad does.
    press(PadButton::DpadRight);
    press(PadButton::DpadDown);
    EXPECT_EQ(focus(), "Below");
    press(PadButton::DpadUp);
    press(PadButton::StickLeft);
    EXPECT_EQ(focus(), "Left");
    press(PadButton::DpadRight);
    EXPECT_EQ(focus(), "Play");
    press(PadButton::DpadRight);
    EXPECT_EQ(focus(), "Right");
    press(PadButton::A);
    EXPECT_EQ(right, 1);
    press(PadButton::B);  // the screen's way back
    EXPECT_EQ(back, 1);
    // A clicked just the focused button; moving the focus over the others clicked none of them.
    EXPECT_EQ(play + left + below + covered, 0);

    // While a city is played (the play screen shown, time running) the d-pad walks instead.
    SceneObject* play3d = hud.world.CreateObject("Play screen");
    play3d->AddComponent<ShownAs>()->role = ScreenRole::PlayScreen;
    // The frame lets the play screen be in force before the next pad press.
    hud.world.Frame();
    press(PadButton::DpadLeft);
    EXPECT_EQ(focus(), "Right");
    // The focus is still on Right, yet A must not click it while the city is played.
    press(PadButton::A);
    EXPECT_EQ(right, 1);
}

TEST(UIEventSystem, AListeningKeyCaptureTakesTheKeyBeforeAnyShortcut) {
    Hud hud;
    int clicks = 0;
    Button* b = hud.AddButton("B", hud.canvas, {}, &clicks);
    b->shortcut = Key::G;
    auto* capture = hud.world.CreateObject("Capture")->AddComponent<KeyCapture>();
    std::vector<Key> taken;
    capture->onKey.Add([&](Key k) { taken.push_back(k); });
    // Listening lasts for one key: the capture switches it off itself once it has reported, so it
    // has to be set again for each new key.
    capture->listening = true;
    hud.world.Frame();
    hud.world.input.PressKey(Key::G);
    hud.world.Frame();
    EXPECT_EQ(taken, std::vector<Key>{Key::G});
    EXPECT_FALSE(capture->listening);
    EXPECT_EQ(clicks, 0);
    // A frame without the key in between makes the second G a fresh press.
    hud.world.Frame();
    hud.world.input.PressKey(Key::G);  // no longer listening: the shortcut again
    hud.world.Frame();
    EXPECT_EQ(clicks, 1);
    // The pad's B is the way out while listening.
    capture->listening = true;
    hud.world.input.SetPadButton(PadButton::B, true);
    hud.world.Frame();
    // The pad button reaches the listener as the Escape key, so a listener needs to handle only
    // keys.
    EXPECT_EQ(taken.back(), Key::Escape);
}
