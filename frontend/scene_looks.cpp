/*
 * Turns a renderer's look kind, size and materials into a list of simple parts (boxes, cylinders,
 * spheres) for the 3D pass to draw. Both AppendLook overloads lead to AppendLookTo, which wraps
 * the object's matrix, the output lists and the look state in a short-lived Look and hands it to
 * the builder for that kind. Builders work in the object's own metres with the origin at its
 * centre, y up and, for vehicles, +z as the front. Each part passes through Look::Part, which
 * applies the object's matrix and copies the current shadow flag, so a builder must set `casts`
 * before adding the parts it concerns. Variation comes from hashing positions, so what stands
 * still looks the same in each frame.
 */
#include "frontend/scene_looks.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/render.h"

namespace {
constexpr Color kDark{0.06f, 0.06f, 0.07f, 1};
constexpr Color kGlass{0.16f, 0.22f, 0.3f, 1};
constexpr Color kWhite{0.92f, 0.92f, 0.9f, 1};
constexpr Color kMarking{0.95f, 0.9f, 0.6f, 1};
constexpr Color kSkin{0.9f, 0.74f, 0.6f, 1};
constexpr Color kNoGlow{0, 0, 0, 1};

// Alpha is left alone, so dimming never makes a part transparent. Results are not clamped: a
// factor above one is used on purpose for strong glows.
Color Scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// The glow of a material while its emission is on; a black emission colour glows in the material's colour.
Color GlowOf(const Material& m) {
    // With emission off the emission colour is ignored, even if it is set.
    if (!m.emission) return kNoGlow;
    const Color& e = m.emissionColor;
    if (e.r + e.g + e.b < 1e-3f) return m.color;
    return e;
}

constexpr Color kAmber{1.0f, 0.55f, 0.08f, 1};
constexpr Color kLampLight{1.0f, 0.82f, 0.55f, 1};

// A number in 0..1 from a point, the same every frame: furniture and facades vary by where they stand.
float HashOf(float x, float y, float z) {
    // The large factor moves the sine's small differences into the fraction. Subtracting the floor
    // keeps negatives in range as well: -3.25 gives -3.25 + 4 = 0.75.
    const float h = std::sin(x * 12.9898f + y * 78.233f + z * 37.719f) * 43758.5453f;
    return h - std::floor(h);
}

// Holds references to the caller's matrix and output list, so it must not outlive the AppendLookTo
// call that builds it. That call fills the first four members by position, so their order matters.
struct Look {
    const Mat4& object;
    std::vector<DrawPart>& out;
    std::vector<LightSource>* lights = nullptr;
    const LookState* state = nullptr;
    bool casts = true;  // the parts appended now cast shadows

