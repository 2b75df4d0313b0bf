#pragma once
// The OpenGL 3.3 pass that draws a SceneDrawList: one lit shader, the unit meshes uploaded once and
// drawn instanced per mesh kind. Needs a current GL context for its whole life.
#include <memory>

class SceneDrawList;
struct CameraView;

class Renderer3D {
public:
    Renderer3D();
    ~Renderer3D();
    Renderer3D(const Renderer3D&) = delete;
    Renderer3D& operator=(const Renderer3D&) = delete;

    // Compiles the shader and uploads the meshes; false (and a log line) when the driver refuses.
    bool Init();
    // Clears the viewport and draws the lists; with an invalid view only the backdrop.
    void Draw(const SceneDrawList& list, const CameraView& view, int width, int height);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
