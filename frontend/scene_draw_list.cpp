/*
 * Turns the scene into flat per-frame lists of parts: opaque, transparent, outlines and lights.
 * Collect drives it: it empties the lists, advances the particles, culls each renderer against the
 * camera, expands the survivors into parts through a scratch list, then adds outline shells, lines
 * and particles. The camera view has to be taken first, since culling and particle facing both
 * depend on it. Walking motion is the state carried between frames, kept per owner id and dated by
 * a frame counter that Collect advances.
 */
#include "frontend/scene_draw_list.h"

#include <cmath>

#include "platform/kits/outline.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/scene/presentation.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

namespace {
Mat4 ObjectMatrix(const Transform& t) { return Mat4::Compose(t.position(), t.rotation(), t.lossyScale()); }

// Scales only the upper 3x3 block, so the translation stays put and the part grows about its own
// origin instead of drifting away from the world origin.
Mat4 Scaled(const Mat4& m, float s) {
    Mat4 r = m;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) r.at(row, c) *= s;
    return r;
}

// The test runs in the object's own space, so the unscaled size is the right box to compare with,
// even for a rotated shape. The comparisons are strict: a point exactly on a face counts as
// outside, and a shape with a zero dimension contains nothing.
bool Contains(const Transform& t, Vector3 size, Vector3 point) {
    const Vector3 local = t.InverseTransformPoint(point);
    return std::fabs(local.x) < size.x * 0.5f && std::fabs(local.y) < size.y * 0.5f &&
           std::fabs(local.z) < size.z * 0.5f;
}
bool IsAtEye(const DrawPart& p, Vector3 eye) {
    const Vector3 centre{p.model.m[12], p.model.m[13], p.model.m[14]};
    Vector3 offset = centre - eye;
    // Height is dropped here so the 0.9 limit is a horizontal radius; the vertical gap gets its
    // own, looser limit of 3.5 at the end.
    offset.y = 0.0f;
    if (offset.magnitude() > 0.9f) return false;
    // Small: no axis of the part longer than a few metres (a wall or the ground is never dropped).
    for (int c = 0; c < 3; ++c) {
        // The length of a basis column is the part's scale along that axis, whatever its rotation.
        const float length = std::sqrt(
            p.model.m[static_cast<size_t>(c * 4)] * p.model.m[static_cast<size_t>(c * 4)] +
            p.model.m[static_cast<size_t>(c * 4 + 1)] * p.model.m[static_cast<size_t>(c * 4 + 1)] +
            p.model.m[static_cast<size_t>(c * 4 + 2)] * p.model.m[static_cast<size_t>(c * 4 + 2)]);
        if (length > 7.0f) return false;
    }
    return std::fabs(centre.y - eye.y) < 3.5f;
}
}  // namespace

Mat4 CameraView::ViewProjection(float aspect) const {
    return Mat4::Perspective(fieldOfView, aspect, nearPlane, farPlane) * Mat4::View(position, rotation);
}

// Without a main camera the view keeps its defaults, and Collect then returns with empty lists.
// The clip planes are forced into a usable range: near 0 and far 0.5 become 0.01 and 1000.01,
// which keeps the projection from dividing by zero.
CameraView MainCameraView(World& world) {
    CameraView v;
    Camera* camera = Camera::Main(world);
    if (!camera) return v;
    v.valid = true;
    v.position = camera->transform().position();
    v.rotation = camera->transform().rotation();
    v.fieldOfView = camera->fieldOfView;
    v.nearPlane = camera->nearClipPlane > 0.01f ? camera->nearClipPlane : 0.01f;
    v.farPlane = camera->farClipPlane > v.nearPlane + 1.0f ? camera->farClipPlane : v.nearPlane + 1000.0f;
    return v;
}

LookState SceneDrawList::FigureState(const Renderer& r, double realTime, float dt, std::int64_t frame) {
    LookState state;
    state.time = realTime;
    const Animator* animator = r.GetComponentInParent<Animator>();
    const SceneObject* owner = animator ? animator->gameObject() : r.gameObject();
    Motion& m = motion_[owner->id()];
    const Vector3 at = owner->transform.position();
    // Speed is measured only between consecutive frames. After a gap, such as a figure that was
    // culled for a while, the old position is stale and would read as a huge step, so speed
    // restarts at zero while the phase is kept.
    if (m.frame >= 0 && m.frame + 1 == frame && dt > 0.0f) {
        Vector3 step = at - m.last;
        step.y = 0.0f;
        // Smoothed, so one frame with two physics steps does not jerk the stride.
        m.speed += (step.magnitude() / dt - m.speed) * std::min(1.0f, dt * 10.0f);
        // Phase advances with distance covered, not time, so the stride follows the ground speed;
        // wrapping at a full turn keeps the float precise on long walks.
        m.phase = std::fmod(m.phase + m.speed * dt * 4.5f, 2.0f * Mathf::PI);
    } else {
        m.speed = 0.0f;
    }
    m.last = at;
    m.frame = frame;
    state.walkSpeed = m.speed;
    state.walkPhase = m.phase;
    if (animator) {
        state.seated = animator->seated;
        state.aiming = animator->aiming;
    }
    return state;
}

