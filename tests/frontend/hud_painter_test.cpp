/*
 * Paints HUD scenes without a window and judges the result by the vertices ImGui produces. Scene
 * builds a canvas in a TestWorld, Paint runs HudPainter inside one short-lived ImGui frame, and
 * BoundsOf picks out the vertices of one colour to give their box and alpha. Each element under
 * test therefore needs a colour of its own, or its box would take in other things. Layouts are
 * written with the origin at the bottom left, while the vertices have it at the top left, so
 * expected heights are turned over.
 */
#include <gtest/gtest.h>

#include <imgui/imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "frontend/hud_painter.h"
#include "platform/base/device.h"
#include "platform/kits/lane_network.h"
#include "platform/kits/map_marker.h"
#include "platform/scene/camera.h"
#include "platform/scene/presentation.h"
#include "platform/scene/render.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {

// One headless ImGui frame: a context with the default font built, no renderer.
class ImGuiFrame {
public:
    ImGuiFrame(float width, float height) : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;  // no settings file left behind
        io.DisplaySize = {width, height};
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Fetching the pixels builds the font atlas, which NewFrame needs. The pixels themselves
        // are not used, as nothing is uploaded.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
    }
    ~ImGuiFrame() { ImGui::DestroyContext(context_); }
    // The destructor destroys the context, so a copy would destroy it a second time.
    ImGuiFrame(const ImGuiFrame&) = delete;
    ImGuiFrame& operator=(const ImGuiFrame&) = delete;

    // Ends the frame and returns every vertex ImGui would hand to the renderer.
    std::vector<ImDrawVert> Render() {
        ImGui::Render();
        // The draw data belongs to the context and dies with it, so the vertices are copied out.
        std::vector<ImDrawVert> out;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int i = 0; data && i < data->CmdListsCount; ++i) {
            const ImDrawList* list = data->CmdLists[i];
            out.insert(out.end(), list->VtxBuffer.Data, list->VtxBuffer.Data + list->VtxBuffer.Size);
        }
        return out;
    }

private:
    ImGuiContext* context_;
};

struct Rgba {
    int r, g, b, a;
};
// Red is in the lowest byte and alpha in the highest: 0xff0000ff is opaque red.
Rgba Unpack(ImU32 c) {
    return {static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff), static_cast<int>((c >> 16) & 0xff),
            static_cast<int>(c >> 24)};
}
// Colours start as floats and end as bytes, so each channel may be off by one through rounding.
bool SameRgb(ImU32 c, int r, int g, int b, int tolerance = 1) {
    const Rgba v = Unpack(c);
    return std::abs(v.r - r) <= tolerance && std::abs(v.g - g) <= tolerance && std::abs(v.b - b) <= tolerance;
}

// The bounding box of the opaque-ish vertices of one colour (anti-aliasing fringes have alpha 0).
struct Bounds {
    // These starting values mean nothing was found: the minimum lies above the maximum and the
    // alpha is -1. Check count before using the box.
    int count = 0;
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    int alpha = -1;
};
Bounds BoundsOf(const std::vector<ImDrawVert>& verts, int r, int g, int b, int minAlpha = 1) {
    Bounds out;
    for (const ImDrawVert& v : verts) {
        if (!SameRgb(v.col, r, g, b) || Unpack(v.col).a < minAlpha) continue;
        ++out.count;
        out.minX = std::min(out.minX, v.pos.x);
        out.minY = std::min(out.minY, v.pos.y);
        out.maxX = std::max(out.maxX, v.pos.x);
        out.maxY = std::max(out.maxY, v.pos.y);
        // The highest alpha is kept, so fainter vertices of the same colour do not hide the
        // strength of the fill.
        out.alpha = std::max(out.alpha, Unpack(v.col).a);
    }
    return out;
}

// Anchor and pivot are fractions of the parent and of the widget, with y growing upwards; position
// and size are in canvas units. At the reference size, position (20, 30), size 200 x 100 and zero
// anchor and pivot give screen x 20 to 220 and y 590 to 690.
struct Layout {
    Vector2 anchor{0.5f, 0.5f};
    Vector2 position;
    Vector2 size{100, 100};
    Vector2 pivot{0.5f, 0.5f};
};

// A HUD canvas laid out for 1280x720 that scales between width and height, like the game's.
struct Scene {
    TestWorld world;
    Transform* canvas = nullptr;

    Scene() {
        // The device has the canvas's reference size, so one layout unit is one pixel unless a
        // test changes it.
        world.device().SetScreenSize(1280, 720);
        SceneObject* c = world.CreateObject("HUD");
        auto* cv = c->AddComponent<Canvas>();
        cv->referenceResolution = {1280, 720};
        cv->matchWidthOrHeight = 0.5f;
        canvas = &c->transform;
    }

    template <class T = Image>
    T* Add(const char* name, Transform* parent, const Layout& l, Color color) {
        T* w = world.CreateObject(name, parent ? parent : canvas)->AddComponent<T>();
        // With both anchors at the same point the widget does not stretch with its parent, and
        // sizeDelta is simply its size.
        w->anchorMin = w->anchorMax = l.anchor;
        w->anchoredPosition = l.position;
        w->sizeDelta = l.size;
        w->pivot = l.pivot;
        w->color = color;
        return w;
    }

    std::vector<ImDrawVert> Paint(float width, float height, HudPainter& painter) {
        ImGuiFrame frame(width, height);
        // The frame must exist before the background list can be asked for, and Render has to run
        // before the frame goes out of scope at the return.
        painter.Paint(world, *ImGui::GetBackgroundDrawList(), width, height);
        return frame.Render();
    }
    std::vector<ImDrawVert> Paint(float width = 1280, float height = 720) {
        // A new painter for each call, so nothing set on or kept by an earlier one can influence
        // the picture.
        HudPainter painter;
        return Paint(width, height, painter);
    }
};

constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

}  // namespace

TEST(HudPainter, AHiddenPanelDrawsNothing) {
    Scene s;
    Image* panel = s.Add("Panel", nullptr, {{0.5f, 0.5f}, {}, {300, 200}}, kGreen);
    s.Add<Text>("Label", &panel->transform(), {{0.5f, 0.5f}, {}, {300, 50}}, kRed)->text = "hello";
    panel->gameObject()->SetActive(false);
    // The label is active itself; it has to vanish because its parent is switched off.
    EXPECT_TRUE(s.Paint().empty());

    panel->gameObject()->SetActive(true);
    const auto verts = s.Paint();
    EXPECT_GT(BoundsOf(verts, 0, 255, 0).count, 0);
    EXPECT_GT(BoundsOf(verts, 255, 0, 0).count, 0);

    // A switched-off canvas hides its whole tree too.
    s.canvas->gameObject()->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_TRUE(s.Paint().empty());
}

TEST(HudPainter, AShownPanelFillsItsAnchoredRectOnEveryScreenSize) {
    struct Case {
        const char* name;
        Layout layout;
        float width, height;
        float minX, minY, maxX, maxY;  // ImGui pixels, origin top left
    };
    // The width factor is 1.5 and the height factor 1. Halfway is taken between their logarithms,
    // which gives the square root of 1.5, about 1.2247, and not the average 1.25. The 110 units
    // from the right edge become about 134.7 pixels, so the panel starts near x 1785.3.
    const float k = std::sqrt(1.5f);  // 1920x720 against 1280x720, halfway between width and height
    const Case cases[] = {
        {"bottom left at the reference size", {{0, 0}, {20, 30}, {200, 100}, {0, 0}}, 1280, 720, 20, 590, 220, 690},
        {"bottom left at twice the size", {{0, 0}, {20, 30}, {200, 100}, {0, 0}}, 2560, 1440, 40, 1180, 440, 1380},
        {"top right at the reference size", {{1, 1}, {-10, -10}, {100, 50}, {1, 1}}, 1280, 720, 1170, 10, 1270, 60},
        {"top right on a wide screen",
         {{1, 1}, {-10, -10}, {100, 50}, {1, 1}},
         1920,
         720,
         1920 - 110 * k,
         10 * k,
         1920 - 10 * k,
         60 * k},
        {"centred at twice the size",
         {{0.5f, 0.5f}, {0, 0}, {300, 200}, {0.5f, 0.5f}},
         2560,
         1440,
         980,
         520,
         1580,
         920},
    };
    for (const Case& c : cases) {
        Scene s;
        // The device size and the size passed to Paint must agree, since the layout and the
        // drawing both depend on the screen.
        s.world.device().SetScreenSize(static_cast<int>(c.width), static_cast<int>(c.height));
        s.Add("Panel", nullptr, c.layout, kGreen);
        const Bounds b = BoundsOf(s.Paint(c.width, c.height), 0, 255, 0);
        ASSERT_GT(b.count, 0) << c.name;
        EXPECT_NEAR(b.minX, c.minX, 1.0f) << c.name;
        EXPECT_NEAR(b.minY, c.minY, 1.0f) << c.name;
        EXPECT_NEAR(b.maxX, c.maxX, 1.0f) << c.name;
        EXPECT_NEAR(b.maxY, c.maxY, 1.0f) << c.name;
        EXPECT_EQ(b.alpha, 255) << c.name;
    }
}

TEST(HudPainter, LaterWidgetsAreDrawnOverEarlierOnesAndHigherCanvasesOverLower) {
    Scene s;
    s.Add("Back", nullptr, {{0.5f, 0.5f}, {}, {300, 200}}, kGreen);
    s.Add("Front", nullptr, {{0.5f, 0.5f}, {}, {100, 100}}, kRed);
    SceneObject* top = s.world.CreateObject("Top");
    top->AddComponent<Canvas>()->sortingOrder = 5;
    // Created first in the tree walk, yet on top through its canvas order.
    s.world.CreateObject("Over", &top->transform)->AddComponent<Image>()->color = {0, 0, 1, 1};
    const auto verts = s.Paint();
    int firstGreen = -1, firstRed = -1, firstBlue = -1;
    // ImGui appends vertices in drawing order, so the first index of a colour tells when it was
    // drawn, and what comes later covers what came before.
    for (int i = 0; i < static_cast<int>(verts.size()); ++i) {
        const ImU32 c = verts[static_cast<size_t>(i)].col;
        if (firstGreen < 0 && SameRgb(c, 0, 255, 0)) firstGreen = i;
        if (firstRed < 0 && SameRgb(c, 255, 0, 0)) firstRed = i;
        if (firstBlue < 0 && SameRgb(c, 0, 0, 255)) firstBlue = i;
    }
    // A colour that was never drawn stays at -1 and fails one of the comparisons below, so green
    // alone needs a check of its own.
    ASSERT_GE(firstGreen, 0);
    EXPECT_LT(firstGreen, firstRed);
    EXPECT_LT(firstRed, firstBlue);
}

