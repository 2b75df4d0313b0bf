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

Color Scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// The glow of a material while its emission is on; a black emission colour glows in the material's colour.
Color GlowOf(const Material& m) {
    if (!m.emission) return kNoGlow;
    const Color& e = m.emissionColor;
    if (e.r + e.g + e.b < 1e-3f) return m.color;
    return e;
}

struct Look {
    const Mat4& object;
    std::vector<DrawPart>& out;

    void Part(MeshKind mesh, Vector3 centre, Vector3 size, Color color, Color glow = kNoGlow,
              Quaternion rotation = Quaternion::identity()) {
        if (size.x <= 0.0f || size.y <= 0.0f || size.z <= 0.0f) return;
        out.push_back({mesh, object * Mat4::Compose(centre, rotation, size), color, glow});
    }
    void Box(Vector3 centre, Vector3 size, Color color, Color glow = kNoGlow) {
        Part(MeshKind::Box, centre, size, color, glow);
    }
    // A cylinder whose axis runs along x: wheels and axles.
    void Wheel(Vector3 centre, float width, float diameter, Color color) {
        Part(MeshKind::Cylinder, centre, {diameter, width, diameter}, color, kNoGlow,
             Quaternion::AngleAxis(90, Vector3::forward()));
    }
    // A limb hanging from a joint, swung about x by `degrees` (positive swings forward).
    void Limb(Vector3 joint, Vector3 size, float degrees, Color color) {
        const Quaternion swing = Quaternion::AngleAxis(-degrees, Vector3::right());
        Part(MeshKind::Box, joint + swing * Vector3{0, -size.y * 0.5f, 0}, size, color, kNoGlow, swing);
    }
};

void Street(Look& look, Vector3 s, Color color) {
    look.Box({}, s, color);
    // A dashed centre line: 3 m dashes, 3 m gaps, lying just above the asphalt.
    if (s.x < 4.0f) return;
    const float top = s.y * 0.5f + 0.005f;
    for (float z = -s.z * 0.5f + 1.5f; z + 1.5f <= s.z * 0.5f; z += 6.0f)
        look.Box({0, top, z + 1.5f}, {0.15f, 0.01f, 3.0f}, kMarking);
    // Solid edge lines keep the lanes readable from the chase camera.
    for (float side : {-1.0f, 1.0f})
        look.Box({side * (s.x * 0.5f - 0.3f), top, 0}, {0.12f, 0.01f, s.z}, Scaled(kWhite, 0.85f));
}

void Crosswalk(Look& look, Vector3 s, Color color) {
    // Bars run the way people cross, repeated across the strip.
    for (float x = -s.x * 0.5f + 0.25f; x + 0.25f <= s.x * 0.5f + 1e-3f; x += 1.0f)
        look.Box({x + 0.25f, 0, 0}, {0.5f, s.y, s.z}, color);
}

void Building(Look& look, Vector3 s, Color color, bool station) {
    look.Box({}, s, color);
    look.Box({0, s.y * 0.5f, 0}, {s.x * 0.96f, 0.3f, s.z * 0.96f}, Scaled(color, 0.7f));  // roof ledge
    // A row of windows per floor on every face.
    const float bottom = -s.y * 0.5f;
    for (float y = bottom + 1.8f; y + 1.2f < s.y * 0.5f - 0.5f; y += 3.2f) {
        look.Box({0, y, -s.z * 0.5f - 0.03f}, {s.x - 1.6f, 1.2f, 0.06f}, kGlass);
        look.Box({0, y, s.z * 0.5f + 0.03f}, {s.x - 1.6f, 1.2f, 0.06f}, kGlass);
        look.Box({-s.x * 0.5f - 0.03f, y, 0}, {0.06f, 1.2f, s.z - 1.6f}, kGlass);
        look.Box({s.x * 0.5f + 0.03f, y, 0}, {0.06f, 1.2f, s.z - 1.6f}, kGlass);
    }
    if (station) {
        // A blue band and a lit sign over the door side.
        const Color blue{0.1f, 0.2f, 0.6f, 1};
        look.Box({0, bottom + 4.0f, 0}, {s.x + 0.1f, 0.6f, s.z + 0.1f}, blue);
        look.Box({0, bottom + 5.2f, -s.z * 0.5f - 0.15f}, {std::min(6.0f, s.x * 0.6f), 0.9f, 0.2f}, blue,
                 {0.2f, 0.35f, 0.9f, 1});
    }
}

