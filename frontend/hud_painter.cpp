/*
 * Paints one frame of the HUD into an ImGui draw list, from the widgets of the scene and from
 * world state such as markers, lanes and the officer's position. Paint must run first: it stores
 * the screen size, the font, the control under the pointer and the widget list that the other
 * painting methods read. It then draws from back to front: key hints, street markers, widgets with
 * their maps and sliders, the touch stick, and the pad's focus ring. Layout rectangles start at
 * the bottom left and pass through ToBox before drawing. Lanes are kept between frames, while
 * markers and routes are gathered at most once per frame.
 */
#include "frontend/hud_painter.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "platform/base/device.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/map_marker.h"
#include "platform/scene/camera.h"
#include "platform/scene/presentation.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

namespace {
constexpr float kPi = 3.14159265f;

ImU32 ToU32(Color c, float alpha = 1.0f) {
    // Clamping comes first because IM_COL32 shifts the channels into one word, where a value above
    // 255 would spill into its neighbour. The added 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5
    // = 128.
    const auto channel = [](float v) { return static_cast<unsigned>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha));
}

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
// Moves each channel the share t of its way to white and keeps alpha: 0.5 with t = 0.2 gives 0.6.
Color Lighten(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a}; }

// A layout rectangle (origin bottom left) as ImGui corners (origin top left).
struct Box {
    ImVec2 min, max;
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    ImVec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};
// The rectangle's top edge becomes the smaller y. With a screen 720 high, y = 10 and height 30
// give min.y = 680 and max.y = 710.
Box ToBox(const Rect& r, float screenH) { return {{r.x, screenH - r.yMax()}, {r.xMax(), screenH - r.y}}; }

// Only the haystack is lowered, so the needle must be written in lower case. An empty needle
// matches.
bool ContainsNoCase(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return false;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        size_t j = 0;
        while (j < needle.size() && std::tolower(static_cast<unsigned char>(haystack[i + j])) == needle[j]) ++j;
        if (j == needle.size()) return true;
    }
    return false;
}

// The button whose tint this image shows, if one drives it.
const Button* DrivingButton(const Image& image) {
    const Button* b = image.GetComponent<Button>();
    if (!b || !b->enabled()) return nullptr;
    // A button without a target graphic tints the image on its own object; one with a target
    // counts only for that image.
    return !b->targetGraphic || b->targetGraphic == &image ? b : nullptr;
}

// The nearest enabled button on this object or a parent, below the canvas.
const Button* ButtonAbove(const Widget& widget) {
    for (const Transform* t = &widget.transform(); t; t = t->parent()) {
        const SceneObject& o = *t->gameObject();
        if (const Button* b = o.GetComponent<Button>(); b && b->enabled()) return b;
        // The canvas test follows the button test, so a button on the canvas object itself is
        // still found, but nothing above it.
        if (o.GetComponent<Canvas>()) break;
    }
    return nullptr;
}

// Filled convex polygon whatever the winding the caller wrote it in (ImGui wants clockwise on screen).
void FillConvex(ImDrawList& draw, ImVec2* points, int count, ImU32 col) {
    // The shoelace sum gives twice the signed area. As y runs down the screen, a positive sum
    // means clockwise: (0,0), (1,0), (1,1) gives +1.
    float area = 0.0f;
    for (int i = 0; i < count; ++i) {
        const ImVec2 a = points[i], b = points[(i + 1) % count];
        area += a.x * b.y - b.x * a.y;
    }
    // The reversal happens in the caller's array, so the points may come back in the other order.
    if (area < 0.0f) std::reverse(points, points + count);
    draw.AddConvexPolyFilled(points, count, col);
}