TEST(HudPainter, AColourTagChangesTheColourOfItsWordsOnly) {
    const auto paintText = [](const char* text) {
        // A scene for each text, so that both are laid out from the same start and their vertex
        // counts can be compared.
        Scene s;
        s.Add<Text>("Label", nullptr, {{0.5f, 0.5f}, {}, {600, 60}}, kWhite)->text = text;
        return s.Paint();
    };
    const auto tagged = paintText("plain <color=#FF0000>red</color>");
    const auto untagged = paintText("plain red");
    EXPECT_GT(BoundsOf(tagged, 255, 0, 0).count, 0);
    EXPECT_GT(BoundsOf(tagged, 255, 255, 255).count, 0);
    EXPECT_EQ(BoundsOf(untagged, 255, 0, 0).count, 0);
    // The tag itself is never drawn: both texts have the same glyphs.
    EXPECT_EQ(tagged.size(), untagged.size());
    const Bounds red = BoundsOf(tagged, 255, 0, 0, 255), white = BoundsOf(tagged, 255, 255, 255, 255);
    EXPECT_GT(red.minX, white.maxX - 1.0f) << "the red word follows the plain one";

    // Colours can be given by name as well as by number; yellow must come out as full red and
    // green with no blue.
    const auto named = paintText("Bonus EXP: <color=yellow>x2</color>");
    EXPECT_GT(BoundsOf(named, 255, 255, 0).count, 0);
}

TEST(HudPainter, TextIsCentredInItsRectAndScalesWithFontSizeAndScreen) {
    // Returns the box of the glyph quads, so the checks measure drawn letters and not the label's
    // rect.
    const auto glyphBounds = [](int fontSize, float width, float height) {
        Scene s;
        s.world.device().SetScreenSize(static_cast<int>(width), static_cast<int>(height));
        auto* t = s.Add<Text>("Label", nullptr, {{0.5f, 0.5f}, {}, {600, 100}}, kWhite);
        t->text = "Hello";
        t->fontSize = fontSize;
        return BoundsOf(s.Paint(width, height), 255, 255, 255);
    };
    const Bounds small = glyphBounds(24, 1280, 720);
    const Bounds large = glyphBounds(48, 1280, 720);
    const Bounds bigScreen = glyphBounds(24, 2560, 1440);
    ASSERT_GT(small.count, 0);
    EXPECT_NEAR((small.minX + small.maxX) / 2, 640.0f, 2.0f);
    // The height gets more slack than the width: "Hello" has no letter below the baseline, so its
    // glyphs do not fill the line evenly around the middle.
    EXPECT_NEAR((small.minY + small.maxY) / 2, 360.0f, 6.0f);
    // Twice the font size and twice the screen must each double the width of the word; the 3
    // pixels allow for rounded glyph sizes.
    EXPECT_NEAR(large.maxX - large.minX, 2 * (small.maxX - small.minX), 3.0f);
    EXPECT_NEAR(bigScreen.maxX - bigScreen.minX, 2 * (small.maxX - small.minX), 3.0f);
    EXPECT_GT(small.maxX - small.minX, 40.0f) << "24 layout units must be drawn large enough to read";
}

TEST(HudPainter, LongTextWrapsInsideItsRect) {
    Scene s;
    auto* t = s.Add<Text>("Label", nullptr, {{0.5f, 0.5f}, {}, {200, 200}}, kWhite);
    t->text = "a long sentence that cannot fit on one line of this narrow label";
    const Bounds b = BoundsOf(s.Paint(), 255, 255, 255);
    ASSERT_GT(b.count, 0);
    // The label is 200 units wide and centred on x 640, so its text has to stay between 540 and
    // 740.
    EXPECT_GE(b.minX, 540.0f - 1.0f);
    EXPECT_LE(b.maxX, 740.0f + 1.0f);
    EXPECT_GT(b.maxY - b.minY, 24.0f * 2) << "several lines";
}

TEST(HudPainter, CanvasGroupAlphaReachesEveryChildsVertices) {
    struct Case {
        float outer, inner;
        int alpha;
    };
    // Alphas multiply down the tree: 0.5 alone gives 128 of 255, and 0.5 inside 0.5 gives 0.25,
    // which is 64.
    for (const Case c : {Case{1.0f, 1.0f, 255}, Case{0.5f, 1.0f, 128}, Case{0.5f, 0.5f, 64}}) {
        Scene s;
        // Both parents are fully transparent themselves, so the vertices measured belong to the
        // image and the text below them.
        Image* outer = s.Add("Outer", nullptr, {{0.5f, 0.5f}, {}, {400, 400}}, {0, 0, 0, 0});
        outer->gameObject()->AddComponent<CanvasGroup>()->alpha = c.outer;
        Image* inner = s.Add("Inner", &outer->transform(), {{0.5f, 0.5f}, {}, {300, 300}}, {0, 0, 0, 0});
        inner->gameObject()->AddComponent<CanvasGroup>()->alpha = c.inner;
        s.Add("Image", &inner->transform(), {{0.5f, 0.5f}, {-50, 0}, {100, 100}}, kGreen);
        s.Add<Text>("Text", &inner->transform(), {{0.5f, 0.5f}, {50, 0}, {100, 40}}, kRed)->text = "A";
        const auto verts = s.Paint();
        EXPECT_NEAR(BoundsOf(verts, 0, 255, 0).alpha, c.alpha, 1) << c.outer << " x " << c.inner;
        EXPECT_NEAR(BoundsOf(verts, 255, 0, 0).alpha, c.alpha, 1) << c.outer << " x " << c.inner;
    }
    Scene s;
    Image* faded = s.Add("Faded", nullptr, {{0.5f, 0.5f}, {}, {400, 400}}, kGreen);
    faded->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.0f;
    // At zero alpha the panel must add no vertices at all, not merely invisible ones.
    EXPECT_TRUE(s.Paint().empty());
}

