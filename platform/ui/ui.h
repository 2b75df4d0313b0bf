#pragma once
// Interface widgets: screen-space layout, graphics, controls, groups and the pointer.
//
// Layout works like anchored rectangles: every widget sits in the rectangle of the nearest parent widget,
// or of its canvas, which covers the whole screen. Rectangles are in pixels with the origin at the bottom
// left, as the pointer is (platform/input.h). One widget per object: an object's layout is its first one.
//
// Drawing order is the hierarchy's: a parent before its children, earlier siblings before later ones,
// canvases by sortingOrder, then in hierarchy order (roots in creation order). What is drawn later is on
// top, and the hit test picks the topmost widget under the pointer. Widgets outside any canvas have a
// rectangle but are neither drawn nor take the pointer.
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "platform/base/event.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  ///< pixels; x, y is the bottom left corner

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Bottom and left edges belong to the rectangle, top and right ones do not, so neighbours never share a point.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// The root of a tree of widgets, drawn over the whole screen. A canvas inside another canvas's tree is
// an ordinary part of that tree; switching a canvas off hides everything under it.
class Canvas : public Component {
public:
    int sortingOrder = 0;  ///< higher canvases are drawn over lower ones
    // Size the layout was made for; {0, 0} keeps one layout unit per pixel. Otherwise every offset and size
    // is scaled with the screen, by width, by height or in between (matchWidthOrHeight 0 = width, 1 = height).
    Vector2 referenceResolution;
    float matchWidthOrHeight = 0.0f;

    // Pixels per layout unit on a screen of this size.
    float ScaleFactor(int screenW, int screenH) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// A rectangle laid out in its parent's. The anchors are fractions of the parent's rectangle; with both
// anchors equal the widget keeps its size, with them apart it stretches, sizeDelta adding to the span.
class Widget : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 anchoredPosition;     ///< layout units from the anchors' reference point to the pivot
    Vector2 sizeDelta{100, 100};  ///< layout units added to the anchors' span
    Vector2 pivot{0.5f, 0.5f};    ///< the point of the widget that anchoredPosition places, 0..1
    bool raycastTarget = false;   ///< takes the pointer; images and texts do, a plain layout widget does not

    // Where the widget lies on a screen of this size.
    Rect ScreenRect(int screenW, int screenH) const;
    bool isShown() const { return isActiveAndEnabled(); }
};

// A picture or a plain coloured rectangle.
class Image : public Widget {
public:
    Image() { raycastTarget = true; }
    Color color;
    std::string sprite;       ///< the presenter's name for the picture; empty draws a plain rectangle
    float fillAmount = 1.0f;  ///< the part of the picture drawn, 0..1 (bars and round timers)
    Color tint;               ///< set by the button that drives this image; drawn colour = color x tint x group alpha
};

// A line of text; colour tags such as <color=#ff0000>…</color> are kept in the text for the presenter.
class Text : public Widget {
public:
    Text() { raycastTarget = true; }
    std::string text;
    Color color;
    int fontSize = 24;
};

// Alpha and pointer rules for a widget and everything below it; groups multiply and AND down the tree.
// Only enabled groups count.
class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;    ///< false: no control below answers the pointer or a click
    bool blocksRaycasts = true;  ///< false: the pointer passes through everything below

    // The combined values of the groups on this object and its parents.
    static float EffectiveAlpha(const SceneObject& object);
    static bool EffectiveInteractable(const SceneObject& object);
    static bool EffectiveBlocksRaycasts(const SceneObject& object);
};

// A control the pointer can press. It takes the pointer through the widget on its object or a child's.
class Selectable : public Component {
public:
    bool interactable = true;
    // Its own flag, shown, and every canvas group above it interactable.
    bool IsInteractable() const;
};

class Button : public Selectable {
public:
    Event<> onClick;
    Image* targetGraphic = nullptr;  ///< tinted by state; the image on this object when left unset
    Color normalColor;
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    Key shortcut = Key::None;    ///< a key that clicks the button while it is shown
    bool primaryAction = false;  ///< the main way on from its screen: Enter clicks it too

