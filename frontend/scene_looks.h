#pragma once
// How each renderer's look kind looks, built from the unit primitives. Pure geometry: the renderer draws the
// parts, tests can count and place them.
#include <vector>

#include "frontend/mesh_builder.h"
#include "frontend/view_math.h"
#include "platform/base/color.h"

class Renderer;

struct DrawPart {
    MeshKind mesh = MeshKind::Box;
    Mat4 model;
    Color color;
    Color emission{0, 0, 0, 1};  ///< added after lighting; a black colour with emission draws unlit
};

// What a look needs beyond the renderer: presentation time and, for figures, how they move.
struct LookState {
    double time = 0.0;       ///< real seconds; turns rotors and swings legs
    float walkSpeed = 0.0f;  ///< metres per second the figure moves
    float walkPhase = 0.0f;  ///< radians of the stride
    bool seated = false;
    bool aiming = false;
};

// Appends the parts of one renderer. `object` places the renderer's object (position, rotation, scale);
// the renderer's size is in the object's own metres.
void AppendLook(const Renderer& renderer, const Mat4& object, const LookState& state, std::vector<DrawPart>& out);
