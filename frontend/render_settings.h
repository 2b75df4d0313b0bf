#pragma once
// The plain values the 3D pass runs by: what a quality level buys and how the sky and sun look at an hour
// of the day. No OpenGL here, so tests can check them.
#include "platform/base/color.h"
#include "platform/base/math.h"

// What one quality level (0 low, 1 medium, 2 high) draws.
struct RenderQuality {
    int shadowMapSize = 0;        ///< texels a side; 0 draws no shadows
    int shadowTaps = 0;           ///< filter taps a side, each a bilinear comparison of 2 x 2 texels
    int shadowInterval = 1;       ///< the map is drawn again every this many frames
    float shadowRadius = 0.0f;    ///< metres round the view the shadow map covers
    float drawDistance = 300.0f;  ///< metres; the fog has closed in by then
    int detail = 2;               ///< 0 bare shapes, 1 furniture and roof details near, 2 all of it
    float detailDistance = 0.0f;  ///< metres within which the small parts (furniture, roof boxes) are drawn
    int maxLights = 0;            ///< lamps and headlights lighting the scene at night
};

RenderQuality QualityFor(int level);

// The sun, the sky and the ambient light at an hour (0..24, wrapping).
struct SkyState {
    Vector3 toSun;     ///< unit vector towards the sun (or the moon at night, dimmer)
    Color sunColor;    ///< direct light
    Color skyAmbient;  ///< light from above
    Color groundAmbient;
    Color zenith;
    Color horizon;
    float night = 0.0f;  ///< 0 full day .. 1 full night: lamps, headlights and lit windows follow it
};

SkyState SkyAt(float hour);

// The hour shown after `seconds` of play from `startHour`; a cycle passes an hour a real minute.
float HourAfter(float startHour, bool cycle, double seconds);