void CarBody(Look& look, Vector3 s, Color paint, bool police) {
    look.Box({0, 0.05f * s.y, 0}, {s.x, s.y * 0.9f, s.z}, paint);
    look.Box({0, -s.y * 0.3f, s.z * 0.5f}, {s.x * 1.02f, s.y * 0.2f, 0.15f}, kDark);  // bumpers
    look.Box({0, -s.y * 0.3f, -s.z * 0.5f}, {s.x * 1.02f, s.y * 0.2f, 0.15f}, kDark);
    for (float side : {-1.0f, 1.0f}) {
        look.Box({side * s.x * 0.35f, s.y * 0.15f, s.z * 0.5f + 0.02f}, {0.3f, 0.15f, 0.05f}, kWhite,
                 {0.9f, 0.9f, 0.7f, 1});
        look.Box({side * s.x * 0.38f, s.y * 0.15f, -s.z * 0.5f - 0.02f}, {0.25f, 0.12f, 0.05f}, {0.6f, 0.05f, 0.05f, 1},
                 {0.5f, 0.02f, 0.02f, 1});
    }
    // The white doors of a patrol car.
    if (police) look.Box({0, s.y * 0.05f, s.z * 0.02f}, {s.x * 1.01f, s.y * 0.5f, s.z * 0.45f}, kWhite);
}

// A worn body: scraped, crumpled panels on the bonnet, both wings and the boot that grow with the wear.
void Dents(Look& look, Vector3 s, float wear) {
    if (wear <= 0.0f) return;
    const float k = std::min(wear, 1.0f);
    const Color scraped{0.42f, 0.42f, 0.44f, 1};
    const Color crumple = Scaled(kDark, 2.0f);
    look.Part(MeshKind::Box, {s.x * 0.15f, s.y * 0.5f, s.z * 0.36f}, {s.x * 0.3f * k + 0.15f, 0.05f, s.z * 0.12f * k + 0.1f},
              scraped, kNoGlow, Quaternion::AngleAxis(12.0f * k, Vector3::forward()));
    for (float side : {-1.0f, 1.0f})
        look.Part(MeshKind::Box, {side * s.x * 0.5f, 0, side * s.z * 0.28f},
                  {0.05f, s.y * 0.4f * k + 0.1f, s.z * 0.22f * k + 0.1f}, side > 0 ? scraped : crumple, kNoGlow,
                  Quaternion::AngleAxis(side * 15.0f * k, Vector3::up()));
    if (k > 0.5f)
        look.Part(MeshKind::Box, {-s.x * 0.2f, 0, -s.z * 0.5f}, {s.x * 0.4f * k, s.y * 0.35f * k, 0.05f}, scraped, kNoGlow,
                  Quaternion::AngleAxis(-10.0f * k, Vector3::forward()));
}

void Cabin(Look& look, Vector3 s, Color color) {
    look.Box({}, s, color);
    // Glass all round: a darker band a little outside the shell.
    look.Box({0, s.y * 0.05f, 0}, {s.x * 1.02f, s.y * 0.6f, s.z * 0.9f}, kGlass);
    look.Box({0, s.y * 0.05f, 0}, {s.x * 0.9f, s.y * 0.6f, s.z * 1.02f}, kGlass);
}

void LightBar(Look& look, const Renderer& r, Vector3 s) {
    look.Box({0, -s.y * 0.3f, 0}, {s.x, s.y * 0.4f, s.z}, kDark);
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
    const float d = std::min(0.62f, s.y * 0.55f);
    for (float z : {s.z * 0.5f - d * 0.5f, -s.z * 0.5f + d * 0.5f}) {
        look.Wheel({0, bottom + d * 0.5f, z}, 0.14f, d, kDark);
        look.Wheel({0, bottom + d * 0.5f, z}, 0.16f, d * 0.45f, Scaled(kWhite, 0.7f));
    }
    look.Box({0, bottom + d * 0.75f, 0}, {0.25f, 0.3f, s.z * 0.6f}, Scaled(paint, 0.6f));       // frame
    look.Box({0, bottom + d + 0.1f, s.z * 0.12f}, {s.x * 0.55f, 0.3f, s.z * 0.3f}, paint);      // tank
    look.Box({0, bottom + d + 0.02f, -s.z * 0.18f}, {s.x * 0.45f, 0.12f, s.z * 0.32f}, kDark);  // seat
    look.Box({0, bottom + d + 0.35f, s.z * 0.34f}, {s.x, 0.05f, 0.05f}, kDark);                 // handlebar
    look.Box({0, bottom + d + 0.5f, s.z * 0.38f}, {s.x * 0.6f, 0.35f, 0.03f}, kGlass);          // screen
    look.Box({0, bottom + d + 0.1f, s.z * 0.5f - 0.05f}, {0.15f, 0.15f, 0.05f}, kWhite, {0.9f, 0.9f, 0.7f, 1});
}