// Simple pictures for the sprites the game names; false when the name is not one of them.
bool PaintIcon(ImDrawList& draw, std::string_view sprite, const Box& box, ImU32 col, float px) {
    // Sizes hang on the shorter side, so a picture keeps its proportions in a wide or tall box.
    // The name tests below run in order and the first hit wins: a name with both "siren" and "car"
    // gets the siren.
    const float s = std::min(box.width(), box.height());
    const ImVec2 c = box.center();
    // Black at three fifths of the picture's own alpha, so the dark parts fade with the rest: 255
    // gives 153.
    const ImU32 dark = IM_COL32(0, 0, 0, (col >> IM_COL32_A_SHIFT) * 3 / 5);
    if (ContainsNoCase(sprite, "pause")) {
        const float w = s * 0.22f, h = s * 0.7f, gap = s * 0.16f;
        draw.AddRectFilled({c.x - gap / 2 - w, c.y - h / 2}, {c.x - gap / 2, c.y + h / 2}, col, px * 2);
        draw.AddRectFilled({c.x + gap / 2, c.y - h / 2}, {c.x + gap / 2 + w, c.y + h / 2}, col, px * 2);
        return true;
    }
    if (ContainsNoCase(sprite, "arrow")) {
        // Up is the default, and it is negative because screen y grows downwards.
        ImVec2 dir{0, -1};
        if (ContainsNoCase(sprite, "left")) dir = {-1, 0};
        else if (ContainsNoCase(sprite, "right"))
            dir = {1, 0};
        else if (ContainsNoCase(sprite, "down"))
            dir = {0, 1};
        // The direction turned by a quarter: up (0, -1) gives (1, 0). The triangle is built from
        // these two vectors, so one formula serves all four directions.
        const ImVec2 side{-dir.y, dir.x};
        const float r = s * 0.4f;
        ImVec2 tri[3] = {{c.x + dir.x * r, c.y + dir.y * r},
                         {c.x - dir.x * r * 0.6f + side.x * r, c.y - dir.y * r * 0.6f + side.y * r},
                         {c.x - dir.x * r * 0.6f - side.x * r, c.y - dir.y * r * 0.6f - side.y * r}};
        FillConvex(draw, tri, 3, col);
        return true;
    }
    if (ContainsNoCase(sprite, "siren")) {
        const float r = s * 0.3f;
        const ImVec2 base{c.x, c.y + s * 0.15f};
        // With y running down, the angles from pi to 2 pi pass over the top, which makes the upper
        // half of a disc standing on the base bar.
        draw.PathArcTo(base, r, kPi, 2 * kPi, 16);
        draw.PathFillConvex(col);
        draw.AddRectFilled({base.x - r * 1.3f, base.y}, {base.x + r * 1.3f, base.y + s * 0.12f}, col, px * 2);
        for (int i = -1; i <= 1; ++i) {
            // Three rays, one straight up and one 0.7 radians to either side. They start at 1.25
            // r, which leaves a gap to the dome.
            const float a = -kPi / 2 + static_cast<float>(i) * 0.7f;
            const ImVec2 from{base.x + std::cos(a) * r * 1.25f, base.y + std::sin(a) * r * 1.25f};
            const ImVec2 to{base.x + std::cos(a) * r * 1.65f, base.y + std::sin(a) * r * 1.65f};
            draw.AddLine(from, to, col, std::max(1.5f, s * 0.06f));
        }
        return true;
    }
    if (ContainsNoCase(sprite, "horn")) {
        // Narrow at the left and wide at the right. The small rectangle drawn next joins the
        // narrow end, which has the same height of 0.16 s.
        ImVec2 bell[4] = {{c.x - s * 0.25f, c.y - s * 0.08f},
                          {c.x + s * 0.1f, c.y - s * 0.28f},
                          {c.x + s * 0.1f, c.y + s * 0.28f},
                          {c.x - s * 0.25f, c.y + s * 0.08f}};
        FillConvex(draw, bell, 4, col);
        draw.AddRectFilled({c.x - s * 0.38f, c.y - s * 0.08f}, {c.x - s * 0.25f, c.y + s * 0.08f}, col);
        for (int i = 1; i <= 2; ++i) {
            // The two sound arcs get radii of 0.24 s and 0.34 s and open to the right.
            const float r = s * (0.14f + 0.1f * static_cast<float>(i));
            draw.PathArcTo({c.x + s * 0.05f, c.y}, r, -0.6f, 0.6f, 10);
            draw.PathStroke(col, 0, std::max(1.5f, s * 0.05f));
        }
        return true;
    }
    if (ContainsNoCase(sprite, "radar")) {
        const float r = s * 0.42f, t = std::max(1.5f, s * 0.05f);
        draw.AddCircle(c, r, col, 32, t);
        draw.AddCircle(c, r * 0.55f, col, 24, t);
        draw.AddLine(c, {c.x + r * 0.7f, c.y - r * 0.7f}, col, t);
        draw.AddCircleFilled({c.x + r * 0.35f, c.y + r * 0.2f}, s * 0.06f, col);
        return true;
    }
    if (ContainsNoCase(sprite, "car") || ContainsNoCase(sprite, "vehicle")) {
        const float w = s * 0.9f, h = s * 0.3f;
        draw.AddRectFilled({c.x - w * 0.3f, c.y - h * 1.1f}, {c.x + w * 0.25f, c.y}, col, s * 0.08f);
        draw.AddRectFilled({c.x - w / 2, c.y - h * 0.4f}, {c.x + w / 2, c.y + h * 0.5f}, col, s * 0.06f);
        draw.AddCircleFilled({c.x - w * 0.28f, c.y + h * 0.5f}, s * 0.1f, dark);
        draw.AddCircleFilled({c.x + w * 0.28f, c.y + h * 0.5f}, s * 0.1f, dark);
        return true;
    }
    if (ContainsNoCase(sprite, "rank") || ContainsNoCase(sprite, "badge") || ContainsNoCase(sprite, "star")) {
        // A five-pointed star as a fan of triangles around the centre.
        ImVec2 points[10];
        for (int i = 0; i < 10; ++i) {
            const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
            // Even points lie on the outer radius and odd ones on the inner. Starting at -pi/2
            // puts the first tip at the top, and each step turns 36 degrees.
            const float r = (i % 2 == 0 ? 0.45f : 0.2f) * s;
            points[i] = {c.x + std::cos(a) * r, c.y + std::sin(a) * r};
        }
        // Without anti-aliasing on the fan: the fringes of neighbouring triangles would show as seams.
        const ImDrawListFlags flags = draw.Flags;
        draw.Flags &= ~ImDrawListFlags_AntiAliasedFill;
        for (int i = 0; i < 10; ++i) draw.AddTriangleFilled(c, points[i], points[(i + 1) % 10], col);
        draw.Flags = flags;
        // The closed outline runs along the rim that the fan filled without smoothing.
        draw.AddPolyline(points, 10, col, ImDrawFlags_Closed, 1.0f);
        return true;
    }
    // These are substring tests, so "male" also accepts a name with "female" in it.
    if (ContainsNoCase(sprite, "male") || ContainsNoCase(sprite, "uniform") || ContainsNoCase(sprite, "officer")) {
        draw.AddCircleFilled({c.x, c.y - s * 0.25f}, s * 0.15f, col);
        draw.AddRectFilled({c.x - s * 0.25f, c.y - s * 0.06f}, {c.x + s * 0.25f, c.y + s * 0.42f}, col, s * 0.12f);
        return true;
    }
    // The caller takes false as the sign to paint a plain rectangle instead.
    return false;
}

// Liang-Barsky: shortens the segment to the box; false when nothing of it is inside.
bool ClipSegment(ImVec2& a, ImVec2& b, ImVec2 lo, ImVec2 hi) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    float t0 = 0.0f, t1 = 1.0f;
    // Each index stands for one side of the box: left, right, top, bottom. A negative p means the
    // segment runs inwards across that side and may raise the start t0; a positive p means it runs
    // outwards and may lower the end t1. For (-10,5) to (10,5) and a box from (0,0) to (20,10),
    // the left side gives t = -10 / -20 = 0.5, so the result is (0,5) to (10,5).
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - lo.x, hi.x - a.x, a.y - lo.y, hi.y - a.y};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so dividing would fail. It either lies outside
        // for its whole length or this side does not limit it.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f) t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are computed from the old start, so it is copied before a is overwritten.
    const ImVec2 start = a;
    a = {start.x + dx * t0, start.y + dy * t0};
    b = {start.x + dx * t1, start.y + dy * t1};
    return true;
}

float Luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
}  // namespace

// ---------------------------------------------------------------- font

