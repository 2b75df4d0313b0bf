#pragma once
// Everything the 3D pass draws this frame, gathered from the scene's presentation state: renderers as
// their looks, outlines round highlighted objects, line strips and particles. No OpenGL here.
#include <cstdint>
#include <map>
#include <vector>

#include "frontend/particle_field.h"
#include "frontend/scene_looks.h"

class LineRenderer;
class Outline;
class Renderer;
class World;

struct CameraView {
    bool valid = false;  ///< false while no camera is shown (loading screens, the menu)
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60.0f;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;

    Mat4 ViewProjection(float aspect) const;
};

// The pose of the main camera, or an invalid view.
CameraView MainCameraView(World& world);

class SceneDrawList {
public:
    static constexpr float kDrawDistance = 300.0f;  ///< metres at the highest quality; the fog has closed in by then

    // Set by the presenter before Collect from its quality and hour (see RenderQuality and SkyState).
    float drawDistance = kDrawDistance;
    int detail = 2;
    float detailDistance = 160.0f;  ///< metres within which looks add their small parts
    float night = 0.0f;

    // Rebuilds the lists. realSeconds is the length of the frame shown (figures and particles move on it).
    void Collect(World& world, const CameraView& view, double realTime, float realSeconds);

    std::vector<DrawPart> opaque;
    std::vector<DrawPart> transparent;  ///< alpha below one: glass, particles
    std::vector<DrawPart> outlines;     ///< shells round highlighted objects, drawn back faces only
    std::vector<LightSource> lights;    ///< lamps and headlights that may light the scene at night
    const ParticleField& particles() const { return particles_; }

private:
    struct Motion {
        Vector3 last;
        float speed = 0.0f;
        float phase = 0.0f;
        std::int64_t frame = -1;
    };
    LookState FigureState(const Renderer& r, double realTime, float realSeconds, std::int64_t frame);
    void AddLines(World& world);
    void AddParticles(const CameraView& view);

    std::map<std::uint64_t, Motion> motion_;
    ParticleField particles_;
    std::vector<DrawPart> scratch_;
    // Kept between frames so a steady frame gathers without allocating.
    std::vector<Renderer*> renderers_, shapes_;
    std::vector<Outline*> highlighted_;
    std::vector<LineRenderer*> lines_;
    std::int64_t frame_ = 0;
};