namespace {
// Two buttons side by side, each on its own image with a label.
struct TwoButtons : Scene {
    Button* left = nullptr;
    Button* right = nullptr;
    TwoButtons() {
        world.CreateObject("EventSystem")->AddComponent<UIEventSystem>();
        left = Make("Left", -200);
        right = Make("Right", 200);
    }
    // The buttons are 200 wide and centred 200 to either side of x 640, so they cover 340 to 540
    // and 740 to 940, at y 320 to 400. That is why x 640 can tell them apart in the checks.
    Button* Make(const char* name, float x) {
        World::BuildScope scope(world);
        Image* image = Add(name, nullptr, {{0.5f, 0.5f}, {x, 0}, {200, 80}}, kWhite);
        auto* b = image->gameObject()->AddComponent<Button>();
        b->normalColor = {1, 1, 1, 1};
        Add<Text>("Label", &image->transform(), {{0.5f, 0.5f}, {}, {200, 80}}, kRed)->text = "GO";
        return b;
    }
    // The widest alpha and the brightest channel of the button background's vertices left of the middle.
    static Rgba BackgroundOf(const std::vector<ImDrawVert>& verts, bool leftSide) {
        Rgba best{0, 0, 0, 0};
        for (const ImDrawVert& v : verts) {
            if ((v.pos.x < 640) != leftSide || v.pos.y < 320 || v.pos.y > 400) continue;
            const Rgba c = Unpack(v.col);
            if (c.r != c.g || c.g != c.b) continue;  // only the grey-to-white background
            // The strongest alpha wins and brightness breaks a tie, so the fill is chosen over its
            // fainter edge. If no grey vertex lies in that half, all four values stay 0.
            if (c.a > best.a || (c.a == best.a && c.r > best.r)) best = c;
        }
        return best;
    }
};
}  // namespace

TEST(HudPainter, ANonInteractableButtonAndItsLabelAreDimmed) {
    TwoButtons s;
    s.right->interactable = false;
    const auto verts = s.Paint();
    const Rgba live = TwoButtons::BackgroundOf(verts, true), dead = TwoButtons::BackgroundOf(verts, false);
    EXPECT_EQ(live.a, 255);
    EXPECT_EQ(live.r, 255);
    // The image is white, so the result is the disabled colour itself: a grey of about 0.78, which
    // is 199 of 255, at half alpha.
    EXPECT_NEAR(dead.a, 128, 1);  // the button's disabled colour
    EXPECT_NEAR(dead.r, 199, 1);
    int liveLabel = 0, deadLabel = 0;
    for (const ImDrawVert& v : verts)
        if (SameRgb(v.col, 255, 0, 0) && Unpack(v.col).a > 0) (v.pos.x < 640 ? liveLabel : deadLabel) = Unpack(v.col).a;
    EXPECT_EQ(liveLabel, 255);
    EXPECT_NEAR(deadLabel, 128, 1);

    // A group that is not interactable dims the buttons under it the same way.
    TwoButtons g;
    // The group sits on the canvas, above both buttons, while their own interactable flags stay
    // on.
    g.canvas->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
    EXPECT_NEAR(TwoButtons::BackgroundOf(g.Paint(), true).a, 128, 1);
}

TEST(HudPainter, AButtonLightsUpUnderThePointerAndDarkensWhilePressed) {
    TwoButtons s;
    // A mid grey leaves room in both directions; from white, lighting up could not be seen.
    s.left->targetGraphic->color = {0.5f, 0.5f, 0.5f, 1};
    s.right->targetGraphic->color = {0.5f, 0.5f, 0.5f, 1};
    s.world.Frame();
    const int idle = TwoButtons::BackgroundOf(s.Paint(), true).r;
    EXPECT_NEAR(idle, 128, 1);

    // (440, 360) is the centre of the left button. It lies at half the screen height, so it does
    // not matter which way y counts.
    s.world.input.SetMousePosition({440, 360});  // over the left button
    // The pointer state changes when the world runs a frame, so each change of input needs one
    // before the next Paint.
    s.world.Frame();
    const auto hovered = s.Paint();
    EXPECT_GT(TwoButtons::BackgroundOf(hovered, true).r, idle + 10);
    EXPECT_NEAR(TwoButtons::BackgroundOf(hovered, false).r, idle, 1) << "only the button under the pointer";

    const auto litEdge = [](const std::vector<ImDrawVert>& verts) {
        int n = 0;
        // Counts white vertices at alpha 204, four fifths of full, on the left side. Each
        // comparison adds 0 or 1.
        for (const ImDrawVert& v : verts) n += SameRgb(v.col, 255, 255, 255) && Unpack(v.col).a == 204 && v.pos.x < 640;
        return n;
    };
    EXPECT_GT(litEdge(hovered), 0);

    s.world.input.SetMouseButton(0, true);
    s.world.Frame();
    // Checked before painting, so a press that never reached the button is not mistaken for a
    // drawing fault.
    ASSERT_TRUE(s.left->isPressed());
    const auto pressed = s.Paint();
    EXPECT_LT(TwoButtons::BackgroundOf(pressed, true).r, idle);
    EXPECT_EQ(litEdge(pressed), 0) << "held, it looks pushed in rather than lit";

    // A button nobody can press does not answer the pointer.
    s.world.input.SetMouseButton(0, false);
    s.world.Frame();
    s.left->interactable = false;
    EXPECT_LT(TwoButtons::BackgroundOf(s.Paint(), true).r, idle);
}

TEST(HudPainter, ASliderFillsTheShareOfItsValue) {
    for (const float value : {0.25f, 0.75f}) {
        Scene s;
        Image* track = s.Add("Bar", nullptr, {{0, 0}, {100, 100}, {400, 20}, {0, 0}}, {0.2f, 0.2f, 0.25f, 1});
        auto* slider = track->gameObject()->AddComponent<Slider>();
        slider->interactable = false;
        slider->SetValue(value);
        // The fill has a colour of its own, apart from the dark track, so its box gives the filled
        // part alone.
        const Bounds fill = BoundsOf(s.Paint(), 64, 128, 222);
        ASSERT_GT(fill.count, 0) << value;
        EXPECT_NEAR(fill.minX, 102.0f, 1.0f);
        // The track covers x 100 to 500 and the fill keeps 2 pixels from each end, which leaves
        // 396. A value of 0.25 therefore ends at 201 and 0.75 at 399.
        EXPECT_NEAR(fill.maxX, 102.0f + 396.0f * value, 1.0f) << value;
    }
}

