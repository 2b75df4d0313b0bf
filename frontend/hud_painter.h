#pragma once
// The HUD of the desktop window: every shown interface widget of the scene, the minimap inside the map
// panel, a strip of key hints and the touch stick, drawn with Dear ImGui primitives into a draw list.
//
// Widget rectangles come from the platform's layout (origin bottom left); ImGui's is top left, so every
// y is flipped against the screen height here and nowhere else.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/hud_key_hints.h"
#include "frontend/hud_text.h"
#include "platform/base/math.h"
#include "platform/ui/ui.h"

struct ImDrawList;
struct ImVec2;
struct ImFont;
struct ImFontAtlas;
class LineRenderer;
class MapMarker;
class WaypointContainer;
class World;

class HudPainter {
public:
    // The objects the HUD treats specially carry a ShownAs mark (platform/scene/presentation.h).
    float mapSpan = 160.0f;  ///< metres across a map panel's width when its MinimapView does not say
    bool showKeyHints = true;
    float markerReach = 80.0f;  ///< metres from the officer within which a following marker stands over its target
    float markerHeight = 3.2f;  ///< metres over the target's origin the pin's point sits
    ImFont* font = nullptr;  ///< null: ImGui's current font

    // Adds the HUD's font to an atlas that is not built yet: a bold system face when one is installed,
    // else ImGui's default font at a size that stays sharp when scaled. Returns it for `font`.
    static ImFont* AddFont(ImFontAtlas& atlas);

    // Draws the HUD for a screen of width x height pixels. Needs a current ImGui frame.
    void Paint(World& world, ImDrawList& draw, float width, float height);
    // What the key hints show now, from the scene's state.
    HudMode ModeOf(World& world) const;
    // Where the on-screen joystick's ring lies (pixels, origin bottom left), for the window to read
    // touches in the same place the ring is drawn.
    static Rect JoystickArea(int screenW, int screenH);

private:
    struct Lane {
        int first = 0, count = 0;  // a range of lanePoints_
    };
    void PaintWidget(World& world, ImDrawList& draw, const DrawnWidget& drawn, float screenH);
    void PaintImage(ImDrawList& draw, const Image& image, const Rect& rect, float alpha, float scale, float screenH);
    void PaintSlider(ImDrawList& draw, const Slider& slider, const Rect& rect, float alpha, float scale, float screenH);
    void PaintText(ImDrawList& draw, const Text& text, const Rect& rect, float alpha, float scale, float screenH);
    void PaintMap(World& world, ImDrawList& draw, const Widget& widget, const Rect& rect, float alpha, float scale,
                  float screenH);
    void CollectMapObjects(World& world);
    void PaintMarkersOverTargets(World& world, ImDrawList& draw, float screenH);
    void PaintKeyHints(World& world, ImDrawList& draw, float width, float height);
    // The ring around the button the game controller's d-pad has reached, while the pad is in use.
    void PaintPadFocus(World& world, ImDrawList& draw, float height);
    void PaintJoystick(World& world, ImDrawList& draw, float height);
    bool HintsOverlapWidgets(ImVec2 min, ImVec2 max, float screenH) const;
    void RefreshLanes(World& world);
    float ScaleOf(const Widget& widget) const;

    std::vector<DrawnWidget> widgets_;
    std::vector<TextRun> runs_;
    struct Word {
        int run = 0;
        std::uint32_t begin = 0, end = 0;  // within the run's text
        float width = 0, size = 0;
        bool spaceBefore = false;
        bool breakBefore = false;
        int line = 0;
    };
    std::vector<Word> words_;
    std::vector<float> lineWidths_;
    std::vector<float> lineHeights_;
    std::vector<Vector2> lanePoints_;  // x, z of every lane point
    std::vector<Lane> lanes_;
    std::vector<WaypointContainer*> containers_;
    std::vector<MapMarker*> markers_;
    std::vector<LineRenderer*> routes_;
    std::vector<SceneObject*> routeObjects_;
    bool mapObjectsCollected_ = false;  // markers_ and routes_ hold this frame's
    int lanesSceneLoad_ = -1;
    int laneRetryFrames_ = 0;
    HudMode hintsMode_ = HudMode::None;
    bool hintsPad_ = false;
    unsigned hintsVersion_ = 0;
    std::vector<KeyHint> hints_;
    const Selectable* hovered_ = nullptr;
    int screenW_ = 0, screenH_ = 0;
    ImFont* font_ = nullptr;  // the font of the frame being painted
};
