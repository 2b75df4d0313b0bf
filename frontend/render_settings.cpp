/*
 * Works out plain values for the renderer: a fixed set of limits per quality level, and the sky
 * colours, light direction and night amount for an hour. SkyAt derives these from the sun's
 * elevation, blending with Mix and Smooth.
 */
#include "frontend/render_settings.h"

#include <algorithm>
#include <cmath>

namespace {
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}
// Smoothstep: 0 up to edge0, 1 from edge1 on, eased between. The edges must differ, or it divides
// by zero.
float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
}  // namespace

RenderQuality QualityFor(int level) {
    RenderQuality q;
    // Levels outside 0 to 2 take the nearest one.
    switch (std::clamp(level, 0, 2)) {
        case 0:
            q.shadowMapSize = 0;
            q.drawDistance = 180.0f;
            q.detail = 0;
            q.detailDistance = 0.0f;
            q.maxLights = 0;
            break;
        case 1:
            q.shadowMapSize = 1024;
            q.shadowTaps = 1;
            q.shadowInterval = 2;
            q.shadowRadius = 45.0f;
            q.drawDistance = 240.0f;
            q.detail = 1;
            q.detailDistance = 90.0f;
            q.maxLights = 4;
            break;
        default:
            q.shadowMapSize = 2048;
            q.shadowTaps = 2;
            q.shadowInterval = 2;
            q.shadowRadius = 70.0f;
            q.drawDistance = 300.0f;
            q.detail = 2;
            q.detailDistance = 160.0f;
            q.maxLights = 8;
            break;
    }
    return q;
}

SkyState SkyAt(float hour) {
    hour = std::fmod(hour, 24.0f);
    // fmod keeps the sign, so an hour of -1 is still -1 here and becomes 23.
    if (hour < 0.0f) hour += 24.0f;
    // The sun rises at six and sets at eighteen, crossing the south at noon; tilted so noon is not straight up.
    const float angle = (hour - 6.0f) / 12.0f * Mathf::PI;
    const float elevation = std::sin(angle);
    const Vector3 sun = Vector3{-std::cos(angle) * 0.7f, elevation, -0.22f}.normalized();
    SkyState s;
    const float day = Smooth(-0.12f, 0.18f, elevation);
    // The evening colour peaks at an elevation of 0.2 and is gone at 0 and from 0.5 up, so it
    // tints both morning and evening.
    const float dusk = Smooth(0.0f, 0.2f, elevation) * (1.0f - Smooth(0.2f, 0.5f, elevation));
    s.night = 1.0f - day;
    // At night the moon stands opposite, high in the sky, and lights in cold blue.
    s.toSun = day > 0.02f ? sun : Vector3{0.35f, 0.8f, 0.45f}.normalized();
    const Color noon{0.98f, 0.93f, 0.82f, 1}, evening{1.0f, 0.62f, 0.35f, 1}, moon{0.16f, 0.19f, 0.28f, 1};
    s.sunColor = Mix(moon, Mix(noon, evening, dusk), day);
    s.skyAmbient = Mix({0.09f, 0.11f, 0.19f, 1}, {0.46f, 0.52f, 0.62f, 1}, day);
    s.groundAmbient = Mix({0.05f, 0.05f, 0.07f, 1}, {0.26f, 0.25f, 0.22f, 1}, day);
    s.zenith = Mix({0.01f, 0.02f, 0.07f, 1}, {0.25f, 0.45f, 0.78f, 1}, day);
    s.horizon = Mix(Mix({0.05f, 0.07f, 0.14f, 1}, {0.72f, 0.8f, 0.88f, 1}, day), {0.95f, 0.6f, 0.4f, 1}, dusk * 0.7f);
    return s;
}

float HourAfter(float startHour, bool cycle, double seconds) {
    if (!cycle) return startHour;
    // One hour per 60 seconds, wrapped at midnight: 23.5 after 90 s is 25, so 1. Doubles keep
    // precision over long play.
    return static_cast<float>(std::fmod(static_cast<double>(startHour) + seconds / 60.0, 24.0));
}