TEST(HudPainter, ImagesDrawOnlyTheirFilledShare) {
    Scene s;
    Image* timer = s.Add("Timer", nullptr, {{0, 0}, {100, 100}, {200, 50}, {0, 0}}, kGreen);
    timer->fillAmount = 0.5f;
    const Bounds half = BoundsOf(s.Paint(), 0, 255, 0);
    // The image is 200 wide from x 100 and fills from the left, so one half ends at 200.
    EXPECT_NEAR(half.minX, 100.0f, 1.0f);
    EXPECT_NEAR(half.maxX, 200.0f, 1.0f);
    timer->fillAmount = 0.0f;
    EXPECT_TRUE(s.Paint().empty());
}

TEST(HudPainter, SpritesItRecognisesBecomeIconsInsideTheirRect) {
    // Whether any vertex of the picture lies at the rect's top left corner, where a plain rectangle reaches.
    const auto paintSprite = [](const char* sprite, Bounds& bounds) {
        Scene s;
        Image* icon = s.Add("Icon", nullptr, {{0, 0}, {100, 100}, {80, 80}, {0, 0}}, kGreen);
        icon->sprite = sprite;
        const auto verts = s.Paint();
        // Set before the loop, because the loop may return early and the caller still reads the
        // bounds.
        bounds = BoundsOf(verts, 0, 255, 0);
        // The rect reaches from 100 to 180 above the bottom, so its top left corner is at (100,
        // 540) on screen. A shape that keeps 6 pixels away from it cannot be the plain rectangle.
        for (const ImDrawVert& v : verts)
            if (Unpack(v.col).a > 0 && std::abs(v.pos.x - 100.0f) < 6.0f && std::abs(v.pos.y - 540.0f) < 6.0f)
                return true;
        return false;
    };
    Bounds b;
    EXPECT_TRUE(paintSprite("photo_01", b)) << "a picture it does not know is a plain rectangle";
    for (const char* sprite : {"icon_pause", "arrow_left", "siren", "horn", "car", "radar", "rank_badge_3"}) {
        EXPECT_FALSE(paintSprite(sprite, b)) << sprite << " should be a shape, not the rectangle";
        ASSERT_GT(b.count, 0) << sprite;
        EXPECT_GE(b.minX, 99.0f) << sprite;
        EXPECT_LE(b.maxX, 181.0f) << sprite;
        // Heights are turned over here: 180 above the bottom is y 540 and 100 is y 620, each with
        // one pixel of slack.
        EXPECT_GE(b.minY, 720.0f - 181.0f) << sprite;
        EXPECT_LE(b.maxY, 720.0f - 99.0f) << sprite;
    }
}

namespace {
// The map panel in the game's place, an officer at the origin facing north, one street running east.
struct MapScene : Scene {
    Image* map = nullptr;
    SceneObject* officer = nullptr;
    static constexpr Color kStreet{0.62f, 0.64f, 0.68f, 0.9f};

    MapScene() {
        map = Add("Map", nullptr, {{0, 0}, {170, 170}, {300, 300}}, {0.1f, 0.15f, 0.1f, 0.85f});
        // The painter finds the panel and the officer by the role they are marked with.
        MarkShownAs(map->gameObject(), ScreenRole::Minimap);
        officer = MarkShownAs(world.CreateObject("Officer"), ScreenRole::Officer);
        auto* lane = world.CreateObject("Lane")->AddComponent<WaypointContainer>();
        // The lane is 200 m long and so overshoots a map of 150 m on both sides, which lets the
        // tests see it cut at the panel's edges.
        lane->AddPoint({-100, 0, 10}, Quaternion::identity());
        lane->AddPoint({100, 0, 10}, Quaternion::identity());
    }
    MapMarker* AddMarker(Vector3 at, Color color) {
        SceneObject* o = world.CreateObject("Marker");
        o->transform.SetPosition(at);
        auto* m = o->AddComponent<MapMarker>();
        m->color = color;
        return m;
    }
};
}  // namespace

TEST(HudPainter, TheMapPanelShowsStreetsMarkersAndTheOfficerCentredOnHim) {
    MapScene s;
    s.AddMarker({40, 0, 0}, {1, 0, 1, 1});    // 40 m east: on the map
    s.AddMarker({5000, 0, 0}, {0, 1, 1, 1});  // far east: held on the edge
    HudPainter painter;
    painter.mapSpan = 150.0f;  // 2 pixels a metre on the 300 pixel panel
    const auto verts = s.Paint(1280, 720, painter);
    // The panel spans x 20..320, y 400..700 on screen; its centre (170, 550) is the officer.
    const Bounds street = BoundsOf(verts, 158, 163, 173);
    ASSERT_GT(street.count, 0);
    EXPECT_NEAR((street.minY + street.maxY) / 2, 550.0f - 20.0f, 1.5f) << "10 m north is 20 pixels up";
    EXPECT_GE(street.minX, 20.0f - 2.0f);
    EXPECT_LE(street.maxX, 320.0f + 2.0f) << "cut to the panel";
    EXPECT_LT(street.minX, 30.0f) << "and drawn across it";

    const Bounds near = BoundsOf(verts, 255, 0, 255);
    ASSERT_GT(near.count, 0);
    // 40 m at 2 pixels a metre is 80 pixels to the right of the officer.
    EXPECT_NEAR((near.minX + near.maxX) / 2, 170.0f + 80.0f, 1.0f);
    EXPECT_NEAR((near.minY + near.maxY) / 2, 550.0f, 1.0f);
    const Bounds far = BoundsOf(verts, 0, 255, 255);
    ASSERT_GT(far.count, 0);
    // At scale this marker would be 10000 pixels away. It must stay inside the right edge, within
    // the last 30 pixels.
    EXPECT_LE(far.maxX, 320.0f);
    EXPECT_GT(far.minX, 290.0f);

    const Bounds officer = BoundsOf(verts, 255, 217, 51);
    ASSERT_GT(officer.count, 0);
    EXPECT_NEAR((officer.minX + officer.maxX) / 2, 170.0f, 2.0f);
    EXPECT_LT(officer.minY, 550.0f - 6.0f) << "the arrow points north, up the screen";

    // Walking east moves the street and the marker west on the map.
    s.officer->transform.SetPosition({40, 0, 0});
    // The officer now stands where the marker is, so the marker must land on the centre of the
    // panel.
    const Bounds moved = BoundsOf(s.Paint(1280, 720, painter), 255, 0, 255);
    EXPECT_NEAR((moved.minX + moved.maxX) / 2, 170.0f, 1.0f);
}

