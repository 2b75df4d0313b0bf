#pragma once
// Unit primitives the renderer instances: built once, centred on the origin, one metre across.
// Triangles are listed so that a face seen from outside winds counter-clockwise on screen (OpenGL's front
// face), which the outline pass relies on when it culls front faces.
#include <vector>

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
};

enum class MeshKind {
    Box,       ///< -0.5..0.5 on every axis
    Cylinder,  ///< radius 0.5 round the y axis, y -0.5..0.5, capped
    Sphere,    ///< radius 0.5
    Quad,      ///< the square -0.5..0.5 in x and y, facing -z (towards a camera looking along +z)
    RoundedBox,  ///< as Box with its edges and corners rounded (car bodies, cabins), smooth normals
    Count
};

std::vector<MeshVertex> BuildMesh(MeshKind kind, int segments = 16);
