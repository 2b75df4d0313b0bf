/*
 * Builds the triangle lists for the unit meshes. BuildMesh picks a shape function, which works out
 * positions and outward normals and hands them to a shared Builder. Each triangle passes through
 * Builder::Triangle, which settles the winding, so the shapes may list their corners in either
 * direction. The result is a plain list, three vertices per triangle, with shared corners
 * repeated.
 */
#include "frontend/mesh_builder.h"

#include <cmath>
#include <utility>

#include "platform/base/math.h"

namespace {
struct Builder {
    std::vector<MeshVertex> out;

    // One triangle with per-vertex normals; turned round if it would face inwards.
    void Triangle(Vector3 a, Vector3 b, Vector3 c, Vector3 na, Vector3 nb, Vector3 nc) {
        const Vector3 facing = na + nb + nc;
        // The cross product must end up pointing against the summed normals, so a triangle where
        // both point the same way has two corners exchanged. Their normals are exchanged too, or
        // each would belong to the wrong corner.
        if (Vector3::Dot(Vector3::Cross(b - a, c - a), facing) > 0.0f) {
            std::swap(b, c);
            std::swap(nb, nc);
        }
        for (auto [p, n] : {std::pair{a, na}, std::pair{b, nb}, std::pair{c, nc}})
            out.push_back({p.x, p.y, p.z, n.x, n.y, n.z});
    }
    void Flat(Vector3 a, Vector3 b, Vector3 c, Vector3 n) { Triangle(a, b, c, n, n, n); }
    // The corners must run round the outline, because the quad is split along the diagonal from a
    // to c.
    void FlatQuad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
        Flat(a, b, c, n);
        Flat(a, c, d, n);
    }
};

void Box(Builder& b) {
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            Vector3 n, u, v;
            if (axis == 0) {
                n = {side, 0, 0};
                u = {0, 1, 0};
                v = {0, 0, 1};
            }
            if (axis == 1) {
                n = {0, side, 0};
                u = {1, 0, 0};
                v = {0, 0, 1};
            }
            if (axis == 2) {
                n = {0, 0, side};
                u = {1, 0, 0};
                v = {0, 1, 0};
            }
            const Vector3 c = n * 0.5f;
            u *= 0.5f;
            v *= 0.5f;
            // For axis 0 and side 1 the centre is (0.5, 0, 0) and the corners are that plus or
            // minus 0.5 in y and z.
            b.FlatQuad(c - u - v, c + u - v, c + u + v, c - u + v, n);
        }
}

void Cylinder(Builder& b, int segments) {
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2.0f * Mathf::PI * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2.0f * Mathf::PI * static_cast<float>(i + 1) / static_cast<float>(segments);
        const Vector3 n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
        const Vector3 p0 = n0 * 0.5f, p1 = n1 * 0.5f, up{0, 0.5f, 0};
        // The sides take the radial directions as normals, so neighbouring segments shade as one
        // round surface; the caps below use flat normals and fan out from their centre.
        b.Triangle(p0 - up, p1 - up, p1 + up, n0, n1, n1);
        b.Triangle(p0 - up, p1 + up, p0 + up, n0, n1, n0);
        b.Flat(up, p0 + up, p1 + up, {0, 1, 0});
        b.Flat(-up, p1 - up, p0 - up, {0, -1, 0});
    }
}

// A box whose surface keeps `bevel` from the inner box it rounds: the flat faces stay flat, edges and
// corners become quarter cylinders and spheres.
void RoundedBox(Builder& b, float bevel) {
    // One bevel step round each edge, shaded smooth: few vertices for a software rasteriser.
    const float ts[] = {-0.5f, -0.5f + bevel, 0.5f - bevel, 0.5f};
    // Must match the number of entries in ts; each face becomes 3 x 3 quads.
    constexpr int n = 4;
    const float inner = 0.5f - bevel;
    auto surface = [&](Vector3 cube, Vector3& normal) {
        // With a bevel of 0.22 the inner box reaches 0.28. The cube corner (0.5, 0.5, 0.5) is
        // pulled in to 0.28 + 0.22 x 0.577 = 0.407 on each axis, while (0.5, 0.28, 0.28) stays
        // put. The bevel must be above zero, or the difference has no direction to normalise.
        const Vector3 core{Mathf::Clamp(cube.x, -inner, inner), Mathf::Clamp(cube.y, -inner, inner),
                           Mathf::Clamp(cube.z, -inner, inner)};
        normal = (cube - core).normalized();
        return core + normal * bevel;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f})
            for (int i = 0; i + 1 < n; ++i)
                for (int j = 0; j + 1 < n; ++j) {
                    auto corner = [&](int a, int c) {
                        Vector3 p;
                        const float u = ts[a], v = ts[c];
                        if (axis == 0) p = {side, u, v};
                        if (axis == 1) p = {u, side, v};
                        if (axis == 2) p = {u, v, side};
                        return p;
                    };
                    Vector3 na, nb, nc, nd;
                    const Vector3 pa = surface(corner(i, j), na), pb = surface(corner(i + 1, j), nb);
                    const Vector3 pc = surface(corner(i + 1, j + 1), nc), pd = surface(corner(i, j + 1), nd);
                    b.Triangle(pa, pb, pc, na, nb, nc);
                    b.Triangle(pa, pc, pd, na, nc, nd);
                }
}

void Sphere(Builder& b, int segments) {
    const int rings = segments / 2 > 2 ? segments / 2 : 3;
    auto point = [&](int ring, int seg) {
        const float theta = Mathf::PI * static_cast<float>(ring) / static_cast<float>(rings);
        const float phi = 2.0f * Mathf::PI * static_cast<float>(seg) / static_cast<float>(segments);
        return Vector3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const Vector3 a = point(r, s), c = point(r + 1, s), d = point(r + 1, s + 1), e = point(r, s + 1);
            // At the poles one edge of each quad shrinks to a point, so the triangle that would
            // have no area is left out: 10 segments and 5 rings give 80 triangles.
            if (r > 0) b.Triangle(a * 0.5f, c * 0.5f, e * 0.5f, a, c, e);
            if (r < rings - 1) b.Triangle(e * 0.5f, c * 0.5f, d * 0.5f, e, c, d);
        }
}
}  // namespace

std::vector<MeshVertex> BuildMesh(MeshKind kind, int segments) {
    if (segments < 3) segments = 3;
    Builder b;
    switch (kind) {
        case MeshKind::Box: Box(b); break;
        case MeshKind::Cylinder: Cylinder(b, segments); break;
        case MeshKind::Sphere: Sphere(b, segments); break;
        case MeshKind::Quad:
            b.FlatQuad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
            break;
        case MeshKind::RoundedBox: RoundedBox(b, 0.22f); break;
        case MeshKind::Count: break;
    }
    // Moved explicitly, since returning a member of a local would copy the list.
    return std::move(b.out);
}