TEST(HudPainter, TheMapShowsThePatrolCarWhereItStandsAndCentresOnItWithoutAnOfficer) {
    MapScene s;
    HudPainter painter;
    painter.mapSpan = 150.0f;  // 2 pixels a metre
    SceneObject* car = MarkShownAs(s.world.CreateObject("Car"), ScreenRole::PatrolCar);
    // 30 m west and 20 m north become 60 pixels to the left and 40 up, seen from the officer.
    car->transform.SetPosition({-30, 0, 20});
    const auto centreOf = [](const Bounds& b) { return ImVec2{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2}; };
    Bounds dot = BoundsOf(s.Paint(1280, 720, painter), 38, 102, 255);
    ASSERT_GT(dot.count, 0);
    EXPECT_NEAR(centreOf(dot).x, 170.0f - 60.0f, 1.0f);
    EXPECT_NEAR(centreOf(dot).y, 550.0f - 40.0f, 1.0f);
    // A switched-off officer counts as none, so the map centres on the car and its dot moves to
    // the middle of the panel.
    s.officer->SetActive(false);  // in the car, say
    dot = BoundsOf(s.Paint(1280, 720, painter), 38, 102, 255);
    ASSERT_GT(dot.count, 0);
    EXPECT_NEAR(centreOf(dot).x, 170.0f, 1.0f);
    EXPECT_NEAR(centreOf(dot).y, 550.0f, 1.0f);
}

TEST(HudPainter, AHiddenMapPanelDrawsNoMinimap) {
    MapScene s;
    s.AddMarker({10, 0, 0}, {1, 0, 1, 1});
    s.map->gameObject()->SetActive(false);
    const auto verts = s.Paint();
    // The street and the marker stand for the whole minimap: neither may be drawn when its panel
    // is hidden.
    EXPECT_EQ(BoundsOf(verts, 158, 163, 173).count, 0);
    EXPECT_EQ(BoundsOf(verts, 255, 0, 255).count, 0);
}

TEST(HudPainter, OnlyLinesMarkedAsARouteAreDrawnOnTheMapCutToThePanel) {
    MapScene s;
    HudPainter painter;
    painter.mapSpan = 150.0f;  // 2 pixels a metre
    // Both lines have the same shape and differ in colour, side and mark, so the mark alone can
    // explain why one is drawn and the other is not.
    const auto addLine = [&](Color color, float x, bool route) {
        SceneObject* o = s.world.CreateObject("Line");
        if (route) MarkShownAs(o, ScreenRole::MinimapRoute);
        auto* line = o->AddComponent<LineRenderer>();
        // From the officer's feet 30 m west, then north far past the panel's top.
        line->positions = {{0, 0.5f, 0}, {x, 0.5f, 0}, {x, 0.5f, 900}};
        line->width = 10.0f;
        line->color = color;
        return line;
    };
    LineRenderer* route = addLine({1, 0.5f, 0, 0.8f}, -30.0f, true);
    addLine({0.5f, 0, 1, 1}, 30.0f, false);

    const Bounds drawn = BoundsOf(s.Paint(1280, 720, painter), 255, 128, 0);
    ASSERT_GT(drawn.count, 0);
    EXPECT_NEAR(drawn.minX, 170.0f - 60.0f - 4.0f, 2.5f) << "the corner 30 m west, about a road wide";
    EXPECT_GE(drawn.minY, 400.0f - 2.0f) << "cut to the panel";
    EXPECT_LT(drawn.minY, 410.0f) << "and drawn up to its edge";
    EXPECT_NEAR(drawn.maxX, 170.0f, 2.5f) << "starting at the officer";
    EXPECT_EQ(BoundsOf(s.Paint(1280, 720, painter), 128, 0, 255).count, 0) << "an unmarked line is the city's own";

    // Switching off the component is enough; the object stays active and keeps its mark.
    route->SetEnabled(false);  // the mission is over
    EXPECT_EQ(BoundsOf(s.Paint(1280, 720, painter), 255, 128, 0).count, 0);
}