void SceneDrawList::AddLines(World& world) {
    std::vector<LineRenderer*>& lines = lines_;
    lines.clear();
    world.FindObjectsOfType(lines);
    for (const LineRenderer* line : lines) {
        const size_t n = line->positions.size();
        if (n < 2) continue;
        auto point = [&](size_t i) {
            const Vector3 p = line->positions[i % n];
            return line->useWorldSpace ? p : line->transform().TransformPoint(p);
        };
        // A loop has one more segment, closing back to the first point through the modulo in
        // point(): four points give four segments, or three when open.
        const size_t segments = line->loop ? n : n - 1;
        const Color glow = line->color;
        for (size_t i = 0; i < segments; ++i) {
            const Vector3 a = point(i), b = point(i + 1);
            const Vector3 d = b - a;
            const float length = d.magnitude();
            // Coincident points have no direction, and the division below would fail on them.
            if (length < 1e-4f) continue;
            // A flat band along the segment, lit by itself so it reads over any ground.
            const Vector3 dir = d / length;
            // A nearly vertical segment is parallel to the usual up vector, which would leave the
            // rotation undefined, so another reference is used.
            const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3::forward() : Vector3::up();
            DrawPart p{MeshKind::Box,
                       Mat4::Compose((a + b) * 0.5f, Quaternion::LookRotation(dir, up), {line->width, 0.03f, length}),
                       {0, 0, 0, glow.a},
                       {glow.r, glow.g, glow.b, 1}};
            (glow.a < 0.99f ? transparent : opaque).push_back(p);
        }
    }
}

void SceneDrawList::AddParticles(const CameraView& view) {
    for (const Particle& p : particles_.particles()) {
        // Falls from 1 at birth to 0 at the end of life: age 1.5 of 2 leaves 0.25 of the alpha.
        const float fade = 1.0f - p.age / p.life;
        // Taking the camera's rotation keeps the quad parallel to the screen.
        DrawPart part{MeshKind::Quad, Mat4::Compose(p.position, view.rotation, {p.size, p.size, p.size}), p.color};
        part.color.a *= fade;
        if (p.glows) {
            part.emission = {p.color.r, p.color.g, p.color.b, 1};
            part.color = {0, 0, 0, p.color.a * fade};
        }
        transparent.push_back(part);
    }
}

void SceneDrawList::Collect(World& world, const CameraView& view, double realTime, float realSeconds) {
    opaque.clear();
    transparent.clear();
    outlines.clear();
    lights.clear();
    ++frame_;
    // Runs before the view check, so particles are updated even in frames without a camera.
    particles_.Update(world, realSeconds);
    if (!view.valid) return;

    std::vector<Renderer*>& renderers = renderers_;
    renderers.clear();
    world.FindObjectsOfType(renderers);
    const Vector3 forward = view.rotation * Vector3::forward();
    LookState plain;
    plain.time = realTime;
    plain.detail = detail;
    plain.night = night;
    for (const Renderer* r : renderers) {
        const Transform& t = r->transform();
        const Vector3 at = t.position();
        // Half the diagonal of the scaled box, a radius that encloses the shape at any rotation: a
        // 2 x 2 x 1 box gives 1.5. Distance below is therefore measured to the near side of that
        // sphere, and turns negative when the eye is inside it.
        const float extent = Vector3::Scale(r->size, t.lossyScale()).magnitude() * 0.5f;
        const Vector3 toward = at - view.position;
        const float distance = toward.magnitude() - extent;
        // Behind the camera or past the fog: nothing of it would show.
        if (Vector3::Dot(toward, forward) < -extent || distance > drawDistance) continue;
        // A shape the eye is inside (a chase camera backed into a wall) would hide everything behind it.
        if (Contains(t, r->size, view.position)) continue;
        scratch_.clear();
        LookState state = IsFigure(r->look) ? FigureState(*r, realTime, realSeconds, frame_) : plain;
        state.detail = detail;
        state.night = night;
        state.near = distance < detailDistance;
        if (r->look == LookKind::Car || r->look == LookKind::PoliceCar || r->look == LookKind::Motorcycle)
            if (const auto* signals = r->GetComponentInParent<VehicleLights>()) {
                state.lamps = true;
                state.braking = signals->braking;
                state.indicator = signals->indicator;
            }
        AppendLook(*r, ObjectMatrix(t), state, scratch_, lights);
        for (const DrawPart& p : scratch_) {
            // A small part right at the eye (a lamp post the camera backed into) would fill the screen.
            if (IsAtEye(p, view.position)) continue;
            (p.color.a < 0.99f ? transparent : opaque).push_back(p);
        }
    }

    // Figures gone for a few seconds (pooled, destroyed, another scene) drop their stride.
    if (frame_ % 300 == 0) std::erase_if(motion_, [&](const auto& entry) { return entry.second.frame < frame_ - 300; });

    std::vector<Outline*>& highlighted = highlighted_;
    highlighted.clear();
    world.FindObjectsOfType(highlighted);
    for (const Outline* o : highlighted) {
        if (!o->isShown()) continue;
        std::vector<Renderer*>& shapes = shapes_;
        shapes.clear();
        o->gameObject()->GetComponentsInChildren(shapes);
        const Color c = o->color;
        for (const Renderer* r : shapes) {
            if (!r->isVisible()) continue;
            scratch_.clear();
            // No light list is passed here, so an outlined object does not add its lamps a second
            // time.
            AppendLook(*r, ObjectMatrix(r->transform()), plain, scratch_);
            // A shell a little larger than each part, its back faces showing round the edges.
            for (const DrawPart& p : scratch_)
                outlines.push_back({p.mesh, Scaled(p.model, 1.08f), {0, 0, 0, 1}, {c.r, c.g, c.b, 1}});
        }
    }
    AddLines(world);
    AddParticles(view);
}