ImFont* HudPainter::AddFont(ImFontAtlas& atlas) {
    // A missing file would trip ImGui's assert, so look before asking it to load.
    const char* kFaces[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    // The order is the preference: the bold face first, then the regular one. A file that opens
    // but does not load passes the turn to the next, and ImGui's built-in font is the last resort.
    for (const char* path : kFaces) {
        if (std::FILE* f = std::fopen(path, "rb")) {
            std::fclose(f);
            if (ImFont* font = atlas.AddFontFromFileTTF(path, 32.0f)) return font;
        }
    }
    ImFontConfig config;
    config.SizePixels = 26.0f;  // twice the bitmap size: scaled text stays crisp
    return atlas.AddFontDefault(&config);
}

// ---------------------------------------------------------------- the frame

HudMode HudPainter::ModeOf(World& world) const {
    // Without a shown officer the mode is None, whatever controls are on screen. Flying is tested
    // before driving, so it wins if both sets of controls are shown.
    if (!FindShown(world, ScreenRole::Officer)) return HudMode::None;
    if (FindShown(world, ScreenRole::FlyingControls)) return HudMode::Helicopter;
    if (FindShown(world, ScreenRole::DrivingControls)) return HudMode::Vehicle;
    return HudMode::OnFoot;
}

void HudPainter::Paint(World& world, ImDrawList& draw, float width, float height) {
    // A surface under one pixel is skipped before any member changes, so the screen size and
    // widget list of the last painted frame remain.
    if (width < 1.0f || height < 1.0f) return;
    screenW_ = static_cast<int>(std::lround(width));
    screenH_ = static_cast<int>(std::lround(height));
    // A font set on the painter takes precedence over ImGui's current one.
    font_ = font ? font : ImGui::GetFont();

    // The control under the pointer, by the same hit test the pointer events use.
    hovered_ = nullptr;
    // The search climbs from the widget that was hit to the nearest active control, so pointing at
    // a button's label lights the button.
    if (Widget* hit = UIHitTest(world, world.input.mousePosition()))
        for (const Transform* t = &hit->transform(); t && !hovered_; t = t->parent())
            if (const Selectable* s = t->gameObject()->GetComponent<Selectable>(); s && s->isActiveAndEnabled())
                hovered_ = s;

    // This has to come before the key hints: they check this list to find a strip that no widget
    // occupies.
    CollectDrawnWidgets(world, screenW_, screenH_, widgets_);
    // Lets CollectMapObjects search again this frame. The first user, street markers or a map,
    // fills the lists and later ones share them.
    mapObjectsCollected_ = false;
    // Under the widgets, so an open panel covers the hints.
    if (showKeyHints) PaintKeyHints(world, draw, width, height);
    PaintMarkersOverTargets(world, draw, height);
    // List order is paint order, so a later widget covers an earlier one.
    for (const DrawnWidget& drawn : widgets_) PaintWidget(world, draw, drawn, height);
    PaintJoystick(world, draw, height);
    PaintPadFocus(world, draw, height);
}

void HudPainter::PaintPadFocus(World& world, ImDrawList& draw, float height) {
    // The ring belongs to pad navigation and disappears once another input device was used last.
    if (!world.input.padUsedLast()) return;
    const Button* focus = FocusedButton(world);
    const Widget* widget = focus ? focus->GetComponent<Widget>() : nullptr;
    if (!widget) return;
    const Box b = ToBox(widget->ScreenRect(screenW_, screenH_), height);
    // The ring grows with the screen but never shrinks below its size at 720 lines. At 1440 lines
    // s is 2, so it lies 8 pixels outside the button and is 8 pixels thick.
    const float s = std::max(1.0f, height / 720.0f);
    draw.AddRect({b.min.x - 4 * s, b.min.y - 4 * s}, {b.max.x + 4 * s, b.max.y + 4 * s}, IM_COL32(255, 210, 40, 255),
                 6.0f * s, 0, 4.0f * s);
}

void HudPainter::PaintMarkersOverTargets(World& world, ImDrawList& draw, float screenH) {
    const SceneObject* officer = FindShown(world, ScreenRole::Officer);
    const Camera* camera = Camera::Main(world);
    if (!officer || !camera) return;
    CollectMapObjects(world);
    const Vector2 screen{static_cast<float>(screenW_), screenH};
    // Two distances are in play: the one to the officer decides whether a marker shows, and the
    // one to the camera decides how large its pin is.
    const Vector3 near = officer->transform.position();
    const Vector3 eye = camera->transform().position();
    for (const MapMarker* m : markers_) {
        // A marker that follows something stands over it in the street too, while it is near the officer.
        if (!m->target) continue;
        const Vector3 over = m->MapPosition() + Vector3{0, markerHeight, 0};
        // Points the camera does not see are dropped before they are projected.
        if (Vector3::Distance(over, near) > markerReach || !camera->IsVisible(over, screen)) continue;
        const Vector2 p = camera->WorldToScreenPoint(over, screen);
        const ImVec2 at{p.x, screenH - p.y};
        // A pin that shrinks with distance but stays readable far off.
        const float r = std::clamp(300.0f / std::max(Vector3::Distance(over, eye), 1.0f), 7.0f, 22.0f);
        // The tip rests on the projected point. At a distance of 30, r is 300 / 30 = 10, so the
        // flat top lies 16 pixels above it; nearer than about 13.6 r stays at 22, and beyond about
        // 43 at 7.
        ImVec2 pin[3] = {{at.x - r, at.y - r * 1.6f}, {at.x + r, at.y - r * 1.6f}, {at.x, at.y}};
        FillConvex(draw, pin, 3, ToU32(m->color, 1.0f));
        draw.AddPolyline(pin, 3, ToU32({0, 0, 0, 0.85f}, 1.0f), ImDrawFlags_Closed, 2.0f);
        draw.AddCircleFilled({at.x, at.y - r * 2.3f}, r * 0.45f, ToU32(m->color, 1.0f));
        draw.AddCircle({at.x, at.y - r * 2.3f}, r * 0.45f, ToU32({0, 0, 0, 0.85f}, 1.0f), 0, 2.0f);
    }
}

float HudPainter::ScaleOf(const Widget& widget) const {
    // The outermost canvas lays out the whole tree, as the platform's layout does.
    const Canvas* canvas = nullptr;
    // The loop does not stop at the first canvas. Each one found replaces the last, so the
    // outermost remains.
    for (const Transform* t = &widget.transform(); t; t = t->parent())
        if (const Canvas* c = t->gameObject()->GetComponent<Canvas>()) canvas = c;
    return canvas ? canvas->ScaleFactor(screenW_, screenH_) : 1.0f;
}

void HudPainter::PaintWidget(World& world, ImDrawList& draw, const DrawnWidget& drawn, float screenH) {
    const Widget& widget = *drawn.widget;
    // Faded-out and collapsed widgets end here, together with any map or slider on them.
    if (drawn.alpha <= 0.0f || drawn.rect.width <= 0.0f || drawn.rect.height <= 0.0f) return;
    const float scale = ScaleOf(widget);
    if (const auto* image = dynamic_cast<const Image*>(&widget)) {
        // The image goes first, because a minimap uses it as the background it draws over.
        PaintImage(draw, *image, drawn.rect, drawn.alpha, scale, screenH);
        if (IsShownAs(*widget.gameObject(), ScreenRole::Minimap))
            PaintMap(world, draw, widget, drawn.rect, drawn.alpha, scale, screenH);
    } else if (const auto* text = dynamic_cast<const Text*>(&widget)) {
        PaintText(draw, *text, drawn.rect, drawn.alpha, scale, screenH);
    }
    // This is apart from the image and text branches, so a slider bar is painted on top of the
    // widget's own picture.
    if (const Slider* slider = widget.GetComponent<Slider>(); slider && slider->enabled())
        PaintSlider(draw, *slider, drawn.rect, drawn.alpha, scale, screenH);
}

// ---------------------------------------------------------------- images and controls

void HudPainter::PaintImage(ImDrawList& draw, const Image& image, const Rect& rect, float alpha, float scale,
                            float screenH) {
    const Button* button = DrivingButton(image);
    // The button's state now, not the tint it left at its last late update.
    Color color = Multiply(image.color, button ? button->CurrentColor() : image.tint);
    // Images without a driving button are never live, so neither the hover nor the pressed look
    // applies to them.
    const bool live = button && button->IsInteractable();
    const bool hovered = live && hovered_ == button;
    // A pressed button is not lightened, so that the pressed tint is not washed out while the
    // pointer rests on it.
    if (hovered && !button->isPressed()) color = Lighten(color, 0.2f);
    if (color.a * alpha <= 0.0f) return;

    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (fill <= 0.0f) return;
    Box box = ToBox(rect, screenH);
    // An image that covers the whole screen gets square corners, since rounded ones would let the
    // scene show through at the corners.
    const bool fullScreen = rect.x <= 0.0f && rect.y <= 0.0f && rect.xMax() >= static_cast<float>(screenW_) &&
                            rect.yMax() >= screenH;
    // The radius is at most a quarter of the shorter side: at scale 1 a box of 200 by 20 gets
    // min(8, 5) = 5.
    const float rounding = fullScreen ? 0.0f : std::min(8.0f * scale, 0.25f * std::min(box.width(), box.height()));
    const ImU32 col = ToU32(color, alpha);
    if (!image.sprite.empty()) {
        // Pictures fill from the left, like a bar.
        draw.PushClipRect(box.min, {box.min.x + box.width() * fill, box.max.y}, true);
        const bool drawn = PaintIcon(draw, image.sprite, box, col, scale);
        // Popped before the early return, so the clip stack stays balanced whether or not the name
        // was known.
        draw.PopClipRect();
        // A known picture returns before the borders below, so it shows hover and press through
        // its colour alone.
        if (drawn) return;
    }
    // A plain rectangle is made narrower instead of clipped, so its right end keeps rounded
    // corners at a partial fill.
    box.max.x = box.min.x + box.width() * fill;
    draw.AddRectFilled(box.min, box.max, col, rounding);
    // Held reads as pushed in; under the pointer as lit.
    if (live && button->isPressed()) {
        draw.AddRect(box.min, box.max, ToU32({0, 0, 0, 0.6f}, alpha), rounding, 0, std::max(1.0f, 3.0f * scale));
    } else if (hovered) {
        draw.AddRect(box.min, box.max, ToU32({1, 1, 1, 0.8f}, alpha), rounding, 0, std::max(1.0f, 2.0f * scale));
    }
}

void HudPainter::PaintSlider(ImDrawList& draw, const Slider& slider, const Rect& rect, float alpha, float scale,
                             float screenH) {
    const Box box = ToBox(rect, screenH);
    const float t = std::clamp(slider.normalizedValue(), 0.0f, 1.0f);
    const bool live = slider.IsInteractable();
    // The margin takes at most a quarter of the height on each side, so even a thin bar keeps half
    // its height for the fill.
    const float inset = std::min(2.0f * scale, box.height() * 0.25f);
    const float rounding = std::min(8.0f * scale, 0.5f * box.height());
    const Color fillColor = hovered_ == &slider && live ? Color{0.45f, 0.68f, 1.0f, 1} : Color{0.25f, 0.5f, 0.87f, 1};
    // The fill's right end, also used as the handle's centre. For a bar 100 wide with an inset of
    // 2, t = 0.5 gives 2 + 96 * 0.5 = 50 from the left edge.
    const ImVec2 fillMax{box.min.x + inset + (box.width() - 2 * inset) * t, box.max.y - inset};
    // At zero there is no fill, but a slider that can be dragged still gets its handle at the left
    // end.
    if (t > 0.0f)
        draw.AddRectFilled({box.min.x + inset, box.min.y + inset}, fillMax, ToU32(fillColor, alpha), rounding);
    if (live) {
        // Only a slider the player can drag gets a handle; a read-out bar stays a bar.
        const float r = std::max(box.height() * 0.6f, 6.0f * scale);
        draw.AddCircleFilled({fillMax.x, box.center().y}, r, ToU32({0.95f, 0.95f, 0.95f, 1}, alpha));
        draw.AddCircle({fillMax.x, box.center().y}, r, ToU32({0, 0, 0, 0.6f}, alpha), 0, std::max(1.0f, scale));
    }
}

// ---------------------------------------------------------------- text

void HudPainter::PaintText(ImDrawList& draw, const Text& text, const Rect& rect, float alpha, float scale,
                           float screenH) {
    if (text.text.empty() || !font_) return;
    // A label on a button nobody can press fades with its button.
    if (const Button* b = ButtonAbove(text); b && !b->IsInteractable()) alpha *= 0.5f;
    // The fade goes into the base colour here, because the drawing below takes its colours from
    // the runs and does not apply alpha again.
    ParseRichText(text.text, {text.color.r, text.color.g, text.color.b, text.color.a * alpha}, runs_);

    const float baseSize = std::max(1.0f, static_cast<float>(text.fontSize) * scale);
    words_.clear();
    // Both flags outlive a run. A space at the end of one run therefore still separates it from
    // the next, and a word whose colour changes halfway stays joined.
    bool pendingSpace = false, pendingBreak = false;
    for (size_t r = 0; r < runs_.size(); ++r) {
        const std::string_view s = runs_[r].text;
        // A run size of zero or less means the run sets none, so the label's size applies.
        const float size = runs_[r].size > 0.0f ? runs_[r].size * scale : baseSize;
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == ' ' || s[i] == '\t') {
                pendingSpace = true;
                ++i;
                continue;
            }
            if (s[i] == '\n') {
                // A newline discards spaces waiting before it. Several in a row set the same flag
                // and make one break.
                pendingBreak = true;
                pendingSpace = false;
                ++i;
                continue;
            }
            size_t j = i;
            while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n') ++j;
            Word w;
            w.run = static_cast<int>(r);
            w.begin = static_cast<std::uint32_t>(i);
            w.end = static_cast<std::uint32_t>(j);
            w.size = size;
            // Measured without a wrap width, at the run's own size. The lines are broken below
            // from these widths, not by ImGui.
            w.width = font_->CalcTextSizeA(size, FLT_MAX, 0.0f, s.data() + i, s.data() + j).x;
            w.spaceBefore = pendingSpace;
            w.breakBefore = pendingBreak;
            words_.push_back(w);
            pendingSpace = pendingBreak = false;
            i = j;
        }
    }
    if (words_.empty()) return;

    // Lines break at spaces when a word would run past the rectangle, and at newlines.
    const Box box = ToBox(rect, screenH);
    const float maxWidth = box.width();
    lineWidths_.clear();
    lineHeights_.clear();
    float lineWidth = 0.0f;
    for (Word& w : words_) {
        // A space takes up width only after something on the same line.
        const float space = w.spaceBefore && lineWidth > 0.0f ? font_->CalcTextSizeA(w.size, FLT_MAX, 0.0f, " ").x
                                                              : 0.0f;
        // Wrapping needs a space before the word and something already on the line. A single word
        // that is too long therefore runs past the rectangle uncut. With a width of 100, a line at
        // 70, a space of 5 and a word of 30 come to 105, so the word moves down.
        const bool wrap = lineWidth > 0.0f && w.spaceBefore && lineWidth + space + w.width > maxWidth;
        // The empty list makes the first word open the first line, so back() below is always
        // valid.
        if (lineWidths_.empty() || w.breakBefore || wrap) {
            // A line's width is known only when the next one starts, so it is stored then; the
            // last line is closed after the loop.
            if (!lineWidths_.empty()) lineWidths_.back() = lineWidth;
            lineWidths_.push_back(0.0f);
            lineHeights_.push_back(baseSize);
            lineWidth = 0.0f;
            // The space at a break is dropped, or the drawing pass would indent the new line and
            // spoil its centring.
            w.spaceBefore = false;
        } else if (w.spaceBefore && lineWidth <= 0.0f) {
            w.spaceBefore = false;
        }
        // A line is as high as its largest word, and at least the label's own size.
        lineHeights_.back() = std::max(lineHeights_.back(), w.size);
        lineWidth += (w.spaceBefore ? space : 0.0f) + w.width;
        w.line = static_cast<int>(lineWidths_.size()) - 1;
    }
    lineWidths_.back() = lineWidth;

    float total = 0.0f;
    for (float h : lineHeights_) total += h;
    // Centred both ways, as the game's labels are laid out for.
    float y = box.min.y + (box.height() - total) * 0.5f;
    float x = 0.0f;
    int line = -1;
    for (const Word& w : words_) {
        if (w.line != line) {
            // Moves down by the height of the line just finished; the first line has none before
            // it.
            if (line >= 0) y += lineHeights_[static_cast<size_t>(line)];
            line = w.line;
            // Each line is centred by its own width. A line wider than the rectangle sticks out
            // equally on both sides.
            x = box.min.x + (box.width() - lineWidths_[static_cast<size_t>(line)]) * 0.5f;
        } else if (w.spaceBefore) {
            x += font_->CalcTextSizeA(w.size, FLT_MAX, 0.0f, " ").x;
        }
        const TextRun& run = runs_[static_cast<size_t>(w.run)];
        const char* begin = run.text.data() + w.begin;
        const char* end = run.text.data() + w.end;
        const ImVec2 at{x, y + lineHeights_[static_cast<size_t>(line)] - w.size};
        // A halo against the city behind: dark around light text, light around dark text.
        const float o = std::max(1.0f, w.size * 0.06f);
        const Color halo = Luminance(run.color) < 0.2f ? Color{1, 1, 1, 0.35f * run.color.a}
                                                       : Color{0, 0, 0, 0.8f * run.color.a};
        const ImU32 haloCol = ToU32(halo);
        const ImVec2 offsets[4] = {{-o, -o}, {o, -o}, {-o, o}, {o, o}};
        // The four diagonal copies go first so that the text itself lies on top of them.
        for (const ImVec2& d : offsets) draw.AddText(font_, w.size, {at.x + d.x, at.y + d.y}, haloCol, begin, end);
        const ImU32 col = ToU32(run.color);
        draw.AddText(font_, w.size, at, col, begin, end);
        // Bold is imitated by a second copy shifted a little to the right. The word's measured
        // width does not include the shift.
        if (run.bold) draw.AddText(font_, w.size, {at.x + o * 0.6f, at.y}, col, begin, end);
        x += w.width;
    }
}