    // Raises onClick, only while the button is shown and interactable. Every press path ends here.
    void Click();
    bool isPressed() const { return pressCount_ > 0; }  ///< a pointer went down on it and is still down
    // The tint for the current state.
    Color CurrentColor() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    friend class UIEventSystem;
    void ApplyTint();
    int pressCount_ = 0;
};

// The pointer's down, drag and up on its object's widget or on any widget below it, in screen pixels, so
// a drag may start on a child's button. A press that drags further than kDragPixels clicks no button.
class PointerEvents : public Component {
public:
    static constexpr float kDragPixels = 10.0f;
    Event<Vector2> onPointerDown, onDrag, onPointerUp;
};

// A value in a range. The logic sets it; the pointer drags it along the widget's width while interactable.
class Slider : public Selectable {
public:
    Event<float> onValueChanged;
    bool wholeNumbers = false;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    float value() const { return value_; }
    float normalizedValue() const;
    // Each keeps the value inside the range (rounded when wholeNumbers) and raises onValueChanged when it moved.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetValue(float v);
    void SetNormalizedValue(float t);
    void SetValueWithoutNotify(float v);

private:
    float Constrain(float v) const;
    float min_ = 0.0f, max_ = 1.0f, value_ = 0.0f;
};

// The topmost shown widget under the pixel that takes the pointer (raycastTarget, under a canvas, no group
// above it with blocksRaycasts off), or null. A non-interactable group still blocks: it only silences controls.
Widget* UIHitTest(World& world, Vector2 screenPixel);
// The first shown, interactable button of the world that is its screen's primary action, or null.
Button* FindPrimaryAction(const World& world);
// The text of the button's label (the first text among its children), empty without one.
std::string ButtonLabel(const Button& button);
bool IsPointerOverUI(World& world, Vector2 screenPixel);
// A widget as the presenter draws it: where, and how opaque its canvas groups make it.
struct DrawnWidget {
    Widget* widget = nullptr;
    Rect rect;
    float alpha = 1.0f;
    int sortingOrder = 0;
};
// Every shown widget under a canvas, back to front.
void CollectDrawnWidgets(World& world, int screenW, int screenH, std::vector<DrawnWidget>& out);
// The control that answers a pointer on this widget: the nearest selectable on its object or a parent.
Selectable* SelectableFor(const Widget* widget);

// Takes the next key pressed while listening, before any button's shortcut sees it (the controls page
// asks for a new key this way). A game controller's B gives Escape, the way back out.
class KeyCapture : public Component {
public:
    bool listening = false;
    Event<Key> onKey;  ///< listening is off again when it is raised

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// The button a game controller's d-pad has moved to on this screen, while it is still one to reach; else null.
Button* FocusedButton(const World& world);
// Whether the d-pad moves between buttons now: no city is being played (a menu, the garage) or the game
// stands still behind a panel.
bool PadNavigates(const World& world);

// Turns mouse button 0, touches and button shortcuts into presses, clicks and drags, once a frame in its
// Update. A click is a press and a release on the same button; a touch that is cancelled clicks nothing.
// Where the pad navigates, the d-pad moves between the buttons the pointer could reach, A clicks the
// one reached and B the screen's Escape button. One per scene: a second one stays idle.
class UIEventSystem : public Component {
public:
    static constexpr int kMousePointer = -1;  ///< pointer id of the mouse; touches use their finger id

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Press {
        int pointer = 0;
        Selectable* control = nullptr;
        PointerEvents* listener = nullptr;
        Vector2 downAt;
        bool dragged = false;  // moved past kDragPixels: a drag, not a click
        int sceneLoad = 0;     // a scene load frees the control, so a press never outlives one
    };
    void Down(int pointer, Vector2 at);
    void Drag(int pointer, Vector2 at);
    void Up(int pointer, Vector2 at, bool cancelled);
    Selectable* Live(const Press& press) const;
    PointerEvents* LiveListener(const Press& press) const;
    void ReleaseAll();
    void Navigate();
    friend Button* FocusedButton(const World& world);

    std::vector<Press> presses_;
    Button* focus_ = nullptr;
    int focusLoad_ = -1;  // the scene load the focus belongs to
};
