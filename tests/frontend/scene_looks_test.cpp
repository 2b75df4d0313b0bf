#include "frontend/scene_looks.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/scene/render.h"
#include "support/test_world.h"

namespace {
// A renderer on an object of its own at the origin.
Renderer& Shape(TestWorld& world, const char* kind, Vector3 size, Color color = {0.5f, 0.5f, 0.5f, 1}) {
    return world.Spawn<Renderer>([&](Renderer& r) {
        r.kind = kind;
        r.size = size;
        r.material().color = color;
    });
}

std::vector<DrawPart> Parts(const Renderer& r, const LookState& state = {}) {
    std::vector<DrawPart> out;
    AppendLook(r, Mat4::Identity(), state, out);
    return out;
}

Vector3 Centre(const DrawPart& p) { return p.model.TransformPoint({0, 0, 0}); }
bool Glows(const DrawPart& p) { return p.emission.r + p.emission.g + p.emission.b > 0.01f; }
int GlowingCount(const std::vector<DrawPart>& parts) { return static_cast<int>(std::count_if(parts.begin(), parts.end(), Glows)); }
}  // namespace

TEST(SceneLooks, AnUnknownKindIsOneBoxOfItsSizeAndColourGlowingWhenItsEmissionIsOn) {
    TestWorld world;
    Renderer& r = Shape(world, "mailbox", {2, 3, 4}, {0.1f, 0.2f, 0.3f, 1});
    auto parts = Parts(r);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].mesh, MeshKind::Box);
    EXPECT_FLOAT_EQ(parts[0].model.at(0, 0), 2);
    EXPECT_FLOAT_EQ(parts[0].model.at(1, 1), 3);
    EXPECT_FLOAT_EQ(parts[0].model.at(2, 2), 4);
    EXPECT_EQ(parts[0].color, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(Glows(parts[0]));

    r.material().emission = true;
    r.material().emissionColor = {0, 1, 0, 1};
    parts = Parts(r);
    EXPECT_EQ(parts[0].emission, (Color{0, 1, 0, 1}));
}

TEST(SceneLooks, TheLightBarGlowsOnlyOnTheSideWhoseMaterialTheSirenLit) {
    TestWorld world;
    Renderer& bar = Shape(world, "lightbar", {1.2f, 0.15f, 0.3f});
    bar.materials.resize(2);
    bar.materials[0].color = {0.8f, 0.1f, 0.1f, 1};
    bar.materials[1].color = {0.1f, 0.2f, 0.9f, 1};
    EXPECT_EQ(GlowingCount(Parts(bar)), 0);

    bar.materials[0].emission = true;
    bar.materials[0].emissionColor = {3, 0, 0, 1};
    auto parts = Parts(bar);
    ASSERT_EQ(GlowingCount(parts), 1);
    const DrawPart& lit = *std::find_if(parts.begin(), parts.end(), Glows);
    EXPECT_LT(Centre(lit).x, 0.0f);  // the red lamp is the left half
    EXPECT_EQ(lit.emission, (Color{3, 0, 0, 1}));

    std::swap(bar.materials[0].emission, bar.materials[1].emission);
    bar.materials[1].emissionColor = {0, 0, 3, 1};
    parts = Parts(bar);
    ASSERT_EQ(GlowingCount(parts), 1);
    EXPECT_GT(Centre(*std::find_if(parts.begin(), parts.end(), Glows)).x, 0.0f);
}

TEST(SceneLooks, ATrafficLampShowsItsGlassLitOnlyWhileItsEmissionIsOn) {
    TestWorld world;
    Renderer& lamp = Shape(world, "lamp", {0.3f, 0.3f, 0.1f});
    lamp.materials.resize(2);
    lamp.materials[1].emissionColor = {1, 0.1f, 0.05f, 1};
    EXPECT_EQ(GlowingCount(Parts(lamp)), 0);
    lamp.materials[1].emission = true;
    const auto parts = Parts(lamp);
    ASSERT_EQ(GlowingCount(parts), 1);
    EXPECT_GT(Centre(*std::find_if(parts.begin(), parts.end(), Glows)).z, 0.0f);  // on the face towards the drivers
}