// ---------------------------------------------------------------- minimap

void HudPainter::RefreshLanes(World& world) {
    // The streets are scene data: read once per scene, and again now and then while none were found.
    const bool newScene = lanesSceneLoad_ != world.sceneLoadCount();
    // The counter runs only while the scene is unchanged and no lanes are known. After an empty
    // search the next 59 calls return here and the 60th searches again.
    if (!newScene && (!lanes_.empty() || --laneRetryFrames_ > 0)) return;
    lanesSceneLoad_ = world.sceneLoadCount();
    laneRetryFrames_ = 60;
    lanes_.clear();
    lanePoints_.clear();
    containers_.clear();
    world.FindObjectsOfType(containers_);
    for (const WaypointContainer* c : containers_) {
        Lane lane;
        // All lanes share one point array, and each keeps only its first index and its count.
        lane.first = static_cast<int>(lanePoints_.size());
        for (int i = 0; i < c->pointCount(); ++i) {
            const Vector3 p = c->PointPosition(i);
            // Height is dropped, so the vector's y holds the world's z from here on.
            lanePoints_.push_back({p.x, p.z});
        }
        lane.count = static_cast<int>(lanePoints_.size()) - lane.first;
        // A lane needs two points to form a segment. The points of a shorter one are taken out
        // again, so the shared array holds only points that some lane uses.
        if (lane.count >= 2) lanes_.push_back(lane);
        else
            lanePoints_.resize(static_cast<size_t>(lane.first));
    }
    containers_.clear();
}

