// Shapes of the physics world: the definitions, the Bullet shapes built from them (one, or a
// compound of parts), and a body's inertia from its parts.
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics/detail/physics_world_impl.h"

namespace {

// Used only as a weight for sharing out mass in LocalInertia. A mesh counts as zero, which fits
// BuildShape's rule that meshes belong to static bodies.
float ShapeVolume(const ShapeDef& s) {
    switch (s.kind) {
        case ShapeKind::Box: return s.size.x * s.size.y * s.size.z;
        case ShapeKind::Sphere: return 4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
        case ShapeKind::Capsule: {
            // The height includes both caps. Radius 0.5 and height 2 leave a cylinder 1 long,
            // about 0.785 + 0.524 = 1.309 in all; a height below the two caps leaves just the
            // ball.
            float cylinder = std::max(0.0f, s.height - 2.0f * s.radius);
            return Mathf::PI * s.radius * s.radius * cylinder +
                   4.0f / 3.0f * Mathf::PI * s.radius * s.radius * s.radius;
        }
        case ShapeKind::Mesh: return 0.0f;
    }
    return 0.0f;
}

// Looking at w is not needed: with x, y and z at zero, w = 1 and w = -1 are the same rotation.
bool IsIdentity(const Quaternion& q) { return q.x == 0 && q.y == 0 && q.z == 0; }

}  // namespace

ShapeDef ShapeDef::Box(const Vector3& size, const Vector3& center) {
    ShapeDef s;
    s.kind = ShapeKind::Box;
    s.size = size;
    s.center = center;
    return s;
}

ShapeDef ShapeDef::Sphere(float radius, const Vector3& center) {
    ShapeDef s;
    s.kind = ShapeKind::Sphere;
    s.radius = radius;
    s.center = center;
    return s;
}

ShapeDef ShapeDef::Capsule(float radius, float height, const Vector3& center) {
    ShapeDef s;
    s.kind = ShapeKind::Capsule;
    s.radius = radius;
    s.height = height;
    s.center = center;
    return s;
}

// Takes the arrays by value and moves them in, so the definition owns the data that Bullet later
// reads in place.
ShapeDef ShapeDef::Mesh(std::vector<Vector3> vertices, std::vector<int> indices, const Vector3& center) {
    ShapeDef s;
    s.kind = ShapeKind::Mesh;
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    s.center = center;
    return s;
}