TEST(SceneLooks, TallerBuildingsHaveMoreRowsOfWindows) {
    TestWorld world;
    const size_t low = Parts(Shape(world, "building", {20, 8, 20})).size();
    const size_t high = Parts(Shape(world, "building", {20, 40, 20})).size();
    EXPECT_GT(low, 2u);
    EXPECT_GE(high, low + 4 * 8);  // four faces a floor, 3.2 m floors
    EXPECT_GT(Parts(Shape(world, "station", {20, 8, 20})).size(), low);
}

TEST(SceneLooks, WideStreetsCarryLaneMarkingsAlongTheirLength) {
    TestWorld world;
    const auto street = Parts(Shape(world, "street", {8, 0.02f, 60}));
    const auto lane = Parts(Shape(world, "street", {3, 0.02f, 60}));
    EXPECT_EQ(lane.size(), 1u);
    ASSERT_GT(street.size(), 10u);  // asphalt, a dash every 6 m and two edge lines
    for (size_t i = 1; i < street.size(); ++i) {
        EXPECT_GT(Centre(street[i]).y, 0.01f) << "markings lie on top";
        EXPECT_LE(std::fabs(Centre(street[i]).z), 30.0f);
    }
}

TEST(SceneLooks, TheRotorTurnsWithTime) {
    TestWorld world;
    Renderer& rotor = Shape(world, "rotor", {10, 0.1f, 0.4f});
    LookState a, b;
    b.time = 0.05;
    const auto first = Parts(rotor, a), later = Parts(rotor, b);
    ASSERT_EQ(first.size(), later.size());
    // The blade's tip moved round the hub.
    const Vector3 tipA = first.back().model.TransformPoint({0.5f, 0, 0});
    const Vector3 tipB = later.back().model.TransformPoint({0.5f, 0, 0});
    EXPECT_GT((tipA - tipB).magnitude(), 1.0f);
    EXPECT_NEAR(tipA.magnitude(), tipB.magnitude(), 1e-3f);
}

TEST(SceneLooks, FiguresStrideWhileWalkingAndFoldTheirLegsWhenSeated) {
    TestWorld world;
    Renderer& officer = Shape(world, "officer_male", {0.55f, 1.8f, 0.35f});
    officer.materials.resize(2);
    officer.materials[1].color = {0.9f, 0.7f, 0.6f, 1};
    EXPECT_TRUE(IsFigureKind(officer));
    EXPECT_FALSE(IsFigureKind(Shape(world, "car", {1, 1, 1})));

    LookState standing, walking, seated;
    walking.walkSpeed = 2.0f;
    walking.walkPhase = Mathf::PI * 0.5f;
    seated.seated = true;
    // The first part is the left leg; its foot moves off the hip's vertical when the figure strides or sits.
    auto foot = [&](const LookState& s) { return Parts(officer, s).front().model.TransformPoint({0, -0.5f, 0}); };
    EXPECT_NEAR(foot(standing).z, 0.0f, 1e-4f);
    EXPECT_GT(std::fabs(foot(walking).z), 0.2f);
    EXPECT_GT(foot(seated).z, 0.3f);
    EXPECT_GT(foot(seated).y, foot(standing).y);

    // The skin material colours the head.
    const auto parts = Parts(officer, standing);
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const DrawPart& p) {
        return p.mesh == MeshKind::Sphere && p.color == Color{0.9f, 0.7f, 0.6f, 1};
    }));
}

TEST(SceneLooks, PartsFollowTheObjectTheyBelongTo) {
    TestWorld world;
    Renderer& car = Shape(world, "car", {1.8f, 1.0f, 4.3f}, {0.75f, 0.1f, 0.1f, 1});
    std::vector<DrawPart> here, there;
    AppendLook(car, Mat4::Identity(), {}, here);
    AppendLook(car, Mat4::Compose({100, 0, 50}, Quaternion::identity(), {1, 1, 1}), {}, there);
    ASSERT_EQ(here.size(), there.size());
    for (size_t i = 0; i < here.size(); ++i) {
        const Vector3 d = Centre(there[i]) - Centre(here[i]);
        EXPECT_NEAR(d.x, 100, 1e-3f);
        EXPECT_NEAR(d.z, 50, 1e-3f);
    }
    // Headlights at the front glow, the paint is the body.
    EXPECT_TRUE(std::any_of(here.begin(), here.end(), [](const DrawPart& p) { return Glows(p) && Centre(p).z > 2.0f; }));
    EXPECT_EQ(here.front().color, (Color{0.75f, 0.1f, 0.1f, 1}));
}