void HudPainter::CollectMapObjects(World& world) {
    if (mapObjectsCollected_) return;
    mapObjectsCollected_ = true;
    MapMarker::FindShown(world, markers_);
    routes_.clear();
    FindAllShown(world, ScreenRole::MinimapRoute, routeObjects_);
    // Only enabled lines are listed, so a route object that is shown with its line switched off
    // stays off the map.
    for (SceneObject* o : routeObjects_)
        if (LineRenderer* line = o->GetComponent<LineRenderer>(); line && line->enabled()) routes_.push_back(line);
}

void HudPainter::PaintMap(World& world, ImDrawList& draw, const Widget& widget, const Rect& rect, float alpha,
                          float scale, float screenH) {
    const MinimapView* view = widget.GetComponent<MinimapView>();
    // The widget's own view sets how much of the world fits across the map; without one the
    // painter's default applies.
    const float span = view ? view->metresAcross : mapSpan;
    const Box panel = ToBox(rect, screenH);
    // The span is divided by below, so zero or less paints no map.
    if (span <= 0.0f) return;
    // A panel sliding in from the edge shows its map in the part on screen.
    const Box box{{std::max(panel.min.x, 0.0f), std::max(panel.min.y, 0.0f)},
                  {std::min(panel.max.x, static_cast<float>(screenW_)), std::min(panel.max.y, screenH)}};
    if (box.width() <= 0.0f || box.height() <= 0.0f) return;
    CollectMapObjects(world);
    const SceneObject* officer = FindShown(world, ScreenRole::Officer);
    const SceneObject* car = FindShown(world, ScreenRole::PatrolCar);
    // The map centres on the officer, then on the patrol car, then on the world's origin when
    // neither is shown.
    const Vector3 centre = officer ? officer->transform.position() : car ? car->transform.position() : Vector3{};
    // Taken from the full panel, not the visible part, so the scale holds while the panel slides
    // in. A panel 200 pixels wide over 100 metres gives 2.
    const float k = panel.width() / span;  // pixels per metre
    // What is up on the map: north, or where the camera looks, so a turn on the map is a turn on the street.
    float upX = 0.0f, upZ = 1.0f;
    if (view && view->turnsWithView)
        if (const Camera* camera = Camera::Main(world)) {
            const Vector3 f = camera->transform().forward();
            const float len = std::sqrt(f.x * f.x + f.z * f.z);
            // A camera that looks straight down has almost no direction on the ground. North then
            // stays up, and the division by nearly zero is avoided.
            if (len > 1e-3f) upX = f.x / len, upZ = f.z / len;
        }
    const auto toScreenDir = [&](float dx, float dz) {
        // Splits a ground direction into its parts across and along the map's up direction; the
        // minus sign turns up into smaller y. With north up, (0, 1) gives (0, -1). With east up,
        // the same north gives (-1, 0), to the left.
        return ImVec2{dx * upZ - dz * upX, -(dx * upX + dz * upZ)};
    };
    // The middle of the visible part, so the centred position stays in view while the panel is
    // partly off screen.
    const ImVec2 c = box.center();
    const auto toScreen = [&](float x, float z) {
        const ImVec2 d = toScreenDir(x - centre.x, z - centre.z);
        return ImVec2{c.x + d.x * k, c.y + d.y * k};
    };
    const float inset = 3.0f * scale;

    // Everything up to the matching pop is held inside the frame.
    draw.PushClipRect({box.min.x + inset, box.min.y + inset}, {box.max.x - inset, box.max.y - inset}, true);
    RefreshLanes(world);
    const ImU32 laneCol = ToU32({0.62f, 0.64f, 0.68f, 0.9f}, alpha);
    // About a lane wide, so the two lanes of a street merge into one road.
    const float laneThickness = std::max(2.0f * scale, 4.0f * k);
    const ImVec2 clipMin{box.min.x + inset, box.min.y + inset}, clipMax{box.max.x - inset, box.max.y - inset};
    for (const Lane& lane : lanes_) {
        // The bound keeps both ends within one lane. Without it the last point would be joined to
        // the first point of the next lane.
        for (int i = lane.first; i + 1 < lane.first + lane.count; ++i) {
            const Vector2 a = lanePoints_[static_cast<size_t>(i)], b = lanePoints_[static_cast<size_t>(i + 1)];
            ImVec2 from = toScreen(a.x, a.y), to = toScreen(b.x, b.y);
            // Cut to the panel here rather than leaving it to the scissor: the city is far bigger than the map.
            if (ClipSegment(from, to, clipMin, clipMax)) draw.AddLine(from, to, laneCol, laneThickness);
        }
    }

    // Routes over the streets, about a road wide however wide they are drawn in the city.
    for (const LineRenderer* line : routes_) {
        const size_t n = line->positions.size();
        if (n < 2) continue;
        const auto point = [&](size_t i) {
            // The index wraps so that the closing segment of a loop can ask for point n and get
            // point 0.
            const Vector3 p = line->positions[i % n];
            return line->useWorldSpace ? p : line->transform().TransformPoint(p);
        };
        // The line's own alpha is replaced by 1, so a route that is faint in the city is still
        // plain on the map, and only the panel's fade applies.
        const ImU32 col = ToU32({line->color.r, line->color.g, line->color.b, 1.0f}, alpha);
        // The upper limit is raised to the lower one where needed, because std::clamp requires
        // them in order: on a wide map the lane thickness can be 2 * scale, below the minimum of
        // 2.5 * scale.
        const float thickness = std::clamp(line->width * k, 2.5f * scale, std::max(2.5f * scale, laneThickness));
        // Four points make four segments when the line is closed and three when it is open.
        const size_t segments = line->loop ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const Vector3 a = point(i), b = point(i + 1);
            ImVec2 from = toScreen(a.x, a.z), to = toScreen(b.x, b.z);
            if (ClipSegment(from, to, clipMin, clipMax)) draw.AddLine(from, to, col, thickness);
        }
    }

    // Markers off the map sit on its edge as arrowheads pointing the way.
    const ImVec2 lo{box.min.x + inset * 3, box.min.y + inset * 3}, hi{box.max.x - inset * 3, box.max.y - inset * 3};
    for (const MapMarker* m : markers_) {
        const Vector3 p = m->MapPosition();
        const ImVec2 exact = toScreen(p.x, p.z);
        // Tested against the smaller box, so a marker close to the frame already counts as off the
        // map and gets an arrowhead.
        const bool inside = exact.x >= lo.x && exact.x <= hi.x && exact.y >= lo.y && exact.y <= hi.y;
        // Each axis is held separately, so a marker far off diagonally ends up in a corner.
        const ImVec2 at{std::clamp(exact.x, lo.x, hi.x), std::clamp(exact.y, lo.y, hi.y)};
        const float r = (inside ? 5.0f : 4.0f) * scale;
        if (m->hollow) {
            // The dark ring is thicker than the coloured one on the same radius, so it shows as a
            // thin edge on both sides.
            draw.AddCircle(at, r + scale, ToU32({0, 0, 0, 0.7f}, alpha), 0, 3.0f * scale);
            draw.AddCircle(at, r + scale, ToU32(m->color, alpha), 0, 2.0f * scale);
        } else {
            draw.AddCircleFilled(at, r + scale, ToU32({0, 0, 0, 0.7f}, alpha));
            draw.AddCircleFilled(at, r, ToU32(m->color, alpha));
        }
        if (!inside) {
            // The arrowhead points from the map's centre to the true position. The held position
            // would give a wrong direction near the corners.
            const float dx = exact.x - c.x, dy = exact.y - c.y, len = std::sqrt(dx * dx + dy * dy);
            if (len > 1e-3f) {
                const ImVec2 d{dx / len, dy / len}, side{-d.y, d.x};
                // The tip lies 2.2 r from the marker's middle and the base one r out, at the rim
                // of a filled dot.
                const ImVec2 tip{at.x + d.x * r * 2.2f, at.y + d.y * r * 2.2f};
                ImVec2 head[3] = {tip, {at.x + d.x * r + side.x * r, at.y + d.y * r + side.y * r},
                                  {at.x + d.x * r - side.x * r, at.y + d.y * r - side.y * r}};
                FillConvex(draw, head, 3, ToU32(m->color, alpha));
            }
        }
    }

    // The player's arrow: the officer, or the patrol car he sits in.
    const auto paintArrow = [&](const Vector3& where, const Vector3& forward, float r, ImU32 fill) {
        // The heading goes through the same turn as the map, so the arrow stays right on a map
        // that follows the camera.
        const ImVec2 d = toScreenDir(forward.x, forward.z);
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // A heading with almost no part on the ground points up instead of dividing by nearly
        // zero.
        const ImVec2 dir = len > 1e-4f ? ImVec2{d.x / len, d.y / len} : ImVec2{0, -1};
        const ImVec2 side{-dir.y, dir.x};
        const ImVec2 at = toScreen(where.x, where.z);
        ImVec2 arrow[3] = {{at.x + dir.x * r, at.y + dir.y * r},
                           {at.x - dir.x * r * 0.6f + side.x * r * 0.7f, at.y - dir.y * r * 0.6f + side.y * r * 0.7f},
                           {at.x - dir.x * r * 0.6f - side.x * r * 0.7f, at.y - dir.y * r * 0.6f - side.y * r * 0.7f}};
        // The fill may reverse the points, which does no harm to the closed outline drawn from
        // them next.
        FillConvex(draw, arrow, 3, fill);
        draw.AddPolyline(arrow, 3, ToU32({0, 0, 0, 0.8f}, alpha), ImDrawFlags_Closed, std::max(1.0f, scale));
    };
    // The car comes before the officer, so his arrow stays on top when both are at the same spot.
    if (car) {
        const ImVec2 at = toScreen(car->transform.position().x, car->transform.position().z);
        // The white disc reaches 1.5 * scale beyond the blue one and is seen as a ring.
        draw.AddCircleFilled(at, 6.0f * scale, ToU32({1, 1, 1, 0.9f}, alpha));
        draw.AddCircleFilled(at, 4.5f * scale, ToU32({0.15f, 0.4f, 1.0f, 1}, alpha));
        // Without the officer on foot the car is the player: its nose shows which way it drives.
        if (!officer) {
            const Vector3 f = car->transform.forward();
            const ImVec2 d = toScreenDir(f.x, f.z);
            const float len = std::sqrt(d.x * d.x + d.y * d.y);
            if (len > 1e-4f) {
                const ImVec2 dir{d.x / len, d.y / len}, side{-dir.y, dir.x};
                const float r = 6.0f * scale;
                // The disc ends at 6 * scale. The nose starts at 6.6 and ends at 12, so it stays
                // clear of the ring.
                ImVec2 nose[3] = {{at.x + dir.x * r * 2.0f, at.y + dir.y * r * 2.0f},
                                  {at.x + dir.x * r * 1.1f + side.x * r * 0.7f, at.y + dir.y * r * 1.1f + side.y * r * 0.7f},
                                  {at.x + dir.x * r * 1.1f - side.x * r * 0.7f, at.y + dir.y * r * 1.1f - side.y * r * 0.7f}};
                FillConvex(draw, nose, 3, ToU32({1, 1, 1, 0.95f}, alpha));
            }
        }
    }
    if (officer) paintArrow(centre, officer->transform.forward(), 10.0f * scale, ToU32({1.0f, 0.85f, 0.2f, 1}, alpha));

    // A map that turns says where north is.
    if (view && view->turnsWithView && font_) {
        // The world's +z direction is north; sent through the map's turn, it tells on which side
        // the letter belongs.
        const ImVec2 n = toScreenDir(0.0f, 1.0f);
        // Half the shorter side less a margin, so the letter moves on a circle around the centre.
        // At scale 1 in a box 200 wide and high that is 100 - 12.8 = 87.2 pixels.
        const float size = 16.0f * scale, reach = std::min(box.width(), box.height()) * 0.5f - size * 0.8f;
        const ImVec2 at{c.x + n.x * reach, c.y + n.y * reach};
        const ImVec2 textSize = font_->CalcTextSizeA(size, FLT_MAX, 0.0f, "N");
        draw.AddCircleFilled(at, size * 0.7f, ToU32({0.05f, 0.07f, 0.12f, 0.85f}, alpha));
        draw.AddText(font_, size, {at.x - textSize.x * 0.5f, at.y - textSize.y * 0.5f}, ToU32({1, 1, 1, 1}, alpha),
                     "N");
    }
    // The frame follows the pop because it runs along the panel's edge, outside the inset clip.
    draw.PopClipRect();
    draw.AddRect(panel.min, panel.max, ToU32({1, 1, 1, 0.5f}, alpha), std::min(8.0f * scale, panel.width() * 0.25f), 0,
                 std::max(1.0f, 2.0f * scale));
}

