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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