TEST(HudPainter, AMapThatTurnsWithTheViewPutsWhatTheCameraFacesUp) {
    MapScene s;
    s.AddMarker({40, 0, 0}, {1, 0, 1, 1});  // 40 m east
    auto* view = s.map->gameObject()->AddComponent<MinimapView>();
    view->metresAcross = 150.0f;  // 2 pixels a metre on the 300 pixel panel, whatever the painter's own span
    SceneObject* eye = s.world.CreateObject("Camera");
    eye->AddComponent<Camera>()->isMain = true;
    // The camera is turned before the first picture, so that picture also proves the turn has no
    // effect until turnsWithView is set.
    eye->transform.SetRotation(Quaternion::Euler(0, 90, 0));  // looking east
    const auto centreOf = [](const Bounds& b) { return ImVec2{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2}; };

    // North up, the painter's default: the marker east, the street 10 m north above the officer.
    auto verts = s.Paint();
    EXPECT_NEAR(centreOf(BoundsOf(verts, 255, 0, 255)).x, 170.0f + 80.0f, 1.0f);
    EXPECT_NEAR(centreOf(BoundsOf(verts, 158, 163, 173)).y, 550.0f - 20.0f, 1.5f);

    // Turning with the view: east is up, so north is to the left.
    view->turnsWithView = true;
    // The map turns a quarter to the left about the officer. The marker goes from 80 pixels right
    // of him to 80 above, at (170, 470), and the street from 20 above to 20 left, at x 150.
    verts = s.Paint();
    const ImVec2 marker = centreOf(BoundsOf(verts, 255, 0, 255));
    EXPECT_NEAR(marker.x, 170.0f, 1.0f);
    EXPECT_NEAR(marker.y, 550.0f - 80.0f, 1.0f);
    const Bounds street = BoundsOf(verts, 158, 163, 173);
    ASSERT_GT(street.count, 0);
    EXPECT_NEAR(centreOf(street).x, 170.0f - 20.0f, 1.5f);
    // A street still drawn from west to east would be as wide as the panel, not under 12 pixels.
    EXPECT_LT(street.maxX - street.minX, 12.0f) << "the east-west street runs up the map";
    const Bounds officer = BoundsOf(verts, 255, 217, 51);
    ASSERT_GT(officer.count, 0);
    EXPECT_LT(officer.minX, 170.0f - 6.0f) << "the officer faces north: his arrow points left";
    EXPECT_NEAR((officer.minY + officer.maxY) / 2, 550.0f, 2.0f);
}

TEST(HudPainter, AMarkerOffTheMapPointsTheWayFromItsEdge) {
    MapScene s;
    s.AddMarker({0, 0, -5000}, {1, 0, 1, 1});  // far south
    HudPainter painter;
    painter.mapSpan = 150.0f;
    const Bounds b = BoundsOf(s.Paint(1280, 720, painter), 255, 0, 255);
    ASSERT_GT(b.count, 0);
    // The marker lies due south, so holding it at the edge must not shift it sideways.
    EXPECT_NEAR((b.minX + b.maxX) / 2, 170.0f, 1.0f);
    EXPECT_LE(b.maxY, 700.0f) << "held inside the panel";
    EXPECT_GT(b.maxY, 690.0f);
    // The dot alone would be 8 pixels high; more than 10 means that an arrowhead has been added.
    EXPECT_GT(b.maxY - b.minY, 10.0f) << "a dot (8 pixels) and an arrowhead below it";
}

TEST(HudPainter, KeyHintsFollowWhatTheOfficerIsDoing) {
    Scene s;
    HudPainter painter;
    EXPECT_EQ(painter.ModeOf(s.world), HudMode::None);
    EXPECT_TRUE(s.Paint(1280, 720, painter).empty()) << "no officer, no hints (the menu)";

    MarkShownAs(s.world.CreateObject("Officer"), ScreenRole::Officer);
    EXPECT_EQ(painter.ModeOf(s.world), HudMode::OnFoot);
    const auto onFoot = s.Paint(1280, 720, painter);
    // The hints are found by their near-white text colour, 240 in all three channels.
    const Bounds strip = BoundsOf(onFoot, 240, 240, 240);
    ASSERT_GT(strip.count, 0);
    // The strip must lie below y 576 and between x 320 and 960, the middle half of the screen.
    EXPECT_GT(strip.minY, 720.0f * 0.8f) << "along the bottom";
    EXPECT_GT(strip.minX, 1280.0f * 0.25f);
    EXPECT_LT(strip.maxX, 1280.0f * 0.75f);

    SceneObject* controls = MarkShownAs(s.world.CreateObject("Controls"), ScreenRole::DrivingControls);
    EXPECT_EQ(painter.ModeOf(s.world), HudMode::Vehicle);
    // Other keys mean other glyphs, so a different number of vertices shows that the hints
    // changed.
    EXPECT_NE(s.Paint(1280, 720, painter).size(), onFoot.size());
    // The driving controls are still active at this point: flying takes precedence over driving,
    // and driving over being on foot.
    SceneObject* flying = MarkShownAs(s.world.CreateObject("Flying"), ScreenRole::FlyingControls);
    EXPECT_EQ(painter.ModeOf(s.world), HudMode::Helicopter);
    flying->SetActive(false);
    controls->SetActive(false);
    EXPECT_EQ(painter.ModeOf(s.world), HudMode::OnFoot);
    // An object merely named like the controls is nothing to the HUD.
    s.world.CreateObject("VehicleButtons");
    EXPECT_EQ(painter.ModeOf(s.world), HudMode::OnFoot);

    painter.showKeyHints = false;
    // With the hints off an officer alone draws nothing, so the vertices seen before were the
    // hints.
    EXPECT_TRUE(s.Paint(1280, 720, painter).empty());
}

TEST(HudPainter, AMapPanelPartlyOffScreenCentresTheOfficerInItsVisiblePart) {
    MapScene s;
    // At 0 the panel covers x -150 to 150. The part on screen is 0 to 150, so the officer belongs
    // at 75 and the street has to end near 150.
    s.map->anchoredPosition.x = 0.0f;  // where the panel starts its slide in: half past the left edge
    const auto verts = s.Paint();
    const Bounds officer = BoundsOf(verts, 255, 217, 51);
    ASSERT_GT(officer.count, 0);
    EXPECT_NEAR((officer.minX + officer.maxX) / 2, 75.0f, 2.0f);
    const Bounds street = BoundsOf(verts, 158, 163, 173);
    ASSERT_GT(street.count, 0);
    EXPECT_GE(street.minX, -2.0f);
    EXPECT_LE(street.maxX, 152.0f);
}