// ---------------------------------------------------------------- key hints

bool HudPainter::HintsOverlapWidgets(ImVec2 min, ImVec2 max, float screenH) const {
    const float screenArea = static_cast<float>(screenW_) * screenH;
    for (const DrawnWidget& d : widgets_) {
        // Only what is seen counts: plain layout widgets are invisible, and screen-wide backdrops cover
        // the hints on purpose.
        if (d.alpha <= 0.0f || d.rect.width * d.rect.height > screenArea * 0.5f) continue;
        // Of the remaining widgets, only images and texts can block the strip; layout widgets do
        // not.
        if (!dynamic_cast<const Image*>(d.widget) && !dynamic_cast<const Text*>(d.widget)) continue;
        const Box b = ToBox(d.rect, screenH);
        // The comparisons are strict, so boxes that merely share an edge do not overlap.
        if (b.min.x < max.x && b.max.x > min.x && b.min.y < max.y && b.max.y > min.y) return true;
    }
    return false;
}

void HudPainter::PaintKeyHints(World& world, ImDrawList& draw, float width, float height) {
    const HudMode mode = ModeOf(world);
    const bool padLast = world.input.padUsedLast();
    // The texts are rebuilt only when the mode, the input device or the bindings change. The last
    // test covers the first frame, when the remembered values may already match although the list
    // is still empty.
    if (mode != hintsMode_ || padLast != hintsPad_ || KeyBindingsVersion() != hintsVersion_ ||
        (hints_.empty() && mode != HudMode::None)) {
        hintsMode_ = mode;
        hintsPad_ = padLast;
        hintsVersion_ = KeyBindingsVersion();
        KeyHintsFor(mode, hints_, padLast);
    }
    if (hints_.empty() || !font_) return;

    // The player's interface scale grows the hints with the widgets.
    const float s = std::max(0.75f, height / 720.0f) * world.device().interfaceScale();
    // Here pad is the padding around a caption and has nothing to do with the game controller.
    const float size = 17.0f * s, pad = 5.0f * s, gap = 12.0f * s, rowGap = 4.0f * s;
    // At 1280 wide with s = 1 a row may take 486.4 pixels; on a narrow screen the floor of 200 * s
    // applies.
    const float maxWidth = std::max(width * 0.38f, 200.0f * s);
    const float rowHeight = size + 2 * pad;
    // Two passes over the same chips: the first finds the rows' widths, the second draws them centred.
    float rowWidths[8] = {};
    int rows = 1;
    float x = 0.0f;
    for (const KeyHint& h : hints_) {
        const float keyW = font_->CalcTextSizeA(size, FLT_MAX, 0.0f, h.keys.data(), h.keys.data() + h.keys.size()).x;
        const float labelW =
            font_->CalcTextSizeA(size, FLT_MAX, 0.0f, h.label.data(), h.label.data() + h.label.size()).x;
        // A chip is the key cap with padding on both sides, one more padding, then the label: a
        // key of 30 and a label of 40 with a pad of 5 take 85.
        const float chip = keyW + 2 * pad + pad + labelW;
        // A chip wider than the limit still goes on an empty row, so no row is left blank. The
        // limit of 8 matches the array; further chips stay on the last row and make it longer.
        if (x > 0.0f && x + gap + chip > maxWidth && rows < 8) {
            rowWidths[rows - 1] = x;
            ++rows;
            x = 0.0f;
        }
        x += (x > 0.0f ? gap : 0.0f) + chip;
    }
    // The loop stores a row's width only when it starts the next one, so the last is stored here.
    rowWidths[rows - 1] = x;
    float widest = 0.0f;
    for (int r = 0; r < rows; ++r) widest = std::max(widest, rowWidths[r]);

    // Two rows at s = 1 take 2 * 27 + 4 = 58 pixels; the strip adds one pad above and one below.
    const float stripH = static_cast<float>(rows) * rowHeight + static_cast<float>(rows - 1) * rowGap;
    // Along the bottom, or along the top when the bottom is taken by buttons; the widgets cover it otherwise.
    const float left = (width - widest) * 0.5f - pad * 2, right = (width + widest) * 0.5f + pad * 2;
    ImVec2 stripMin{left, height - stripH - pad * 3};
    ImVec2 stripMax{right, height - pad};
    if (HintsOverlapWidgets(stripMin, stripMax, height)) {
        const ImVec2 topMin{left, pad}, topMax{right, pad * 3 + stripH};
        // The strip moves up only if the top is free. If both places are taken it stays at the
        // bottom.
        if (!HintsOverlapWidgets(topMin, topMax, height)) {
            stripMin = topMin;
            stripMax = topMax;
        }
    }
    draw.AddRectFilled(stripMin, stripMax, IM_COL32(10, 12, 20, 150), 6.0f * s);

    int row = 0;
    x = 0.0f;
    float rowX = (width - rowWidths[0]) * 0.5f;
    float rowY = stripMin.y + pad;
    for (const KeyHint& h : hints_) {
        const char* keys = h.keys.data();
        const float keyW = font_->CalcTextSizeA(size, FLT_MAX, 0.0f, keys, keys + h.keys.size()).x;
        const float labelW =
            font_->CalcTextSizeA(size, FLT_MAX, 0.0f, h.label.data(), h.label.data() + h.label.size()).x;
        const float chip = keyW + 2 * pad + pad + labelW;
        // This must break rows exactly as the first pass did, or the widths used for centring
        // would belong to other rows. A row index below 7 is the same limit as a count below 8.
        if (x > 0.0f && x + gap + chip > maxWidth && row < 7) {
            ++row;
            x = 0.0f;
            rowX = (width - rowWidths[row]) * 0.5f;
            rowY += rowHeight + rowGap;
        }
        // The gap goes before each chip but the first of a row, as it was counted in the first
        // pass.
        if (x > 0.0f) x += gap;
        const ImVec2 keyMin{rowX + x, rowY};
        const ImVec2 keyMax{keyMin.x + keyW + 2 * pad, rowY + rowHeight};
        draw.AddRectFilled(keyMin, keyMax, IM_COL32(235, 235, 240, 235), 4.0f * s);
        draw.AddText(font_, size, {keyMin.x + pad, rowY + pad}, IM_COL32(15, 18, 30, 255), keys, keys + h.keys.size());
        const ImVec2 labelAt{keyMax.x + pad, rowY + pad};
        // A dark copy one pixel down and to the right keeps the light label readable where the
        // translucent strip lies over a bright scene.
        draw.AddText(font_, size, {labelAt.x + 1, labelAt.y + 1}, IM_COL32(0, 0, 0, 200), h.label.data(),
                     h.label.data() + h.label.size());
        draw.AddText(font_, size, labelAt, IM_COL32(240, 240, 240, 255), h.label.data(),
                     h.label.data() + h.label.size());
        x += chip;
    }
}