void Helicopter(Look& look, Vector3 s, Color paint) {
    const float bottom = -s.y * 0.5f;
    look.Part(MeshKind::Sphere, {0, bottom + s.y * 0.5f, s.z * 0.15f}, {s.x, s.y * 0.75f, s.z * 0.5f}, paint);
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

void Lamp(Look& look, const Renderer& r, Vector3 s) {
    look.Box({}, {s.x * 1.05f, s.y * 1.05f, s.z}, r.materials[0].color);
    if (r.materials.size() < 2) return;
    const Material& glass = r.materials[1];
    // The glass faces the head's forward, where the drivers come from.
    look.Part(MeshKind::Cylinder, {0, 0, s.z * 0.5f + 0.02f}, {s.x * 0.8f, 0.04f, s.y * 0.8f}, glass.color,
              GlowOf(glass), Quaternion::AngleAxis(90, Vector3::right()));
}

void Figure(Look& look, const Renderer& r, Vector3 s, const LookState& state, bool officer, bool female) {
    const Color clothes = r.materials[0].color;
    const Color skin = r.materials.size() > 1 ? r.materials[1].color : kSkin;
    const Color trousers = officer ? Scaled(clothes, 0.8f) : Color{0.2f, 0.2f, 0.26f, 1};
    // Seated, the figure's feet are on the seat: the hips come down to it.
    const float h = s.y, bottom = -h * 0.5f - (state.seated ? h * 0.45f : 0.0f);
    const float hip = bottom + h * 0.48f, shoulder = bottom + h * 0.8f;
    const float legW = s.x * 0.3f, armW = s.x * 0.18f;
    const float stride = std::min(1.0f, state.walkSpeed / 1.5f) * 35.0f * std::sin(state.walkPhase);

    if (state.seated) {
        // Thighs forward, shins down, the body lowered onto the seat.
        for (float side : {-1.0f, 1.0f}) {
            look.Limb({side * legW * 0.55f, hip, 0}, {legW, h * 0.24f, legW}, 90.0f, trousers);
            look.Limb({side * legW * 0.55f, hip, h * 0.24f}, {legW, h * 0.24f, legW}, 0.0f, trousers);
        }
    } else {
        for (float side : {-1.0f, 1.0f})
            look.Limb({side * legW * 0.55f, hip, 0}, {legW, h * 0.48f, legW * 1.1f}, side * stride, trousers);
    }
    look.Box({0, (hip + shoulder) * 0.5f, 0}, {s.x * 0.75f, shoulder - hip + 0.04f, s.z}, clothes);
    for (float side : {-1.0f, 1.0f}) {
        // Aiming raises the right arm straight ahead.
        const float swing = state.aiming && side > 0 ? 90.0f : (state.seated ? 40.0f : -side * stride);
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
}  // namespace

void AppendLook(const Renderer& r, const Mat4& object, const LookState& state, std::vector<DrawPart>& out) {
    if (r.materials.empty()) return;
    Look look{object, out};
    const Vector3 s = r.size;
    const Material& main = r.materials.front();
    const Color color = main.color;

    switch (r.look) {
        case LookKind::Street: Street(look, s, color); break;
        case LookKind::Crosswalk: Crosswalk(look, s, color); break;
        case LookKind::Building: Building(look, s, color, false); break;
        case LookKind::Station: Building(look, s, color, true); break;
        case LookKind::Car:
        case LookKind::PoliceCar: {
            const float wear = std::clamp(r.wear, 0.0f, 1.0f);
            CarBody(look, s, Scaled(color, 1.0f - 0.55f * wear), r.look == LookKind::PoliceCar);
            Dents(look, s, wear);
            break;
        }
        case LookKind::Cabin: Cabin(look, s, color); break;
        case LookKind::Wheel:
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
        case LookKind::Plain: look.Box({}, s, color, GlowOf(main)); break;  // ground, sidewalks, windows, crates
        case LookKind::Ball: look.Part(MeshKind::Sphere, {}, s, color, GlowOf(main)); break;
        case LookKind::Disc:
            look.Part(MeshKind::Cylinder, {}, {s.x, s.z, s.y}, color, GlowOf(main),
                      Quaternion::AngleAxis(90, Vector3::right()));
            break;
    }
}