// Rebuilds everything from body.shapes. On failure it returns false with the reason in error,
// which must not be null, and parts built before the bad shape stay in the body, so the result
// must not be used.
bool PhysicsWorld::Impl::BuildShape(Body& body, std::string* error) {
    // Mesh shapes point into the vertex arrays, so the parts go before the meshes.
    body.parts.clear();
    body.meshes.clear();
    body.compound.reset();
    for (const ShapeDef& s : body.shapes) {
        if (!Finite(s.center) || !Finite(s.rotation)) {
            *error = "a shape's center or rotation is not a number";
            return false;
        }
        switch (s.kind) {
            case ShapeKind::Box: {
                // The negated comparison also rejects NaN, and Finite rejects infinity.
                if (!(s.size.x > 0 && s.size.y > 0 && s.size.z > 0) || !Finite(s.size)) {
                    *error = "a box needs a size above zero on every axis";
                    return false;
                }
                // Bullet takes half sizes, the definition holds full ones.
                auto box = std::make_unique<btBoxShape>(ToBt(s.size * 0.5f));
                // The default 4 cm margin would turn a thin box inside out.
                float smallest = std::min({s.size.x, s.size.y, s.size.z}) * 0.5f;
                // At most half of the smallest half size: a box 0.02 thick gets a margin of 0.005,
                // while a 1 m cube keeps the default.
                box->setMargin(std::min(box->getMargin(), smallest * 0.5f));
                body.parts.push_back(std::move(box));
                break;
            }
            case ShapeKind::Sphere:
                if (!(s.radius > 0) || !std::isfinite(s.radius)) {
                    *error = "a sphere needs a radius above zero";
                    return false;
                }
                body.parts.push_back(std::make_unique<btSphereShape>(s.radius));
                break;
            case ShapeKind::Capsule:
                if (!(s.radius > 0) || !std::isfinite(s.radius) || !std::isfinite(s.height)) {
                    *error = "a capsule needs a radius above zero";
                    return false;
                }
                // A capsule shorter than its two caps is a sphere.
                body.parts.push_back(
                    std::make_unique<btCapsuleShape>(s.radius, std::max(0.0f, s.height - 2.0f * s.radius)));
                break;
            case ShapeKind::Mesh: {
                if (body.type != BodyType::Static) {
                    *error = "mesh colliders are for static bodies only";
                    return false;
                }
                if (s.vertices.empty() || s.indices.empty() || s.indices.size() % 3 != 0) {
                    *error = "a mesh needs vertices and three indices per triangle";
                    return false;
                }
                for (int i : s.indices) {
                    // Bullet follows the indices without checking them, so a bad one would read
                    // outside the vertex array.
                    if (i < 0 || static_cast<size_t>(i) >= s.vertices.size()) {
                        *error = "a mesh index points past its vertices";
                        return false;
                    }
                }
                static_assert(sizeof(Vector3) == 3 * sizeof(btScalar), "mesh vertices are read in place");
                btIndexedMesh part;
                part.m_numTriangles = static_cast<int>(s.indices.size() / 3);
                // Only the pointers are kept, not the data. The arrays in body.shapes must neither
                // change nor move for as long as this mesh shape lives.
                part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(s.indices.data());
                part.m_triangleIndexStride = 3 * sizeof(int);
                part.m_numVertices = static_cast<int>(s.vertices.size());
                part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.vertices.data());
                part.m_vertexStride = sizeof(Vector3);
                part.m_indexType = PHY_INTEGER;
                part.m_vertexType = PHY_FLOAT;
                auto array = std::make_unique<btTriangleIndexVertexArray>();
                array->addIndexedMesh(part, PHY_INTEGER);
                body.parts.push_back(std::make_unique<btBvhTriangleMeshShape>(array.get(), true));
                // The shape holds a bare pointer to this array, so the body has to own it. Moving
                // the unique_ptr leaves the array's address as it was.
                body.meshes.push_back(std::move(array));
                break;
            }
        }
    }
    // Bullet puts a moving body's origin at its centre of mass; a static one has none, so a single
    // shape is placed directly by offsetting the frame.
    const bool single = body.parts.size() == 1 && IsIdentity(body.shapes[0].rotation);
    if (body.type == BodyType::Static) {
        body.frameOffset = single ? body.shapes[0].center : Vector3{};
    } else {
        body.frameOffset = body.centerOfMass;
    }
    if (body.parts.empty()) {
        // A body without shapes still needs a collision shape to hand to Bullet. From here on
        // parts has one entry while shapes has none, which is why LocalInertia tests shapes first.
        body.parts.push_back(std::make_unique<btEmptyShape>());
        return true;
    }
    // The lone part needs no wrapper when its centre falls on the body's origin. That holds for a
    // single unrotated static shape, and for a moving one whose centre of mass is the shape's
    // centre.
    if (single && body.shapes[0].center == body.frameOffset) return true;
    body.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(body.parts.size()));
    for (size_t i = 0; i < body.parts.size(); ++i) {
        // Child positions are relative to the shifted origin: a shape at y = 1 with the centre of
        // mass at y = 0.25 sits at y = 0.75.
        btTransform local(ToBt(body.shapes[i].rotation.normalized()), ToBt(body.shapes[i].center - body.frameOffset));
        // Children are added in the order of body.shapes, so a child index, such as the one a ray
        // hit reports, is also the index of its definition. The compound does not own them; parts
        // does.
        body.compound->addChildShape(local, body.parts[i].get());
    }
    return true;
}

// Gives the diagonal of the inertia about frameOffset, so BuildShape must have succeeded first. A
// mass of zero or below, or NaN, gives zero, which Bullet takes as a body that cannot be turned.
btVector3 PhysicsWorld::Impl::LocalInertia(const Body& body, float mass) const {
    btVector3 inertia(0, 0, 0);
    if (!(mass > 0)) return inertia;
    if (body.shapes.empty()) {
        // A point mass still needs to turn sensibly: a solid ball of 1 m.
        const float i = 0.1f * mass;
        return btVector3(i, i, i);
    }
    // Without a compound the only part sits unrotated on the origin, so Bullet's own figure needs
    // no shift or turn.
    if (!body.compound) {
        body.parts[0]->calculateLocalInertia(mass, inertia);
        return inertia;
    }
    // Each part takes its share of the mass by volume, moved to the centre of mass (parallel axes).
    float volume = 0;
    for (const ShapeDef& s : body.shapes) volume += ShapeVolume(s);
    for (size_t i = 0; i < body.parts.size(); ++i) {
        // With 12 kg over boxes of 1 and 3 m³ the shares are 3 and 9 kg. When no part has volume,
        // the mass is split evenly, which also avoids dividing by zero.
        float share = volume > 0 ? mass * ShapeVolume(body.shapes[i]) / volume
                                 : mass / static_cast<float>(body.parts.size());
        if (!(share > 0)) continue;
        btVector3 part(0, 0, 0);
        body.parts[i]->calculateLocalInertia(share, part);
        // The part's axes turned into the body's: keep the diagonal of R·I·Rᵀ.
        const btMatrix3x3 r(ToBt(body.shapes[i].rotation.normalized()));
        btVector3 turned(0, 0, 0);
        for (int row = 0; row < 3; ++row) {
            // The squared matrix entries weigh the part's three values. After a quarter turn about
            // z, the body's x takes the part's y value and the other way round.
            for (int k = 0; k < 3; ++k) turned[row] += r[row][k] * r[row][k] * part[k];
        }
        Vector3 d = body.shapes[i].center - body.frameOffset;
        // Each axis gains the share times the squared distance from that axis: 2 kg placed 3 m
        // along x adds 0, 18 and 18.
        inertia += turned + btVector3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y) * share;
    }
    return inertia;
}