// ---------------------------------------------------------------- touch joystick

Rect HudPainter::JoystickArea(int screenW, int screenH) {
    // Scaled like the game's canvases, halfway between width and height of a 1280x720 layout.
    const float s = std::sqrt(std::max(1.0f, static_cast<float>(screenW)) / 1280.0f *
                              std::max(1.0f, static_cast<float>(screenH)) / 720.0f);
    // At 1280 by 720 s is 1, so the area starts 50 pixels from the left and bottom edges and is
    // 180 wide. At 2560 by 720 s is the root of 2, about 1.41, and the radius about 127.
    const float radius = 90.0f * s, margin = 50.0f * s;
    return {margin, margin, 2 * radius, 2 * radius};
}

void HudPainter::PaintJoystick(World& world, ImDrawList& draw, float height) {
    // The stick is drawn only while the object with this role is shown.
    if (!FindShown(world, ScreenRole::TouchStick)) return;
    const Rect area = JoystickArea(screenW_, screenH_);
    // The area is measured from the bottom left like the widgets' rectangles, so it needs the same
    // flip.
    const ImVec2 c = ToBox(area, height).center();
    const float r = area.width * 0.5f;
    draw.AddCircleFilled(c, r, IM_COL32(20, 24, 36, 90), 48);
    draw.AddCircle(c, r, IM_COL32(240, 240, 245, 170), 48, std::max(1.5f, r * 0.03f));
    const Vector2 v = world.input.virtualStick();
    // Up on the stick is forward: screen y runs down.
    const ImVec2 knob{c.x + v.x * r * 0.6f, c.y - v.y * r * 0.6f};
    // At full deflection the knob's centre is 0.6 r out, and with its own radius of 0.38 r it
    // reaches 0.98 r, just within the base.
    draw.AddCircleFilled(knob, r * 0.38f, IM_COL32(240, 240, 245, 200), 32);
    draw.AddCircle(knob, r * 0.38f, IM_COL32(0, 0, 0, 120), 32, std::max(1.0f, r * 0.02f));
}
