/*
 * Lays out widget trees in screen pixels and routes mouse, touch, key and controller input to the
 * widgets found there. File-level lists hold the enabled canvases, buttons, event systems and key
 * captures; OnEnable and OnDisable keep them current, and lookups filter them by world. Drawing
 * and the hit test share one walk over the canvas trees, which hands a callback the widget, its
 * rectangle and its group state, so a press follows the drawing order. In Update the first event
 * system of a world handles pointers, then a listening key capture, then controller focus, then
 * shortcuts.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/presentation.h"
#include "platform/scene/world.h"

namespace {
// Enabled buttons, in the order they were enabled; the event system looks up shortcuts here.
std::vector<Button*> g_buttons;
// Enabled event systems; the first one of a world does the work.
std::vector<UIEventSystem*> g_eventSystems;
// Enabled key captures.
std::vector<KeyCapture*> g_captures;
// Shown canvases: the walks start from them instead of visiting the whole scene.
std::vector<Canvas*> g_canvases;

Rect ScreenOf(int w, int h) { return {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)}; }

// The widget's rectangle inside its parent's, all in pixels; scale turns layout units into pixels.
Rect Place(const Widget& w, const Rect& parent, float scale) {
    const float minX = parent.x + w.anchorMin.x * parent.width, minY = parent.y + w.anchorMin.y * parent.height;
    const float maxX = parent.x + w.anchorMax.x * parent.width, maxY = parent.y + w.anchorMax.y * parent.height;
    // Anchors are fractions of the parent and sizeDelta adds to the span between them. With a
    // parent 800 wide at x 0, anchors 0 and 1, sizeDelta.x -100 and scale 2, the width is 800 -
    // 200 = 600; pivot 0.5 then puts the left edge at 400 - 300 = 100. Equal anchors leave
    // sizeDelta as the whole size.
    const float width = (maxX - minX) + w.sizeDelta.x * scale;
    const float height = (maxY - minY) + w.sizeDelta.y * scale;
    const float pivotX = minX + (maxX - minX) * w.pivot.x + w.anchoredPosition.x * scale;
    const float pivotY = minY + (maxY - minY) * w.pivot.y + w.anchoredPosition.y * scale;
    return {pivotX - w.pivot.x * width, pivotY - w.pivot.y * height, width, height};
}

// Tests the component's own switch, not whether the object is active in the hierarchy; Walk checks
// activity itself on the way down.
template <class T>
T* EnabledOn(const SceneObject& o) {
    T* c = o.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// What the walk carries from a parent to its children.
struct WalkState {
    // The state is passed by value, so what one object changes reaches its own subtree but not its
    // siblings.
    bool inCanvas = false;
    float scale = 1.0f;
    Rect parentRect;
    bool blocks = true;
    float alpha = 1.0f;
    int order = 0;
};

// Visits every enabled widget under a canvas in drawing order, with its rectangle and what its groups say.
template <class Fn>
void Walk(SceneObject& o, const Rect& screen, WalkState s, Fn& visit) {
    // Returning here prunes the whole subtree, so the children of an inactive object need no check
    // of their own.
    if (!o.activeSelf() || o.isDestroyed()) return;
    bool canvasRoot = false;
    // The outermost canvas sets scale and order; one nested inside it is treated as an ordinary
    // object and does not restart the layout.
    if (!s.inCanvas) {
        if (Canvas* canvas = o.GetComponent<Canvas>()) {
            if (!canvas->enabled()) return;  // a switched-off canvas hides its whole tree
            s.inCanvas = canvasRoot = true;
            s.scale = canvas->ScaleFactor(static_cast<int>(screen.width), static_cast<int>(screen.height));
            s.order = canvas->sortingOrder;
        }
    }
    // A group counts for the widget on its own object as well as for those below. Alphas multiply,
    // so 0.5 inside 0.5 draws at 0.25, and an inner group cannot turn blocking back on once an
    // outer one has cleared it.
    if (CanvasGroup* group = EnabledOn<CanvasGroup>(o)) {
        s.blocks = s.blocks && group->blocksRaycasts;
        s.alpha *= group->alpha;
    }
    Widget* w = o.GetComponent<Widget>();
    // The canvas covers the screen whatever a widget on its own object says.
    const Rect rect = canvasRoot ? screen : (w ? Place(*w, s.parentRect, s.scale) : s.parentRect);
    // A disabled widget is not visited, yet its rectangle still places its children; an object
    // without a widget hands its parent's rectangle on unchanged.
    if (w && s.inCanvas && w->enabled()) visit(*w, rect, s);
    s.parentRect = rect;
    for (Transform* child : o.transform.children()) Walk(*child->gameObject(), screen, s, visit);
}

// Where an object stands in a walk of the whole scene: its root's creation order, then sibling indices.
std::vector<std::uint64_t> TreeKey(const Transform& t) {
    // Collected from the object upwards, then reversed: sibling 2 under sibling 1 under root id 7
    // gives 7, 1, 2. Vectors compare element by element, so trees sort by root first and by
    // position within it next.
    std::vector<std::uint64_t> key;
    const Transform* at = &t;
    for (; at->parent(); at = at->parent()) key.push_back(static_cast<std::uint64_t>(at->GetSiblingIndex()));
    key.push_back(at->gameObject()->id());
    std::reverse(key.begin(), key.end());
    return key;
}

// The search starts at the parent, so a canvas does not count itself. A disabled canvas above
// counts too: it hides the tree below it, and a nested canvas must not appear as a root of its
// own.
bool UnderACanvas(const Transform& t) {
    for (const Transform* p = t.parent(); p; p = p->parent())
        if (p->gameObject()->GetComponent<Canvas>()) return true;
    return false;
}

// The same order as walking every root in creation order, but touching only the outermost canvases' trees.
template <class Fn>
void WalkWorld(World& world, const Rect& screen, Fn&& visit) {
    // Nested canvases are left out because the walk from the outer one reaches their widgets;
    // starting from them too would visit those widgets twice.
    std::vector<std::pair<std::vector<std::uint64_t>, Canvas*>> roots;
    for (Canvas* c : g_canvases)
        if (&c->world() == &world && !UnderACanvas(c->transform())) roots.emplace_back(TreeKey(c->transform()), c);
    std::sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, canvas] : roots) {
        WalkState start;
        start.parentRect = screen;
        if (const Transform* above = canvas->transform().parent()) {
            // Groups above the canvas still count.
            start.blocks = CanvasGroup::EffectiveBlocksRaycasts(*above->gameObject());
            start.alpha = CanvasGroup::EffectiveAlpha(*above->gameObject());
        }
        Walk(*canvas->gameObject(), screen, start, visit);
    }
}

void SetFromPointer(Slider& slider, Vector2 at, const Rect& screen) {
    const Widget* w = slider.GetComponent<Widget>();
    if (!w) return;
    const Rect r = w->ScreenRect(static_cast<int>(screen.width), static_cast<int>(screen.height));
    // Guards the division below. A slider at x 100 and 200 wide, pressed at x 150, gets (150 -
    // 100) / 200 = 0.25; positions past either end are clamped by SetNormalizedValue.
    if (r.width <= 0.0f) return;
    slider.SetNormalizedValue((at.x - r.x) / r.width);
}

Rect ScreenOf(World& world) { return ScreenOf(world.device().screenWidth(), world.device().screenHeight()); }
}  // namespace

// ---------------------------------------------------------------- layout

void Canvas::OnEnable() { g_canvases.push_back(this); }
void Canvas::OnDisable() { std::erase(g_canvases, this); }

float Canvas::ScaleFactor(int screenW, int screenH) const {
    // The player's interface scale multiplies every canvas alike, so layout, drawing and the hit test agree.
    const float player = world().device().interfaceScale();
    // A zero or negative size has no usable logarithm, so without a valid reference or screen the
    // player's scale stands alone.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || screenW <= 0 || screenH <= 0) return player;
    // Blending in log space keeps width and height matching symmetric: halving either halves the scale.
    const float byWidth = std::log2(static_cast<float>(screenW) / referenceResolution.x);
    const float byHeight = std::log2(static_cast<float>(screenH) / referenceResolution.y);
    // For a 1000 x 1000 reference on a 2000 x 500 screen the logs are 1 and -1: a match of 0 gives
    // 2, a match of 1 gives 0.5, and 0.5 blends to 0, which is a scale of 1.
    return player * std::exp2(Mathf::LerpUnclamped(byWidth, byHeight, Mathf::Clamp01(matchWidthOrHeight)));
}

// Repeats the layout Walk does, but for one widget and without asking whether anything is active
// or enabled, so a hidden widget has a rectangle too. The two must stay in step, or sliders and
// controller focus would disagree with the hit test.
Rect Widget::ScreenRect(int screenW, int screenH) const {
    // The path from the root down to this object; the outermost canvas starts the layout.
    std::vector<const SceneObject*> path;
    for (const Transform* t = &transform(); t; t = t->parent()) path.push_back(t->gameObject());
    std::reverse(path.begin(), path.end());
    const Rect screen = ScreenOf(screenW, screenH);
    size_t start = 0;
    float scale = 1.0f;
    for (size_t i = 0; i < path.size(); ++i) {
        if (const Canvas* canvas = path[i]->GetComponent<Canvas>()) {
            start = i + 1;
            scale = canvas->ScaleFactor(screenW, screenH);
            break;
        }
    }
    if (start > 0 && start == path.size()) return screen;  // the widget on the canvas itself
    // With no canvas on the path, start stays 0 and scale 1, so the layout begins at the root
    // object with the screen as its parent.
    Rect rect = screen;
    for (size_t i = start; i < path.size(); ++i)
        if (const Widget* w = path[i]->GetComponent<Widget>()) rect = Place(*w, rect, scale);
    return rect;
}

// ---------------------------------------------------------------- groups

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1.0f;
    for (const Transform* t = &object.transform; t; t = t->parent())
        if (const CanvasGroup* g = EnabledOn<CanvasGroup>(*t->gameObject())) alpha *= g->alpha;
    return alpha;
}

// One enabled group that is not interactable, on the object or above it, settles the answer; an
// inner group cannot switch its content back on.
bool CanvasGroup::EffectiveInteractable(const SceneObject& object) {
    for (const Transform* t = &object.transform; t; t = t->parent())
        if (const CanvasGroup* g = EnabledOn<CanvasGroup>(*t->gameObject()); g && !g->interactable) return false;
    return true;
}

bool CanvasGroup::EffectiveBlocksRaycasts(const SceneObject& object) {
    for (const Transform* t = &object.transform; t; t = t->parent())
        if (const CanvasGroup* g = EnabledOn<CanvasGroup>(*t->gameObject()); g && !g->blocksRaycasts) return false;
    return true;
}

// ---------------------------------------------------------------- controls

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::EffectiveInteractable(*gameObject());
}

// Pointer, shortcut and controller presses all come through here, so a button disabled since it
// was picked does not raise its event.
void Button::Click() {
    if (!IsInteractable()) return;
    onClick.Raise();
}

Color Button::CurrentColor() const {
    if (!IsInteractable()) return disabledColor;
    return isPressed() ? pressedColor : normalColor;
}

void Button::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Image>();
}

void Button::OnEnable() {
    g_buttons.push_back(this);
    ApplyTint();
}

void Button::OnDisable() { std::erase(g_buttons, this); }

// Interactability can change through a group above or a plain flag, neither of which tells the
// button, so the colour is worked out again every frame.
void Button::LateUpdate() { ApplyTint(); }

// When several primary buttons qualify, the one enabled first wins.
Button* FindPrimaryAction(const World& world) {
    for (Button* b : g_buttons)
        if (b->primaryAction && &b->world() == &world && !b->isDestroyed() && b->IsInteractable()) return b;
    return nullptr;
}

void Button::ApplyTint() {
    if (targetGraphic && !targetGraphic->isDestroyed()) targetGraphic->tint = CurrentColor();
}

// Taking the lower and higher bound explicitly lets min exceed max, which makes a reversed slider.
// With whole numbers and a range of 0 to 10, 12.3 becomes 10 and 3.6 becomes 4.
float Slider::Constrain(float v) const {
    v = Mathf::Clamp(v, std::min(min_, max_), std::max(min_, max_));
    return wholeNumbers ? std::round(v) : v;
}

// An empty range gives 0 instead of dividing by zero. A reversed range works as well: min 10, max
// 0 and value 7.5 give -2.5 / -10 = 0.25.
float Slider::normalizedValue() const { return min_ == max_ ? 0.0f : (value_ - min_) / (max_ - min_); }

// Setting the value again pulls it into the new range, and raises onValueChanged if that moved it.
void Slider::SetMinValue(float v) {
    min_ = wholeNumbers ? std::round(v) : v;
    SetValue(value_);
}

void Slider::SetMaxValue(float v) {
    max_ = wholeNumbers ? std::round(v) : v;
    SetValue(value_);
}

void Slider::SetValue(float v) {
    v = Constrain(v);
    // Comparing after the constraint keeps a drag past the end from raising the same value
    // repeatedly, and ends the loop when a listener sets the value it was just given.
    if (v == value_) return;
    value_ = v;
    onValueChanged.Raise(value_);
}

void Slider::SetNormalizedValue(float t) { SetValue(Mathf::LerpUnclamped(min_, max_, Mathf::Clamp01(t))); }

void Slider::SetValueWithoutNotify(float v) { value_ = Constrain(v); }

// ---------------------------------------------------------------- the hit test

Widget* UIHitTest(World& world, Vector2 screenPixel) {
    Widget* best = nullptr;
    int bestOrder = 0;
    // Later in the walk is on top among equal canvas orders.
    WalkWorld(world, ScreenOf(world), [&](Widget& w, const Rect& rect, const WalkState& s) {
        // A widget skipped here lets the pixel through to whatever lies beneath; one that passes
        // covers it, even if it is no control.
        if (!s.blocks || !w.raycastTarget || !rect.Contains(screenPixel)) return;
        // Equal orders fall through and replace the earlier hit: visited with orders 0, 5, 5, 0,
        // the third widget wins.
        if (best && s.order < bestOrder) return;
        best = &w;
        bestOrder = s.order;
    });
    return best;
}

void CollectDrawnWidgets(World& world, int screenW, int screenH, std::vector<DrawnWidget>& out) {
    out.clear();
    WalkWorld(world, ScreenOf(screenW, screenH), [&](Widget& w, const Rect& rect, const WalkState& s) {
        out.push_back({&w, rect, s.alpha, s.order});
    });
    // The sort must be stable: widgets of equal order keep their place in the walk, which draws
    // children over their parents.
    std::stable_sort(out.begin(), out.end(),
                     [](const DrawnWidget& a, const DrawnWidget& b) { return a.sortingOrder < b.sortingOrder; });
}

bool IsPointerOverUI(World& world, Vector2 screenPixel) { return UIHitTest(world, screenPixel) != nullptr; }

// Climbs from the hit widget to the nearest active control, so a label on a button counts as the
// button. A control that is not interactable is returned too: a greyed button stops the search
// instead of passing the press to a control above it.
Selectable* SelectableFor(const Widget* widget) {
    if (!widget) return nullptr;
    for (const Transform* t = &widget->transform(); t; t = t->parent()) {
        std::vector<Selectable*> found;
        t->gameObject()->GetComponents(found);
        for (Selectable* s : found)
            if (s->isActiveAndEnabled()) return s;
    }
    return nullptr;
}

// ---------------------------------------------------------------- pointer events

void UIEventSystem::OnEnable() {
    for (UIEventSystem* other : g_eventSystems)
        if (&other->world() == &world()) {
            Log::Warning("A second UI event system in the scene stays idle: " + name());
            break;
        }
    // An idle system still joins the list, so it takes over once the one before it is disabled.
    g_eventSystems.push_back(this);
}

void UIEventSystem::OnDisable() {
    // Without this a button held down at that moment would keep its press count and its pressed
    // colour.
    ReleaseAll();
    std::erase(g_eventSystems, this);
}

void UIEventSystem::Update() {
    for (UIEventSystem* s : g_eventSystems)
        if (&s->world() == &world()) {
            if (s != this) return;
            break;
        }
    const Input& in = world().input;
    const Vector2 mouse = in.mousePosition();
    // Down and Up are tested separately, so a click that starts and ends within one frame still
    // gets both.
    if (in.GetMouseButtonDown(0)) Down(kMousePointer, mouse);
    else if (in.GetMouseButton(0))
        Drag(kMousePointer, mouse);
    if (in.GetMouseButtonUp(0)) Up(kMousePointer, mouse, false);

    for (int i = 0; i < in.touchCount(); ++i) {
        const Touch& t = in.GetTouch(i);
        switch (t.phase) {
            case TouchPhase::Began: Down(t.fingerId, t.position); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: Drag(t.fingerId, t.position); break;
            case TouchPhase::Ended: Up(t.fingerId, t.position, false); break;
            case TouchPhase::Canceled: Up(t.fingerId, t.position, true); break;
        }
    }
    // A finger that vanished without ending presses nothing any more.
    std::vector<int> lost;
    // The lost pointers are gathered first because Up erases from presses_, which would break this
    // loop. The mouse is left out since it is not in the touch list.
    for (const Press& p : presses_) {
        if (p.pointer == kMousePointer) continue;
        bool present = false;
        for (int i = 0; i < in.touchCount(); ++i) present = present || in.GetTouch(i).fingerId == p.pointer;
        if (!present) lost.push_back(p.pointer);
    }
    for (int pointer : lost) Up(pointer, {}, true);

    // A capture that listens takes the frame's first key; no shortcut sees it.
    for (KeyCapture* c : g_captures) {
        if (&c->world() != &world() || !c->listening || !c->gameObject()->activeInHierarchy()) continue;
        Key taken = Key::None;
        for (int k = 1; k < kKeyCount && taken == Key::None; ++k)
            if (in.GetKeyDown(static_cast<Key>(k))) taken = static_cast<Key>(k);
        if (taken == Key::None && in.GetPadButtonDown(PadButton::B)) taken = Key::Escape;
        // While a capture listens, frames without a key end here too, so neither the controller
        // nor the shortcuts act.
        if (taken == Key::None) return;
        // Cleared before the event, so a handler may start listening again. Returning straight
        // after it matters as well: the handler may have changed g_captures.
        c->listening = false;
        c->onKey.Raise(taken);
        return;
    }
    Navigate();

    if (in.anyKeyDown()) {
        // Clicks can enable or disable buttons and so change g_buttons; the due ones are copied
        // first, then checked again in case an earlier click destroyed them.
        std::vector<Button*> due;
        for (Button* b : g_buttons)
            if (&b->world() == &world() && ((b->shortcut != Key::None && in.GetKeyDown(b->shortcut)) ||
                                            (b->primaryAction && in.GetKeyDown(Key::Return))))
                due.push_back(b);
        for (Button* b : due)
            if (!b->isDestroyed()) b->Click();
    }
}

// ---------------------------------------------------------------- the game controller's d-pad

void KeyCapture::OnEnable() { g_captures.push_back(this); }
void KeyCapture::OnDisable() {
    listening = false;
    std::erase(g_captures, this);
}

namespace {
// A button the pointer could press where it stands: shown, interactable, and on top at its centre.
bool Reachable(World& world, Button* b, Vector2& centre) {
    if (!b->IsInteractable()) return false;
    const auto* widget = b->GetComponent<Widget>();
    if (!widget) return false;
    const Rect r = widget->ScreenRect(world.device().screenWidth(), world.device().screenHeight());
    centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // Going through the hit test rules out a button covered at its centre by another widget, so
    // focus cannot slip behind a dialog that blocks the pointer.
    return SelectableFor(UIHitTest(world, centre)) == b;
}

const UIEventSystem* WorkingSystem(const World& world) {
    for (UIEventSystem* s : g_eventSystems)
        if (&s->world() == &world) return s;
    return nullptr;
}
}  // namespace

bool PadNavigates(const World& world) {
    return !FindShown(world, ScreenRole::PlayScreen) || world.time.timeScale == 0.0f;
}

Button* FocusedButton(const World& world) {
    const UIEventSystem* s = WorkingSystem(world);
    // Focus set before the latest scene load is dropped before its pointer is used.
    if (!s || !s->focus_ || s->focusLoad_ != world.sceneLoadCount()) return nullptr;
    // Compares addresses without touching the button, so one that has left the list is not
    // dereferenced. A focus that is merely covered stays in focus_ and counts again once it is
    // reachable.
    if (std::find(g_buttons.begin(), g_buttons.end(), s->focus_) == g_buttons.end()) return nullptr;
    Vector2 at;
    return Reachable(const_cast<World&>(world), s->focus_, at) ? s->focus_ : nullptr;
}

void UIEventSystem::Navigate() {
    const Input& in = world().input;
    const bool up = in.GetPadButtonDown(PadButton::DpadUp) || in.GetPadButtonDown(PadButton::StickUp);
    const bool down = in.GetPadButtonDown(PadButton::DpadDown) || in.GetPadButtonDown(PadButton::StickDown);
    const bool left = in.GetPadButtonDown(PadButton::DpadLeft) || in.GetPadButtonDown(PadButton::StickLeft);
    const bool right = in.GetPadButtonDown(PadButton::DpadRight) || in.GetPadButtonDown(PadButton::StickRight);
    const bool press = in.GetPadButtonDown(PadButton::A), back = in.GetPadButtonDown(PadButton::B);
    if (!(up || down || left || right || press || back) || !PadNavigates(world())) return;

    struct Candidate {
        Button* button;
        Vector2 centre;
    };
    std::vector<Candidate> reachable;
    for (Button* b : g_buttons) {
        Vector2 c;
        if (&b->world() == &world() && Reachable(world(), b, c)) reachable.push_back({b, c});
    }
    Button* current = FocusedButton(world());
    if (back) {
        // Back presses the reachable button whose shortcut is Escape; without one it does nothing.
        // The loop ends at the click because the handler may change the buttons.
        for (const Candidate& c : reachable)
            if (c.button->shortcut == Key::Escape) {
                c.button->Click();
                return;
            }
        return;
    }
    if (press) {
        if (current) current->Click();
        return;
    }
    if (reachable.empty()) return;
    focusLoad_ = world().sceneLoadCount();
    if (!current) {
        // The first move lands on the screen's main button, else the topmost, leftmost one.
        focus_ = reachable.front().button;
        Vector2 best = reachable.front().centre;
        for (const Candidate& c : reachable) {
            if (c.button->primaryAction) {
                focus_ = c.button;
                return;
            }
            // Screen y grows upwards here, so the larger y is the higher button; equal heights go
            // to the smaller x.
            if (c.centre.y > best.y || (c.centre.y == best.y && c.centre.x < best.x)) {
                focus_ = c.button;
                best = c.centre;
            }
        }
        return;
    }
    const Vector2 dir{right ? 1.0f : left ? -1.0f : 0.0f, up ? 1.0f : down ? -1.0f : 0.0f};
    Vector2 from;
    Reachable(world(), current, from);
    // Straight on beats a little nearer but far to the side; a button within the cone ahead beats any
    // outside it, and with none ahead at all the focus stays.
    float bestScore = 0.0f;
    bool bestInCone = false;
    Button* next = nullptr;
    for (const Candidate& c : reachable) {
        if (c.button == current) continue;
        const Vector2 d = c.centre - from;
        const float along = d.x * dir.x + d.y * dir.y;
        // Drops buttons behind, level with or within one pixel ahead of the focus, so rounding in
        // a row does not count as a move up or down.
        if (along <= 1.0f) continue;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        const bool inCone = across <= 2.0f * along;
        // Moving right, offset (100, 0) scores 100 and (60, 50) scores 60 + 2 * 50 = 160, so the
        // straight one wins. Offset (10, 30) scores 70 but lies outside the cone, as 30 > 2 * 10,
        // and loses to both.
        const float score = along + 2.0f * across;
        if (!next || (inCone && !bestInCone) || (inCone == bestInCone && score < bestScore)) {
            next = c.button;
            bestScore = score;
            bestInCone = inCone;
        }
    }
    if (next) focus_ = next;
}

Selectable* UIEventSystem::Live(const Press& press) const {
    // The load count is compared before the control is touched, since a pointer kept from an
    // earlier scene may be dangling. Activity is not asked: a button hidden while pressed must
    // still get its press count taken back.
    if (!press.control || press.sceneLoad != world().sceneLoadCount() || press.control->isDestroyed()) return nullptr;
    return press.control;
}

PointerEvents* UIEventSystem::LiveListener(const Press& press) const {
    if (!press.listener || press.sceneLoad != world().sceneLoadCount() || press.listener->isDestroyed()) return nullptr;
    return press.listener->isActiveAndEnabled() ? press.listener : nullptr;
}

void UIEventSystem::Down(int pointer, Vector2 at) {
    // A finger id seen again before it ended starts over.
    if (std::any_of(presses_.begin(), presses_.end(), [&](const Press& p) { return p.pointer == pointer; }))
        Up(pointer, at, true);
    Widget* hit = UIHitTest(world(), at);
    Selectable* control = SelectableFor(hit);
    // A control that cannot be used is dropped, but a listener around it still hears the press.
    if (control && !control->IsInteractable()) control = nullptr;
    PointerEvents* listener = hit ? hit->GetComponentInParent<PointerEvents>() : nullptr;
    if (listener && !listener->isActiveAndEnabled()) listener = nullptr;
    if (!control && !listener) return;
    presses_.push_back({pointer, control, listener, at, false, world().sceneLoadCount()});
    // A count rather than a flag, so with two fingers on one button it stays pressed until both
    // are up.
    if (auto* button = dynamic_cast<Button*>(control)) ++button->pressCount_;
    if (auto* slider = dynamic_cast<Slider*>(control)) SetFromPointer(*slider, at, ScreenOf(world()));
    if (listener) listener->onPointerDown.Raise(at);
}

void UIEventSystem::Drag(int pointer, Vector2 at) {
    for (Press& p : presses_) {
        if (p.pointer != pointer) continue;
        if (auto* slider = dynamic_cast<Slider*>(Live(p)); slider && slider->IsInteractable())
            SetFromPointer(*slider, at, ScreenOf(world()));
        if (PointerEvents* listener = LiveListener(p)) {
            const float dx = at.x - p.downAt.x, dy = at.y - p.downAt.y;
            // Compares squares to avoid a root. The mark stays once set, so a pointer that wanders
            // off and returns to its start no longer clicks.
            if (dx * dx + dy * dy > PointerEvents::kDragPixels * PointerEvents::kDragPixels) p.dragged = true;
            listener->onDrag.Raise(at);
        }
        return;
    }
}

void UIEventSystem::Up(int pointer, Vector2 at, bool cancelled) {
    auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.pointer == pointer; });
    if (it == presses_.end()) return;
    Selectable* control = Live(*it);
    PointerEvents* listener = LiveListener(*it);
    const bool dragged = it->dragged;
    // Everything needed is copied out and the press removed before any handler runs. If a handler
    // disables this system, ReleaseAll no longer finds the press and the button's count goes down
    // once, not twice.
    presses_.erase(it);
    // The listener hears the release first: a wheel snaps to its slot before a tap on a slot acts.
    if (listener) listener->onPointerUp.Raise(at);
    // The listener's handler may have destroyed the control, so it is checked again.
    if (!control || control->isDestroyed()) return;
    if (auto* button = dynamic_cast<Button*>(control)) {
        --button->pressCount_;
        // The hit test runs again at the release point: letting go elsewhere cancels the click,
        // and sliding back onto the button before release restores it.
        if (!cancelled && !dragged && SelectableFor(UIHitTest(world(), at)) == button) button->Click();
    } else if (auto* slider = dynamic_cast<Slider*>(control); slider && !cancelled && slider->IsInteractable()) {
        SetFromPointer(*slider, at, ScreenOf(world()));
    }
}

// Takes back the press counts without raising events or clicking; presses from an earlier scene
// load are just forgotten.
void UIEventSystem::ReleaseAll() {
    for (const Press& p : presses_)
        if (auto* button = dynamic_cast<Button*>(Live(p))) --button->pressCount_;
    presses_.clear();
}

std::string ButtonLabel(const Button& button) {
    const Text* t = button.gameObject()->GetComponentInChildren<Text>(true);
    // A button without a text gives an empty string; otherwise the text is returned as stored,
    // with any tags in it.
    return t ? t->text : std::string();
}
