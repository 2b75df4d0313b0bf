#pragma once
// The OpenGL 3.3 pass that draws a SceneDrawList: a sky, one sun shadow map, one lit shader (sun with
// filtered shadows, sky and ground ambient, an occlusion stand-in, lamps at night, fog into the sky), the
// unit meshes uploaded once and drawn instanced per mesh kind. Needs a current GL context for its whole life.
#include <memory>

#include "frontend/render_settings.h"

class SceneDrawList;
struct CameraView;

// What the presenter chose for this frame: plain values from the device and the settings.
struct RenderSettings {
    int quality = 2;      ///< 0 low, 1 medium, 2 high (see QualityFor)
    float hour = 13.0f;   ///< the hour of the day lit (see SkyAt)
};

// The work of the last Draw, counted so comparisons do not hang on a noisy clock.
struct RenderStats {
    long parts = 0;          ///< parts handed in
    long drawn = 0;          ///< instances drawn in the lit passes after culling
    long shadowCasters = 0;  ///< instances drawn into the shadow map
    long drawCalls = 0;      ///< instanced draws, every pass
    long programChanges = 0;
    long triangles = 0;      ///< triangles submitted, every pass
    long shadowPasses = 0;   ///< 1 when the shadow map was redrawn this frame
    long fragments = -1;     ///< fragments rasterised in the lit passes; -1 where the driver cannot count
    long shaded = -1;        ///< of them, those past the depth test (measured runs only)
    double shadowMs = 0.0;   ///< the shadow map's share of the pass (measured runs only)
};

class Renderer3D {
public:
    Renderer3D();
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    // Compiles the shaders and uploads the meshes; false (and a log line) when the driver refuses.
    bool Init();
    // Clears the viewport and draws the lists; with an invalid view only the backdrop.
    void Draw(const SceneDrawList& list, const CameraView& view, int width, int height,
              const RenderSettings& settings = {});
    // Counts fragments and times the shadow map as well (waits for the GPU each frame: benchmarks only).
    void Measure(bool on);
    const RenderStats& stats() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
