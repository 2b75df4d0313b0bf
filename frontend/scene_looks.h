#pragma once
// How each renderer's look kind looks, built from the unit primitives. Pure geometry: the renderer draws the
// parts, tests can count and place them.
#include <vector>

#include "frontend/mesh_builder.h"
#include "frontend/view_math.h"
#include "platform/base/color.h"
#include "platform/scene/presentation.h"

class Renderer;

// How the shader paints a part's faces beyond its colour.
enum class Surface : std::uint8_t {
    Plain,
    Facade,  ///< walls with floors of windows (lit at night by chance) and shop fronts at street level
    Paving,  ///< slabs of a sidewalk
    Glass,   ///< reflects the sky
};

struct DrawPart {
    MeshKind mesh = MeshKind::Box;
    Mat4 model;
    Color color;
    Color emission{0, 0, 0, 1};  ///< added after lighting; a black colour with emission draws unlit
    Surface surface = Surface::Plain;
    float seed = 0.0f;         ///< 0..1, varies a facade's windows and shops
    bool castsShadow = true;  ///< false for flat ground pieces: they only receive, and cost the shadow pass most
};

// A lamp that lights its surroundings at night: a street lamp or a headlight.
struct LightSource {
    Vector3 position;
    Vector3 direction{0, -1, 0};
    Color color;
    float range = 12.0f;  ///< metres to where its light has faded out
    float cone = -1.0f;   ///< cosine of the half angle of a spot; -1 lights all round
};

// What a look needs beyond the renderer: presentation time and, for figures, how they move.
struct LookState {
    double time = 0.0;       ///< real seconds; turns rotors and swings legs
    float walkSpeed = 0.0f;  ///< metres per second the figure moves
    float walkPhase = 0.0f;  ///< radians of the stride
    bool seated = false;
    bool aiming = false;
    int detail = 2;        ///< the quality's detail: 0 bare shapes, 1 more, 2 all
    bool near = true;      ///< within the detail distance: small parts are drawn
    float night = 0.0f;    ///< 0 day .. 1 night: lamps and headlights on
    bool lamps = false;    ///< a vehicle whose lamps the logic drives (a parked car's stay dark)
    bool braking = false;  ///< a vehicle's brake lamps
    Indicator indicator = Indicator::Off;
};

// Appends the parts of one renderer. `object` places the renderer's object (position, rotation, scale);
// the renderer's size is in the object's own metres.
void AppendLook(const Renderer& renderer, const Mat4& object, const LookState& state, std::vector<DrawPart>& out);
// As above; lamps that light the scene at night go to `lights`.
void AppendLook(const Renderer& renderer, const Mat4& object, const LookState& state, std::vector<DrawPart>& out,
                std::vector<LightSource>& lights);