    // Scales the unit mesh to `size` along the mesh's own axes, turns it, moves it to `centre` and
    // then applies the object's matrix. For a turned part, `size` is therefore given before the
    // turn.
    void Part(MeshKind mesh, Vector3 centre, Vector3 size, Color color, Color glow = kNoGlow,
              Quaternion rotation = Quaternion::identity(), Surface surface = Surface::Plain, float seed = 0.0f) {
        // A part with no extent along some axis is dropped, so a renderer with a zero size leaves
        // out the parts derived from it.
        if (size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f) return;
        out.push_back({mesh, object * Mat4::Compose(centre, rotation, size), color, glow, surface, seed, casts});
    }
    void Rounded(Vector3 centre, Vector3 size, Color color, Color glow = kNoGlow, Surface surface = Surface::Plain) {
        Part(MeshKind::RoundedBox, centre, size, color, glow, Quaternion::identity(), surface);
    }
    Vector3 World(Vector3 local) const { return object.TransformPoint(local); }
    Vector3 WorldDirection(Vector3 local) const {
        // Subtracting the transformed origin cancels the object's position and leaves rotation and
        // scale; normalizing then removes the length that scale adds.
        return (object.TransformPoint(local) - object.TransformPoint({})).normalized();
    }
    void Light(Vector3 local, Vector3 localDirection, Color color, float range, float cone) {
        // Lamps become light sources only if the caller gave a list and it is dark enough. The
        // glow of the lamp's part is separate and is drawn either way.
        if (!lights || !state || state->night < 0.05f) return;
        lights->push_back({World(local), WorldDirection(localDirection), color, range, cone});
    }
    // Hashes the matrix's translation, so two buildings of equal size differ by place, and moving
    // one changes its windows and roof.
    float Seed() const { return HashOf(object.m[12], object.m[13], object.m[14]); }
    void Box(Vector3 centre, Vector3 size, Color color, Color glow = kNoGlow) {
        Part(MeshKind::Box, centre, size, color, glow);
    }
    // A cylinder whose axis runs along x: wheels and axles.
    void Wheel(Vector3 centre, float width, float diameter, Color color) {
        // The cylinder's own axis is y, so the width goes into y and the quarter turn about z lays
        // that axis along x.
        Part(MeshKind::Cylinder, centre, {diameter, width, diameter}, color, kNoGlow,
             Quaternion::AngleAxis(90, Vector3::forward()));
    }
    // A limb hanging from a joint, swung about x by `degrees` (positive swings forward).
    void Limb(Vector3 joint, Vector3 size, float degrees, Color color) {
        // A positive turn about x would carry a hanging limb backwards, hence the minus sign. The
        // offset to the limb's middle is turned together with the box, so its top end stays at the
        // joint: at 90 degrees a 0.4 m limb has its middle 0.2 m ahead of it.
        const Quaternion swing = Quaternion::AngleAxis(-degrees, Vector3::right());
        Part(MeshKind::Box, joint + swing * Vector3{0, -size.y * 0.5f, 0}, size, color, kNoGlow, swing);
    }
};

void Street(Look& look, Vector3 s, Color color) {
    // Flat ground pieces only receive shadows. The flag must be cleared before the first part, as
    // each part copies it when added.
    look.casts = false;
    look.Box({}, s, color);
    // A dashed centre line: 3 m dashes, 3 m gaps, lying just above the asphalt.
    if (s.x < 4.0f) return;
    // Markings are 0.01 thick and centred 0.005 above the surface, so they rest on the asphalt and
    // rise 1 cm, clear of its top face.
    const float top = s.y * 0.5f + 0.005f;
    // Here z is the start of a dash and z + 1.5 its middle. A 12 m street gets dashes from -4.5 to
    // -1.5 and from 1.5 to 4.5; the 1.5 m left at each end makes up a full gap where two such
    // streets meet.
    for (float z = -s.z * 0.5f + 1.5f; z + 1.5f <= s.z * 0.5f; z += 6.0f)
        look.Box({0, top, z + 1.5f}, {0.15f, 0.01f, 3.0f}, kMarking);
    // Solid edge lines keep the lanes readable from the chase camera.
    for (float side : {-1.0f, 1.0f})
        look.Box({side * (s.x * 0.5f - 0.3f), top, 0}, {0.12f, 0.01f, s.z}, Scaled(kWhite, 0.85f));
}

void Crosswalk(Look& look, Vector3 s, Color color) {
    // Bars run the way people cross, repeated across the strip.
    look.casts = false;
    // Half-metre bars, one per metre, with x as the bar's near edge. A 4 m strip gets four,
    // starting at -1.75, -0.75, 0.25 and 1.25. The small tolerance keeps rounding from losing a
    // last bar that just fits.
    for (float x = -s.x * 0.5f + 0.25f; x + 0.25f <= s.x * 0.5f + 1e-3f; x += 1.0f)
        look.Box({x + 0.25f, 0, 0}, {0.5f, s.y, s.z}, color);
}

void StationSign(Look& look, Vector3 s);

// Walls, parapet, cornice and a station's sign are added at each distance and detail, so the
// outline doesn't change as the camera nears. Roof boxes and awnings need detail 1 or more and a
// near building.
void Building(Look& look, Vector3 s, Color color, bool station, const LookState& state) {
    const float seed = look.Seed();
    // The walls carry their windows and shop fronts in the shader: no part per window.
    look.Part(MeshKind::Box, {}, s, color, kNoGlow, Quaternion::identity(), Surface::Facade, seed);
    const float top = s.y * 0.5f, bottom = -s.y * 0.5f;
    const Color trim = Scaled(color, 0.72f);
    // A parapet round the roof and a cornice over the shops.
    for (float side : {-1.0f, 1.0f}) {
        // The parapet's outer faces are flush with the walls, and its strips run 0.1 m past each
        // corner so that they overlap there without a notch.
        look.Box({0, top + 0.35f, side * (s.z * 0.5f - 0.15f)}, {s.x + 0.2f, 0.7f, 0.3f}, trim);
        look.Box({side * (s.x * 0.5f - 0.15f), top + 0.35f, 0}, {0.3f, 0.7f, s.z + 0.2f}, trim);
    }
    look.Box({0, bottom + 4.0f, 0}, {s.x + 0.3f, 0.25f, s.z + 0.3f}, trim);
    if (station) StationSign(look, s);
    if (state.detail == 0 || !state.near) return;
    // Roofs: plant boxes, a stair house, on some a water tank; awnings over some shop fronts.
    const Color plant{0.62f, 0.63f, 0.64f, 1};
    // One to three plant boxes: a seed of 0.2 gives 1 + 0 = 1, a seed of 0.8 gives 1 + 2 = 3.
    const int units = 1 + static_cast<int>(seed * 3.0f);
    for (int i = 0; i < units; ++i) {
        // Offsets run from -0.5 to 0.5 and are multiplied by the roof's size less 4 m, so on a 20
        // m roof the middle of a box stays within 8 m of the centre and off the parapet.
        const float fx = HashOf(seed, static_cast<float>(i), 1.0f) - 0.5f,
                    fz = HashOf(static_cast<float>(i), seed, 2.0f) - 0.5f;
        look.Box({fx * (s.x - 4.0f), top + 0.5f, fz * (s.z - 4.0f)}, {1.6f, 1.0f, 1.2f}, plant);
    }
    look.Box({s.x * 0.2f, top + 1.3f, -s.z * 0.2f}, {3.0f, 2.6f, 3.0f}, Scaled(color, 0.85f));
    // The tank needs full detail and a high seed. Its cylinder spans 1.2 to 3.6 m above the roof
    // and so stands on the 1.2 m base added after it.
    if (seed > 0.55f && state.detail >= 2) {
        look.Part(MeshKind::Cylinder, {-s.x * 0.22f, top + 2.4f, s.z * 0.2f}, {2.2f, 2.4f, 2.2f},
                  {0.45f, 0.32f, 0.22f, 1});
        look.Box({-s.x * 0.22f, top + 0.6f, s.z * 0.2f}, {1.8f, 1.2f, 1.8f}, kDark);
    }
    if (station) return;
    const Color canvas[] = {
        {0.7f, 0.15f, 0.12f, 1}, {0.12f, 0.4f, 0.25f, 1}, {0.15f, 0.25f, 0.5f, 1}, {0.8f, 0.6f, 0.15f, 1}};
    for (int face = 0; face < 4; ++face) {
        // One hash per wall decides both whether there is an awning and its colour. For h = 0.6
        // the wall gets one, and 0.6 * 37 = 22.2 gives 22 % 4 = 2, the blue canvas.
        const float h = HashOf(seed, static_cast<float>(face), 3.0f);
        if (h < 0.45f) continue;
        const Color c = canvas[static_cast<size_t>(h * 37.0f) % 4];
        // Faces 0 and 1 are the -z and +z walls, where the awning's width runs along x; faces 2
        // and 3 are the -x and +x walls, where it runs along z.
        const bool alongX = face < 2;
        const float sign = face % 2 == 0 ? -1.0f : 1.0f;
        const float width = (alongX ? s.x : s.z) * 0.7f;
        const Quaternion tilt = Quaternion::AngleAxis(alongX ? sign * -20.0f : 0.0f, Vector3::right()) *
                                Quaternion::AngleAxis(alongX ? 0.0f : sign * 20.0f, Vector3::forward());
        const Vector3 at = alongX ? Vector3{0, bottom + 3.1f, sign * (s.z * 0.5f + 0.6f)}
                                  : Vector3{sign * (s.x * 0.5f + 0.6f), bottom + 3.1f, 0};
        look.Part(MeshKind::Box, at, alongX ? Vector3{width, 0.06f, 1.3f} : Vector3{1.3f, 0.06f, width}, c, kNoGlow,
                  tilt);
    }
}

void StationSign(Look& look, Vector3 s) {
    // A blue band and a lit sign over the door side.
    const float bottom = -s.y * 0.5f;
    const Color blue{0.1f, 0.2f, 0.6f, 1};
    // Centred at the cornice's height but taller and less deep, so the cornice still shows as a
    // strip across the band.
    look.Box({0, bottom + 4.0f, 0}, {s.x + 0.1f, 0.6f, s.z + 0.1f}, blue);
    // The sign takes 60% of the front up to 6 m: 4.8 m on an 8 m station, 6 m from a 10 m one
    // upwards. It sits on the -z wall.
    look.Box({0, bottom + 5.2f, -s.z * 0.5f - 0.15f}, {std::min(6.0f, s.x * 0.6f), 0.9f, 0.2f}, blue,
             {0.2f, 0.35f, 0.9f, 1});
}

// Whether an indicator lamp on this side is lit now: they blink at 1.4 Hz.
bool Blinks(const LookState& state, float side) {
    // On for the first half of each 0.72 s: at 1.0 s the remainder is 0.28 and the lamp is lit, at
    // 1.2 s it is 0.48 and dark.
    const bool on = std::fmod(state.time, 0.72) < 0.36;
    if (!on) return false;
    switch (state.indicator) {
        case Indicator::Off: return false;
        case Indicator::Hazard: return true;
        case Indicator::Left: return side < 0.0f;
        case Indicator::Right: return side > 0.0f;
    }
    // Reached only by an indicator value that none of the cases names.
    return false;
}

// Builds the body, bumpers, lamps and, for a patrol car, the doors; the cabin and the wheels are
// look kinds of their own. Side -1 is the left, as Blinks expects.
void CarBody(Look& look, Vector3 s, Color paint, bool police, const LookState& state) {
    // A rounded body over a dark sill, wheel arches cut in by dark blocks.
    look.Rounded({0, 0.02f * s.y, 0}, {s.x, s.y * 0.78f, s.z}, paint);
    look.Box({0, -s.y * 0.33f, 0}, {s.x * 0.96f, s.y * 0.22f, s.z * 0.9f}, kDark);
    look.Box({0, -s.y * 0.22f, s.z * 0.47f}, {s.x * 1.0f, s.y * 0.2f, 0.3f}, Scaled(kDark, 2.0f));  // bumpers
    look.Box({0, -s.y * 0.22f, -s.z * 0.47f}, {s.x * 1.0f, s.y * 0.2f, 0.3f}, Scaled(kDark, 2.0f));
    // A car whose lamps are off counts as standing in daylight, which keeps a parked car's head
    // and tail lamps dim at night.
    const float night = state.lamps ? state.night : 0.0f;
    for (float side : {-1.0f, 1.0f}) {
        // Headlights: always a little bright glass, full beams at night.
        const Vector3 head{side * s.x * 0.33f, s.y * 0.08f, s.z * 0.5f - 0.04f};
        // The glow runs from 0.15 by day to 1.35 at full night.
        look.Box(head, {0.42f, 0.16f, 0.1f}, kWhite, Scaled({1.0f, 0.96f, 0.85f, 1}, 0.15f + 1.2f * night));
        // Tail lamps: dim red at night, bright when braking.
        const float tail = state.braking ? 1.3f : 0.5f * night;
        // Braking wins over the night glow and doesn't depend on `lamps`, so brake lights also
        // show by day.
        look.Box({side * s.x * 0.36f, s.y * 0.1f, -s.z * 0.5f + 0.04f}, {0.4f, 0.14f, 0.1f}, {0.45f, 0.04f, 0.04f, 1},
                 Scaled({1.0f, 0.08f, 0.05f, 1}, tail));
        // Indicators at the corners, amber while they blink.
        const Color blink = Blinks(state, side) ? Color{1.2f, 0.6f, 0.1f, 1} : kNoGlow;
        // The blink was worked out once for this side, so its front and rear lamps light together.
        for (float end : {-1.0f, 1.0f})
            look.Box({side * s.x * 0.47f, s.y * 0.08f, end * (s.z * 0.5f - 0.1f)}, {0.1f, 0.1f, 0.14f},
                     Scaled(kAmber, 0.6f), blink);
    }
    // The beams that light the road, apart from the glowing glass above. They start 0.2 m ahead of
    // the body, dip slightly, reach 26 m and have a half angle of about 28 degrees, whose cosine
    // is 0.88.
    for (float side : {-1.0f, 1.0f})
        if (state.lamps)
            look.Light({side * s.x * 0.33f, s.y * 0.08f, s.z * 0.5f + 0.2f}, {0, -0.12f, 1}, {1.0f, 0.95f, 0.85f, 1},
                       26.0f, 0.88f);
    // The white doors of a patrol car.
    if (police) look.Rounded({0, s.y * 0.06f, s.z * 0.02f}, {s.x * 1.01f, s.y * 0.42f, s.z * 0.45f}, kWhite);
}

// A worn body: scraped, crumpled panels on the bonnet, both wings and the boot that grow with the wear.
void Dents(Look& look, Vector3 s, float wear) {
    if (wear <= 0.0f) return;
    const float k = std::min(wear, 1.0f);
    const Color scraped{0.42f, 0.42f, 0.44f, 1};
    const Color crumple = Scaled(kDark, 2.0f);
    // The constant terms give even light wear a visible patch: on a 2 m wide car, wear 0.5 makes
    // it 2 * 0.3 * 0.5 + 0.15 = 0.45 m wide.
    look.Part(MeshKind::Box, {s.x * 0.15f, s.y * 0.5f, s.z * 0.36f}, {s.x * 0.3f * k + 0.15f, 0.05f, s.z * 0.12f * k + 0.1f},
              scraped, kNoGlow, Quaternion::AngleAxis(12.0f * k, Vector3::forward()));
    // `side` sets both x and z, so the two panels lie diagonally: right front and left rear.
    for (float side : {-1.0f, 1.0f})
        look.Part(MeshKind::Box, {side * s.x * 0.5f, 0, side * s.z * 0.28f},
                  {0.05f, s.y * 0.4f * k + 0.1f, s.z * 0.22f * k + 0.1f}, side > 0 ? scraped : crumple, kNoGlow,
                  Quaternion::AngleAxis(side * 15.0f * k, Vector3::up()));
    // The boot panel appears only past half wear. It has no constant term, so it starts at about a
    // fifth of the car's width and reaches two fifths.
    if (k > 0.5f)
        look.Part(MeshKind::Box, {-s.x * 0.2f, 0, -s.z * 0.5f}, {s.x * 0.4f * k, s.y * 0.35f * k, 0.05f}, scraped, kNoGlow,
                  Quaternion::AngleAxis(-10.0f * k, Vector3::forward()));
}

// The glass has an alpha of 0.45, which makes it one of the transparent parts; roof and pillars
// stay opaque.
void Cabin(Look& look, Vector3 s, Color color) {
    // Glass all round (the driver shows through it), a roof and four pillars in the cabin's colour.
    look.Part(MeshKind::RoundedBox, {0, -s.y * 0.05f, 0}, {s.x * 0.98f, s.y * 0.9f, s.z * 0.98f},
              {0.35f, 0.45f, 0.55f, 0.45f}, kNoGlow, Quaternion::identity(), Surface::Glass);
    look.Rounded({0, s.y * 0.42f, -s.z * 0.02f}, {s.x, s.y * 0.2f, s.z * 0.86f}, color);
    for (float side : {-1.0f, 1.0f})
        for (float end : {-1.0f, 1.0f})
            look.Box({side * s.x * 0.46f, -s.y * 0.02f, end * s.z * 0.42f}, {0.08f, s.y * 0.86f, 0.1f}, color);
}

// The arm and head reach towards +x, which is the street side of a Sidewalk. Far off, the function
// returns before adding a light source, so a distant lamp glows but lights nothing.
void StreetLamp(Look& look, Vector3 foot, const LookState& state) {
    const Color pole{0.2f, 0.22f, 0.24f, 1};
    const Vector3 head = foot + Vector3{1.1f, 5.65f, 0};
    // Far off a lamp is its post and head: boxes, few vertices.
    if (!state.near) {
        look.Box(foot + Vector3{0, 2.9f, 0}, {0.14f, 5.8f, 0.14f}, pole);
        look.Box(head, {0.6f, 0.14f, 0.3f}, {0.85f, 0.82f, 0.7f, 1}, Scaled(kLampLight, 1.6f * state.night));
        return;
    }
    look.Part(MeshKind::Cylinder, foot + Vector3{0, 2.9f, 0}, {0.14f, 5.8f, 0.14f}, pole);
    look.Box(foot + Vector3{0.55f, 5.75f, 0}, {1.2f, 0.08f, 0.08f}, pole);  // the arm reaches over the street
    look.Box(head, {0.6f, 0.14f, 0.3f}, {0.85f, 0.82f, 0.7f, 1}, Scaled(kLampLight, 1.6f * state.night));
    // A cone of -1 lights all round. The colour is not scaled by the night here, unlike the glow
    // of the head; night only decides in Light whether the source is added.
    look.Light(head - Vector3{0, 0.3f, 0}, {0, -1, 0}, Scaled(kLampLight, 1.5f), 16.0f, -1.0f);
}

void Tree(Look& look, Vector3 foot, float h) {
    // h runs from 0 to 1 and scales the tree from 0.8 to 1.2. At h = 0.5 the trunk is 2.6 m tall
    // and the lower crown begins at 2.4 m, so no gap shows between them.
    const float size = 0.8f + 0.4f * h;
    look.Part(MeshKind::Cylinder, foot + Vector3{0, 1.3f * size, 0}, {0.24f, 2.6f * size, 0.24f},
              {0.35f, 0.25f, 0.18f, 1});
    const Color leaves{0.2f + 0.1f * h, 0.42f + 0.1f * h, 0.18f, 1};
    look.Part(MeshKind::Sphere, foot + Vector3{0, 3.6f * size, 0}, Vector3{2.8f, 2.4f, 2.8f} * size, leaves);
    look.Part(MeshKind::Sphere, foot + Vector3{0.3f, 4.5f * size, -0.2f}, Vector3{1.8f, 1.6f, 1.8f} * size,
              Scaled(leaves, 1.12f));
}

void Bench(Look& look, Vector3 foot) {
    const Color wood{0.5f, 0.34f, 0.2f, 1}, iron{0.15f, 0.15f, 0.16f, 1};
    look.Box(foot + Vector3{0, 0.45f, 0}, {0.45f, 0.06f, 1.7f}, wood);
    // The back is on the -x side, so whoever sits here faces the kerb.
    look.Box(foot + Vector3{-0.22f, 0.75f, 0}, {0.06f, 0.4f, 1.7f}, wood);
    for (float end : {-0.7f, 0.7f}) look.Box(foot + Vector3{0, 0.22f, end}, {0.45f, 0.44f, 0.06f}, iron);
}

void Bin(Look& look, Vector3 foot) {
    look.Part(MeshKind::Cylinder, foot + Vector3{0, 0.45f, 0}, {0.5f, 0.9f, 0.5f}, {0.12f, 0.3f, 0.18f, 1});
    // The lid is wider than the bin and sinks 1 cm into its top, which hides the seam.
    look.Part(MeshKind::Cylinder, foot + Vector3{0, 0.92f, 0}, {0.56f, 0.06f, 0.56f}, kDark);
}

void Sign(Look& look, Vector3 foot, float h) {
    look.Part(MeshKind::Cylinder, foot + Vector3{0, 1.2f, 0}, {0.07f, 2.4f, 0.07f}, {0.6f, 0.6f, 0.62f, 1});
    const Color face = h < 0.5f ? Color{0.1f, 0.3f, 0.75f, 1} : Color{0.8f, 0.1f, 0.1f, 1};
    look.Part(MeshKind::Cylinder, foot + Vector3{0, 2.5f, 0}, {0.6f, 0.05f, 0.6f}, face, kNoGlow,
              Quaternion::AngleAxis(90, Vector3::right()));
    // Pushed 0.01 towards +z and slightly thicker than the face, so the white centre shows on the
    // +z side only and stays buried at the back.
    look.Part(MeshKind::Cylinder, foot + Vector3{0, 2.5f, 0.01f}, {0.4f, 0.055f, 0.4f}, kWhite, kNoGlow,
              Quaternion::AngleAxis(90, Vector3::right()));
}

// A raised walk: paving, a kerb on the street side (+x) and, along it, lamps, trees, benches, bins and signs
// spaced by the walk's length and placed by where they stand.
void Sidewalk(Look& look, Vector3 s, Color color, const LookState& state) {
    // The paving and kerb cast no shadow; the flag is set again below, before the furniture, which
    // does.
    look.casts = false;
    look.Part(MeshKind::Box, {}, s, color, kNoGlow, Quaternion::identity(), Surface::Paving);
    // The taller, raised box keeps its underside level with the paving's, and its top stands 2 cm
    // above it.
    look.Box({s.x * 0.5f - 0.12f, 0.01f, 0}, {0.24f, s.y + 0.02f, s.z}, Scaled(color, 1.18f));  // kerb stones
    look.casts = true;
    const float top = s.y * 0.5f;
    const float kerbX = s.x * 0.5f - 0.6f;
    // Leaves 4 m free at each end. Together with the next check, a walk shorter than 12 m gets no
    // furniture.
    const float usable = s.z - 8.0f;  // clear of corners and crossings
    if (usable < 4.0f) return;
    // One lamp more than the whole 26 m stretches, so lamps stand less than 26 m apart. A 48 m
    // walk has 40 m usable, 40 / 26 gives 1 + 1 = 2 lamps, 20 m apart at z = -10 and 10.
    const int lamps = std::max(1, static_cast<int>(usable / 26.0f) + 1);
    const float step = usable / static_cast<float>(lamps);
    for (int i = 0; i < lamps; ++i) {
        const float z = -usable * 0.5f + step * (static_cast<float>(i) + 0.5f);
        StreetLamp(look, {kerbX, top, z}, state);
        // At detail 0 or far away a walk keeps only its lamps.
        if (state.detail == 0 || !state.near) continue;
        // Between two lamps: a tree, and by chance a bench, a bin or a sign.
        const Vector3 mid{kerbX, top, z + step * 0.5f};
        if (mid.z > usable * 0.5f) continue;
        // Hashing the world position instead of the local one makes walks of equal length differ
        // in their furniture.
        const Vector3 w = look.World(mid);
        const float h = HashOf(w.x, w.y, w.z);
        Tree(look, mid, h);
        if (state.detail < 2) continue;
        // Below 0.35 a bench, from there to 0.7 a bin, and between 0.7 and 0.8 the tree stands
        // alone.
        if (h < 0.35f) Bench(look, mid + Vector3{-0.2f, 0, 3.5f});
        else if (h < 0.7f)
            Bin(look, mid + Vector3{0.1f, 0, -3.0f});
        if (h > 0.8f) Sign(look, mid + Vector3{0.2f, 0, 5.5f}, h - 0.8f);
    }
}

void LightBar(Look& look, const Renderer& r, Vector3 s) {
    look.Box({0, -s.y * 0.3f, 0}, {s.x, s.y * 0.4f, s.z}, kDark);
    // Indexing is valid because AppendLookTo returns early when there are no materials. With a
    // single material both halves of the bar light together.
    const Material& left = r.materials[0];
    const Material& right = r.materials.size() > 1 ? r.materials[1] : r.materials[0];
    for (auto [side, m] : {std::pair<float, const Material*>{-1.0f, &left}, {1.0f, &right}}) {
        const bool lit = m->emission;
        look.Box({side * s.x * 0.25f, s.y * 0.1f, 0}, {s.x * 0.48f, s.y * 0.8f, s.z * 0.9f},
                 lit ? m->color : Scaled(m->color, 0.45f), GlowOf(*m));
    }
}

void Motorcycle(Look& look, Vector3 s, Color paint) {
    const float bottom = -s.y * 0.5f;
    // Wheels take 55% of the height but at most 0.62 m: a 1 m tall machine gets 0.55 m wheels. The
    // other heights are counted from the wheel's top, so they move with it.
    const float d = std::min(0.62f, s.y * 0.55f);
    for (float z : {s.z * 0.5f - d * 0.5f, -s.z * 0.5f + d * 0.5f}) {
        look.Wheel({0, bottom + d * 0.5f, z}, 0.14f, d, kDark);
        // The hub is 2 cm wider than the tyre, so it shows on both sides.
        look.Wheel({0, bottom + d * 0.5f, z}, 0.16f, d * 0.45f, Scaled(kWhite, 0.7f));
    }
    look.Box({0, bottom + d * 0.75f, 0}, {0.25f, 0.3f, s.z * 0.6f}, Scaled(paint, 0.6f));       // frame
    look.Box({0, bottom + d + 0.1f, s.z * 0.12f}, {s.x * 0.55f, 0.3f, s.z * 0.3f}, paint);      // tank
    look.Box({0, bottom + d + 0.02f, -s.z * 0.18f}, {s.x * 0.45f, 0.12f, s.z * 0.32f}, kDark);  // seat
    look.Box({0, bottom + d + 0.35f, s.z * 0.34f}, {s.x, 0.05f, 0.05f}, kDark);                 // handlebar
    look.Box({0, bottom + d + 0.5f, s.z * 0.38f}, {s.x * 0.6f, 0.35f, 0.03f}, kGlass);          // screen
    look.Box({0, bottom + d + 0.1f, s.z * 0.5f - 0.05f}, {0.15f, 0.15f, 0.05f}, kWhite, {0.9f, 0.9f, 0.7f, 1});
}

// The body only; the turning blades are the separate Rotor look.
void Helicopter(Look& look, Vector3 s, Color paint) {
    const float bottom = -s.y * 0.5f;
    look.Part(MeshKind::Sphere, {0, bottom + s.y * 0.5f, s.z * 0.15f}, {s.x, s.y * 0.75f, s.z * 0.5f}, paint);
    // The glass reaches further forward than the body, to 0.45 of the length against 0.4, so it
    // forms the nose.
    look.Part(MeshKind::Sphere, {0, bottom + s.y * 0.55f, s.z * 0.3f}, {s.x * 0.8f, s.y * 0.5f, s.z * 0.3f}, kGlass);
    look.Box({0, bottom + s.y * 0.6f, -s.z * 0.3f}, {0.35f, 0.4f, s.z * 0.45f}, paint);  // tail boom
    look.Box({0, bottom + s.y * 0.8f, -s.z * 0.5f + 0.3f}, {0.1f, 1.0f, 0.6f}, paint);   // fin
    for (float side : {-1.0f, 1.0f}) {
        look.Box({side * s.x * 0.4f, bottom + 0.05f, 0.2f}, {0.1f, 0.1f, s.z * 0.45f}, kDark);  // skids
        look.Box({side * s.x * 0.4f, bottom + 0.3f, 0.2f}, {0.06f, 0.5f, 0.06f}, kDark);
    }
}

void Rotor(Look& look, Vector3 s, Color color, double time) {
    // Turns with presentation time: the logic never spins it, the picture should.
    const float angle = static_cast<float>(std::fmod(time * 900.0, 360.0));
    look.Part(MeshKind::Cylinder, {}, {0.4f, s.y * 2.0f, 0.4f}, kDark);
    for (float offset : {0.0f, 90.0f})
        look.Part(MeshKind::Box, {}, {s.x, s.y, s.z}, color, kNoGlow,
                  Quaternion::AngleAxis(angle + offset, Vector3::up()));
}

// The first material is the housing and the second the glass; with only one, no glass is drawn.
void Lamp(Look& look, const Renderer& r, Vector3 s) {
    look.Box({}, {s.x * 1.05f, s.y * 1.05f, s.z}, r.materials[0].color);
    if (r.materials.size() < 2) return;
    const Material& glass = r.materials[1];
    // The glass faces the head's forward, where the drivers come from.
    look.Part(MeshKind::Cylinder, {0, 0, s.z * 0.5f + 0.02f}, {s.x * 0.8f, 0.04f, s.y * 0.8f}, glass.color,
              GlowOf(glass), Quaternion::AngleAxis(90, Vector3::right()));
}

// All proportions follow the renderer's size. Limbs hang from the hip and shoulder heights worked
// out here, so the pose is set by swing angles alone. `female` matters only for officers.
void Figure(Look& look, const Renderer& r, Vector3 s, const LookState& state, bool officer, bool female) {
    const Color clothes = r.materials[0].color;
    const Color skin = r.materials.size() > 1 ? r.materials[1].color : kSkin;
    const Color trousers = officer ? Scaled(clothes, 0.8f) : Color{0.2f, 0.2f, 0.26f, 1};
    // Seated, the figure's feet are on the seat: the hips come down to it.
    const float h = s.y, bottom = -h * 0.5f - (state.seated ? h * 0.45f : 0.0f);
    // For h = 1.8 the standing hip is at -0.9 + 0.864 = -0.036; seated, everything drops by 0.81.
    // A standing leg is as long as the hip is high, so the feet touch the bottom.
    const float hip = bottom + h * 0.48f, shoulder = bottom + h * 0.8f;
    const float legW = s.x * 0.3f, armW = s.x * 0.18f;
    // The swing grows with speed up to 35 degrees at 1.5 m/s, so 0.75 m/s gives 17.5 and a figure
    // standing still has straight legs at any phase.
    const float stride = std::min(1.0f, state.walkSpeed / 1.5f) * 35.0f * std::sin(state.walkPhase);

    if (state.seated) {
        // Thighs forward, shins down, the body lowered onto the seat.
        for (float side : {-1.0f, 1.0f}) {
            look.Limb({side * legW * 0.55f, hip, 0}, {legW, h * 0.24f, legW}, 90.0f, trousers);
            // The shin's joint is the knee: a thigh's length ahead of the hip and at the same
            // height, because the thigh is level.
            look.Limb({side * legW * 0.55f, hip, h * 0.24f}, {legW, h * 0.24f, legW}, 0.0f, trousers);
        }
    } else {
        for (float side : {-1.0f, 1.0f})
            look.Limb({side * legW * 0.55f, hip, 0}, {legW, h * 0.48f, legW * 1.1f}, side * stride, trousers);
    }
    // The extra 0.04 makes the torso overlap hip and shoulder by 2 cm each.
    look.Box({0, (hip + shoulder) * 0.5f, 0}, {s.x * 0.75f, shoulder - hip + 0.04f, s.z}, clothes);
    for (float side : {-1.0f, 1.0f}) {
        // Aiming raises the right arm straight ahead.
        const float swing = state.aiming && side > 0 ? 90.0f : (state.seated ? 40.0f : -side * stride);
        // Aiming wins over sitting for the right arm; the left keeps its seated or walking pose.
        // The minus sign swings each arm against the leg on its side.
        look.Limb({side * (s.x * 0.375f + armW * 0.6f), shoulder, 0}, {armW, h * 0.36f, armW}, swing,
                  Scaled(clothes, 0.85f));
    }
    const float headD = h * 0.13f;
    look.Part(MeshKind::Sphere, {0, shoulder + headD * 0.62f, 0}, {headD, headD * 1.15f, headD}, skin);
    if (officer) {
        look.Part(MeshKind::Cylinder, {0, shoulder + headD * 1.1f, 0}, {headD * 1.1f, headD * 0.3f, headD * 1.1f},
                  kDark);
        look.Box({0, shoulder - h * 0.06f, s.z * 0.5f + 0.01f}, {0.08f, 0.08f, 0.02f},
                 {0.85f, 0.7f, 0.2f, 1});  // badge
        if (female)
            look.Box({0, shoulder + headD * 0.3f, -headD * 0.55f}, {headD * 0.5f, headD * 0.6f, headD * 0.3f}, kDark);
    }
}
void AppendLookTo(const Renderer& r, const Mat4& object, const LookState& state, std::vector<DrawPart>& out,
                  std::vector<LightSource>* lights) {
    // The builders read materials[0] without a check and rely on this return.
    if (r.materials.empty()) return;
    // A fresh Look for each renderer, so a shadow flag cleared by one look can't carry over to the
    // next.
    Look look{object, out, lights, &state};
    const Vector3 s = r.size;
    const Material& main = r.materials.front();
    const Color color = main.color;
    switch (r.look) {
        case LookKind::Street: Street(look, s, color); break;
        case LookKind::Crosswalk: Crosswalk(look, s, color); break;
        case LookKind::Building: Building(look, s, color, false, state); break;
        case LookKind::Station: Building(look, s, color, true, state); break;
        case LookKind::Sidewalk: Sidewalk(look, s, color, state); break;
        case LookKind::Car:
        case LookKind::PoliceCar: {
            // Clamped because the wear both darkens the paint, down to 45% at full wear, and sizes
            // the dents.
            const float wear = std::clamp(r.wear, 0.0f, 1.0f);
            CarBody(look, s, Scaled(color, 1.0f - 0.55f * wear), r.look == LookKind::PoliceCar, state);
            Dents(look, s, wear);
            break;
        }
        case LookKind::Cabin: Cabin(look, s, color); break;
        case LookKind::Wheel:
            // The diameter is the larger of height and length. The grey hub is 5% wider so that it
            // stands out of the tyre.
            look.Wheel({}, s.x, std::max(s.y, s.z), color);
            look.Wheel({}, s.x * 1.05f, std::max(s.y, s.z) * 0.5f, {0.6f, 0.6f, 0.62f, 1});
            break;
        case LookKind::LightBar: LightBar(look, r, s); break;
        case LookKind::Motorcycle: Motorcycle(look, s, color); break;
        case LookKind::Helicopter: Helicopter(look, s, color); break;
        case LookKind::Rotor: Rotor(look, s, color, state.time); break;
        case LookKind::Lamp: Lamp(look, r, s); break;
        case LookKind::Person: Figure(look, r, s, state, false, false); break;
        case LookKind::OfficerMale: Figure(look, r, s, state, true, false); break;
        case LookKind::OfficerFemale: Figure(look, r, s, state, true, true); break;
        case LookKind::Plain:  // ground, sidewalks, windows, crates
            // Thin slabs and large grounds cast no shadow: a 1 m crate does, a 50 by 50 m ground
            // doesn't, as its area is not below 2500.
            look.casts = s.y > 0.3f && s.x * s.z < 2500.0f;
            look.Box({}, s, color, GlowOf(main));
            break;
        case LookKind::Ball:
            look.casts = true;
            look.Part(MeshKind::Sphere, {}, s, color, GlowOf(main));
            break;
        case LookKind::Disc:
            look.casts = false;
            // The quarter turn makes the disc stand upright facing z, so the thickness s.z goes
            // into the cylinder's y and the height s.y into its z.
            look.Part(MeshKind::Cylinder, {}, {s.x, s.z, s.y}, color, GlowOf(main),
                      Quaternion::AngleAxis(90, Vector3::right()));
            break;
    }
}
}  // namespace

// Without a light list, lamps are still drawn with their glow but add no light sources.
void AppendLook(const Renderer& r, const Mat4& object, const LookState& state, std::vector<DrawPart>& out) {
    AppendLookTo(r, object, state, out, nullptr);
}

// Adds to both lists without clearing them; emptying them between frames is up to the caller.
void AppendLook(const Renderer& r, const Mat4& object, const LookState& state, std::vector<DrawPart>& out,
                std::vector<LightSource>& lights) {
    AppendLookTo(r, object, state, out, &lights);
}
