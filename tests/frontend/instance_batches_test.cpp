#include "frontend/instance_batches.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// A part tagged by its red channel, so a test can tell which part an instance came from.
DrawPart Part(float tag, Vector3 at, MeshKind mesh = MeshKind::Box, Surface surface = Surface::Plain,
              Vector3 scale = {1, 1, 1}) {
    DrawPart p;
    p.mesh = mesh;
    p.model = Mat4::Compose(at, Quaternion::identity(), scale);
    p.color = {tag, 0.5f, 0.5f, 1};
    p.surface = surface;
    return p;
}

std::vector<float> Tags(const InstanceBatches& b, MeshKind mesh, Surface surface, bool twoSided) {
    const size_t k = static_cast<size_t>(mesh), s = static_cast<size_t>(surface);
    std::vector<float> tags;
    for (size_t i = 0; i < b.Count(k, s, twoSided); ++i)
        tags.push_back(b.Instances(k)[b.First(k, s, twoSided) + i].color[0]);
    return tags;
}

// The eye at the origin looking along +z.
const ViewVolume kView = ViewVolume::FromViewProjection(Mat4::Perspective(60, 16.0f / 9.0f, 0.5f, 300) *
                                                        Mat4::View({0, 0, 0}, Quaternion::identity()));
}  // namespace

TEST(InstanceBatches, PartsOutsideTheViewAreNotDrawn) {
    const std::vector<DrawPart> parts = {Part(0.1f, {0, 0, 20}), Part(0.2f, {0, 0, -20}), Part(0.3f, {200, 0, 20}),
                                         Part(0.4f, {3, 0, 40}), Part(0.5f, {0, 0, 400})};
    InstanceBatches b;
    EXPECT_EQ(b.Build(parts, kView, {0, 0, 0}, DrawOrder::Any), 2u);
    EXPECT_EQ(Tags(b, MeshKind::Box, Surface::Plain, false), (std::vector<float>{0.1f, 0.4f}));
}

TEST(InstanceBatches, OpaquePartsGoNearFirstWithTheGroundLastAndGlassFarFirst) {
    DrawPart ground = Part(0.9f, {0, -1, 5}, MeshKind::Box, Surface::Plain, {40, 0.1f, 40});
    ground.castsShadow = false;
    const std::vector<DrawPart> parts = {Part(0.3f, {0, 0, 90}), ground, Part(0.1f, {0, 0, 10}),
                                         Part(0.2f, {0, 0, 40})};
    InstanceBatches b;
    b.Build(parts, kView, {0, 0, 0}, DrawOrder::NearFirst);
    // The ground is nearest of all, yet what stands on it must win the depth test first.
    EXPECT_EQ(Tags(b, MeshKind::Box, Surface::Plain, false), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.9f}));
    b.Build(parts, kView, {0, 0, 0}, DrawOrder::FarFirst);
    EXPECT_EQ(Tags(b, MeshKind::Box, Surface::Plain, false), (std::vector<float>{0.3f, 0.2f, 0.1f, 0.9f}));
    // The shadow map takes only what casts.
    EXPECT_EQ(b.Build(parts, kView, {0, 0, 0}, DrawOrder::Any, true), 3u);
    EXPECT_EQ(Tags(b, MeshKind::Box, Surface::Plain, false), (std::vector<float>{0.3f, 0.1f, 0.2f}));
}

TEST(InstanceBatches, EachMeshSurfaceAndSidednessHasItsOwnRun) {
    const std::vector<DrawPart> parts = {
        Part(0.1f, {0, 0, 10}),
        Part(0.2f, {1, 0, 10}, MeshKind::Box, Surface::Facade),
        Part(0.3f, {2, 0, 10}, MeshKind::Quad),                             // flat: seen from both sides
        Part(0.4f, {3, 0, 10}, MeshKind::Box, Surface::Plain, {-1, 1, 1}),  // mirrored: wound the other way
        Part(0.5f, {-1, 0, 10}, MeshKind::Cylinder, Surface::Glass),
        Part(0.6f, {-2, 0, 10}, MeshKind::Box, Surface::Facade),
    };
    InstanceBatches b;
    EXPECT_EQ(b.Build(parts, kView, {0, 0, 0}, DrawOrder::Any), parts.size());
    EXPECT_EQ(Tags(b, MeshKind::Box, Surface::Plain, false), (std::vector<float>{0.1f}));
    EXPECT_EQ(Tags(b, MeshKind::Box, Surface::Plain, true), (std::vector<float>{0.4f}));
    EXPECT_EQ(Tags(b, MeshKind::Box, Surface::Facade, false), (std::vector<float>{0.2f, 0.6f}));
    EXPECT_EQ(Tags(b, MeshKind::Quad, Surface::Plain, true), (std::vector<float>{0.3f}));
    EXPECT_EQ(Tags(b, MeshKind::Cylinder, Surface::Glass, false), (std::vector<float>{0.5f}));
    // The instance keeps what the shader reads: placement, surface and seed.
    const InstanceData& facade = b.Instances(static_cast<size_t>(MeshKind::Box))[b.First(0, 1, false)];
    EXPECT_EQ(facade.model[12], 1.0f);
    EXPECT_EQ(facade.params[0], static_cast<float>(Surface::Facade));
}