TEST(HudPainter, TheTouchJoystickShowsWithItsPanelAndItsKnobFollowsTheVirtualStick) {
    Scene s;
    MarkShownAs(s.world.CreateObject("Officer"), ScreenRole::Officer);
    SceneObject* panel = MarkShownAs(s.world.CreateObject("Stick"), ScreenRole::TouchStick);
    panel->SetActive(false);
    HudPainter painter;
    // Without the key hints, whatever is drawn here belongs to the joystick.
    painter.showKeyHints = false;
    EXPECT_TRUE(s.Paint(1280, 720, painter).empty());

    panel->SetActive(true);
    const Rect area = HudPainter::JoystickArea(1280, 720);
    // The area counts from the bottom left of the screen and scales with it, so twice the screen
    // doubles all four numbers. Its centre is 140 from the left and 140 above the bottom.
    EXPECT_EQ(area, (Rect{50, 50, 180, 180}));
    EXPECT_EQ(HudPainter::JoystickArea(2560, 1440), (Rect{100, 100, 360, 360}));
    const auto knobCentre = [&] {
        // The knob is the brightest fill: its vertices carry alpha 200.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const ImDrawVert& v : s.Paint(1280, 720, painter))
            if (SameRgb(v.col, 240, 240, 245) && Unpack(v.col).a == 200) {
                minX = std::min(minX, v.pos.x);
                maxX = std::max(maxX, v.pos.x);
                minY = std::min(minY, v.pos.y);
                maxY = std::max(maxY, v.pos.y);
            }
        return ImVec2{(minX + maxX) / 2, (minY + maxY) / 2};
    };
    const ImVec2 rest = knobCentre();
    EXPECT_NEAR(rest.x, 140.0f, 1.0f);
    EXPECT_NEAR(rest.y, 720.0f - 140.0f, 1.0f);
    s.world.input.SetVirtualStick({1.0f, 0.0f});
    // Full deflection moves the knob 54 pixels, three fifths of the area's 90 pixel radius.
    EXPECT_NEAR(knobCentre().x, 140.0f + 54.0f, 1.0f);
    s.world.input.SetVirtualStick({0.0f, 3.0f});  // beyond the ring: held at its edge
    // A stick of length 3 is held at length 1, so the knob moves 54 pixels and not 162. Pushing up
    // lowers y on screen.
    EXPECT_NEAR(knobCentre().y, 720.0f - 140.0f - 54.0f, 1.0f);
}

TEST(HudPainter, KeyHintsMoveToTheTopWhenButtonsTakeTheBottom) {
    Scene s;
    MarkShownAs(s.world.CreateObject("Officer"), ScreenRole::Officer);
    // Gives the top of the hint strip as a screen height, or -1 when no hints are drawn.
    const auto hintsTop = [&] {
        const Bounds b = BoundsOf(s.Paint(), 240, 240, 240);
        return b.count > 0 ? b.minY : -1.0f;
    };
    EXPECT_GT(hintsTop(), 600.0f);
    // The bar stands on the bottom edge, 60 high and from x 240 to 1040, right where the hints
    // would be.
    Image* bar = s.Add("BottomBar", nullptr, {{0.5f, 0}, {0, 0}, {800, 60}, {0.5f, 0}}, kGreen);
    EXPECT_LT(hintsTop(), 100.0f);
    // A full-screen backdrop does not push them about: it covers them.
    bar->gameObject()->SetActive(false);
    s.Add("Backdrop", nullptr, {{0.5f, 0.5f}, {}, {1280, 720}}, {0, 0, 0, 0.7f});
    EXPECT_GT(hintsTop(), 600.0f);
}

TEST(HudPainter, TheHudFontDrawsTextAtTheTextsOwnSize) {
    const auto glyphHeight = [](bool hudFont) {
        Scene s;
        auto* t = s.Add<Text>("Label", nullptr, {{0.5f, 0.5f}, {}, {600, 100}}, kWhite);
        // Capitals have no parts below the baseline, so the height measured is close to that of
        // the letters.
        t->text = "HIH";
        t->fontSize = 40;
        // The context is made by hand because the HUD font has to be added before the atlas is
        // built, and ImGuiFrame builds the atlas as soon as it is constructed.
        ImGuiContext* context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = {1280, 720};
        HudPainter painter;
        if (hudFont) {
            painter.font = HudPainter::AddFont(*io.Fonts);
            EXPECT_NE(painter.font, nullptr);
        }
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        painter.Paint(s.world, *ImGui::GetBackgroundDrawList(), 1280, 720);
        ImGui::Render();
        std::vector<ImDrawVert> verts;
        const ImDrawList* list = ImGui::GetBackgroundDrawList();
        // Copied before the context is destroyed, since the list belongs to it. The added font
        // goes with the context too, so this painter must not be used afterwards.
        verts.assign(list->VtxBuffer.Data, list->VtxBuffer.Data + list->VtxBuffer.Size);
        ImGui::DestroyContext(context);
        const Bounds b = BoundsOf(verts, 255, 255, 255, 255);
        return b.maxY - b.minY;
    };
    // Capitals stand most of the font size tall, whichever face draws them.
    for (const bool hudFont : {false, true}) {
        const float height = glyphHeight(hudFont);
        // At font size 40 the capitals must be between 20 and 42 pixels high, with the HUD font as
        // well as with ImGui's default.
        EXPECT_GT(height, 40.0f * 0.5f) << hudFont;
        EXPECT_LT(height, 40.0f * 1.05f) << hudFont;
    }
}
