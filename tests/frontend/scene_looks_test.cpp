/*
 * Turns single renderers into draw parts with AppendLook and checks the shapes, colours, glow and
 * lights of each kind of look. Shape makes the renderer and Parts appends it at the origin, so
 * coordinates can be read as the look's own; what varies from frame to frame goes in through
 * LookState. Tests find parts by position, colour or surface, and in a few places by order, where
 * the first or last part has a fixed meaning. The last test compares every row of a table with a
 * stored numeric print, so a changed shape shows up there.
 */
#include "frontend/scene_looks.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/scene/render.h"
#include "support/test_world.h"

namespace {
// A renderer on an object of its own at the origin.
Renderer& Shape(TestWorld& world, LookKind look, Vector3 size, Color color = {0.5f, 0.5f, 0.5f, 1}) {
    // The renderer belongs to the world, so the reference is good only as long as that world
    // lives.
    return world.Spawn<Renderer>([&](Renderer& r) {
        r.look = look;
        r.size = size;
        r.material().color = color;
    });
}

std::vector<DrawPart> Parts(const Renderer& r, const LookState& state = {}) {
    std::vector<DrawPart> out;
    // Identity placement keeps the object at the origin, so left is negative x, the front positive
    // z and up positive y.
    AppendLook(r, Mat4::Identity(), state, out);
    return out;
}

Vector3 Centre(const DrawPart& p) { return p.model.TransformPoint({0, 0, 0}); }
// The small threshold treats a part with next to no emission as dark.
bool Glows(const DrawPart& p) { return p.emission.r + p.emission.g + p.emission.b > 0.01f; }
int GlowingCount(const std::vector<DrawPart>& parts) {
    return static_cast<int>(std::count_if(parts.begin(), parts.end(), Glows));
}
}  // namespace

TEST(SceneLooks, APlainLookIsOneBoxOfItsSizeAndColourGlowingWhenItsEmissionIsOn) {
    TestWorld world;
    Renderer& r = Shape(world, LookKind::Plain, {2, 3, 4}, {0.1f, 0.2f, 0.3f, 1});
    auto parts = Parts(r);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].mesh, MeshKind::Box);
    // Without rotation the diagonal of the matrix is the scale of the unit box, so it must equal
    // the renderer's size on each axis.
    EXPECT_FLOAT_EQ(parts[0].model.at(0, 0), 2);
    EXPECT_FLOAT_EQ(parts[0].model.at(1, 1), 3);
    EXPECT_FLOAT_EQ(parts[0].model.at(2, 2), 4);
    EXPECT_EQ(parts[0].color, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(Glows(parts[0]));

    r.material().emission = true;
    r.material().emissionColor = {0, 1, 0, 1};
    // Parts are a snapshot of the renderer, so a change of material is seen only after appending
    // again.
    parts = Parts(r);
    EXPECT_EQ(parts[0].emission, (Color{0, 1, 0, 1}));
}

TEST(SceneLooks, TheLightBarGlowsOnlyOnTheSideWhoseMaterialTheSirenLit) {
    TestWorld world;
    Renderer& bar = Shape(world, LookKind::LightBar, {1.2f, 0.15f, 0.3f});
    // Each half of the bar has its own material: 0 is the left lamp and 1 the right.
    bar.materials.resize(2);
    bar.materials[0].color = {0.8f, 0.1f, 0.1f, 1};
    bar.materials[1].color = {0.1f, 0.2f, 0.9f, 1};
    // Both materials have a colour but no emission, so neither lamp may glow.
    EXPECT_EQ(GlowingCount(Parts(bar)), 0);

    bar.materials[0].emission = true;
    bar.materials[0].emissionColor = {3, 0, 0, 1};
    auto parts = Parts(bar);
    ASSERT_EQ(GlowingCount(parts), 1);
    const DrawPart& lit = *std::find_if(parts.begin(), parts.end(), Glows);
    EXPECT_LT(Centre(lit).x, 0.0f);  // the red lamp is the left half
    EXPECT_EQ(lit.emission, (Color{3, 0, 0, 1}));

    // Swapping the flags turns the left lamp off and the right one on. Material 0 keeps its red
    // emission colour, which must not show once its flag is off.
    std::swap(bar.materials[0].emission, bar.materials[1].emission);
    bar.materials[1].emissionColor = {0, 0, 3, 1};
    parts = Parts(bar);
    ASSERT_EQ(GlowingCount(parts), 1);
    EXPECT_GT(Centre(*std::find_if(parts.begin(), parts.end(), Glows)).x, 0.0f);
}

TEST(SceneLooks, ATrafficLampShowsItsGlassLitOnlyWhileItsEmissionIsOn) {
    TestWorld world;
    Renderer& lamp = Shape(world, LookKind::Lamp, {0.3f, 0.3f, 0.1f});
    lamp.materials.resize(2);
    // The glow colour is set while the flag is still off, so the check below shows that a colour
    // alone does not light the glass.
    lamp.materials[1].emissionColor = {1, 0.1f, 0.05f, 1};
    EXPECT_EQ(GlowingCount(Parts(lamp)), 0);
    lamp.materials[1].emission = true;
    const auto parts = Parts(lamp);
    ASSERT_EQ(GlowingCount(parts), 1);
    EXPECT_GT(Centre(*std::find_if(parts.begin(), parts.end(), Glows)).z, 0.0f);  // on the face towards the drivers
}

// The windows are painted on one facade part whatever the height; its seed, and so its windows and shops,
// comes from where the building stands. Roof and street details come only near and above low detail.
TEST(SceneLooks, ABuildingIsOneFacadeVariedByItsPlaceWithDetailsOnlyWhenNear) {
    TestWorld world;
    const Renderer& building = Shape(world, LookKind::Building, {20, 40, 20});
    auto facadesOf = [](const std::vector<DrawPart>& parts) {
        std::vector<DrawPart> facades;
        std::copy_if(parts.begin(), parts.end(), std::back_inserter(facades),
                     [](const DrawPart& p) { return p.surface == Surface::Facade; });
        return facades;
    };
    // Appends the same building at another place, so any difference comes from the placement or
    // the state and not from the renderer.
    auto at = [&](Vector3 where, const LookState& state) {
        std::vector<DrawPart> out;
        AppendLook(building, Mat4::Compose(where, Quaternion::identity(), {1, 1, 1}), state, out);
        return out;
    };
    // The defaults stand for full detail seen from near; bare lowers only the detail and far
    // clears only the near flag, so each cause of dropped parts is tested by itself.
    LookState full, bare, far;
    bare.detail = 0;
    far.near = false;
    // The building is 40 m high and placed by its centre, so y = 20 puts its foot at 0 and its
    // roof at 40.
    const auto here = at({0, 20, 0}, full);
    ASSERT_EQ(facadesOf(here).size(), 1u);
    EXPECT_EQ(facadesOf(Parts(Shape(world, LookKind::Building, {20, 8, 20}))).size(), 1u);
    EXPECT_NE(facadesOf(here)[0].seed, facadesOf(at({60, 20, 0}, full))[0].seed);
    // The seed must not depend on distance, or the windows would change as the viewer comes
    // closer.
    EXPECT_EQ(facadesOf(here)[0].seed, facadesOf(at({0, 20, 0}, far))[0].seed);
    EXPECT_LT(at({0, 20, 0}, bare).size(), here.size());
    EXPECT_LT(at({0, 20, 0}, far).size(), here.size());
    // Roof details stand on the roof.
    for (const DrawPart& p : here) {
        if (p.surface != Surface::Facade) {
            // With the centre at 20 this allows parts above 39, on the roof, or below 5, at street
            // level; nothing but the facade may lie between.
            EXPECT_TRUE(Centre(p).y > 20.0f + 19.0f || Centre(p).y < 20.0f - 15.0f);
        }
    }
    // A station with full detail is set against a building with none, so it must carry parts
    // beyond that bare minimum.
    EXPECT_GT(Parts(Shape(world, LookKind::Station, {20, 8, 20})).size(), at({0, 4, 0}, bare).size());
}

namespace {
Color TailGlow(const std::vector<DrawPart>& parts) {
    // The tail lamps are the red parts at the back.
    Color sum{0, 0, 0, 1};
    // The car is 4.3 m long and ends at z = -2.15, so the limit of -1.9 keeps only the last
    // quarter metre. Red paint is recognised by red being more than twice green, and only the red
    // of the glow is summed.
    for (const DrawPart& p : parts)
        if (Centre(p).z < -1.9f && p.color.r > 2.0f * p.color.g) sum.r += p.emission.r;
    return sum;
}

std::vector<DrawPart> AmberGlowing(const std::vector<DrawPart>& parts) {
    std::vector<DrawPart> out;
    std::copy_if(parts.begin(), parts.end(), std::back_inserter(out), [](const DrawPart& p) {
        // Enough green rules out a pure red lamp and little blue rules out a white one, so what is
        // left is amber.
        return Glows(p) && p.emission.r > 0.9f && p.emission.g > 0.4f && p.emission.b < 0.3f;
    });
    return out;
}
}  // namespace

TEST(SceneLooks, BrakeLampsLightWhileBrakingAndIndicatorsBlinkOnTheirSide) {
    TestWorld world;
    const Renderer& car = Shape(world, LookKind::Car, {1.8f, 1, 4.3f}, {0.2f, 0.3f, 0.7f, 1});
    LookState rolling, braking;
    braking.braking = true;
    // Tail lamps may glow while rolling too, so braking has to add more than 1 to the red sum.
    EXPECT_GT(TailGlow(Parts(car, braking)).r, TailGlow(Parts(car, rolling)).r + 1.0f);

    struct Case {
        Indicator indicator;
        double time;
        int left, right;  ///< amber lamps lit on each side
    };
    // The times sample the blink: lit at 0.1 s, dark at 0.5 s and lit again at 0.82 s. Each side
    // has two amber lamps, so hazard lights four in all.
    const Case cases[] = {{Indicator::Off, 0.1, 0, 0},    {Indicator::Left, 0.1, 2, 0}, {Indicator::Right, 0.1, 0, 2},
                          {Indicator::Hazard, 0.1, 2, 2}, {Indicator::Left, 0.5, 0, 0}, {Indicator::Right, 0.82, 0, 2}};
    for (const Case& c : cases) {
        LookState state;
        state.indicator = c.indicator;
        state.time = c.time;
        const auto amber = AmberGlowing(Parts(car, state));
        // Negative x is the left side, and the right side is counted as all the others.
        const auto left = std::count_if(amber.begin(), amber.end(), [](const DrawPart& p) { return Centre(p).x < 0; });
        EXPECT_EQ(left, c.left) << static_cast<int>(c.indicator) << " at " << c.time;
        EXPECT_EQ(static_cast<int>(amber.size()) - left, c.right) << static_cast<int>(c.indicator) << " at " << c.time;
    }
}

TEST(SceneLooks, HeadlightsAndStreetLampsLightTheSceneOnlyAtNight) {
    TestWorld world;
    const Renderer& car = Shape(world, LookKind::Car, {1.8f, 1, 4.3f});
    const Renderer& walk = Shape(world, LookKind::Sidewalk, {3, 0.15f, 60});
    // Uses the AppendLook overload that also gathers light sources; the parts are needed for the
    // call but dropped.
    auto lightsOf = [](const Renderer& r, const LookState& state) {
        std::vector<DrawPart> parts;
        std::vector<LightSource> lights;
        AppendLook(r, Mat4::Identity(), state, parts, lights);
        return lights;
    };
    LookState day, night, nightParked;
    // Lamps switched on and darkness are set separately: day has only the first, nightParked only
    // the second, and night both. Only both together may give beams.
    day.lamps = night.lamps = true;
    night.night = nightParked.night = 1.0f;
    EXPECT_TRUE(lightsOf(car, day).empty());
    EXPECT_TRUE(lightsOf(car, nightParked).empty());  // a parked car's lamps stay dark
    const auto beams = lightsOf(car, night);
    ASSERT_EQ(beams.size(), 2u);
    for (const LightSource& l : beams) {
        // Half of 4.3 m is 2.15, so a headlight beyond z = 2 is at the very front.
        EXPECT_GT(l.position.z, 2.0f);   // at the front
        EXPECT_GT(l.direction.z, 0.9f);  // shining ahead
        EXPECT_GT(l.cone, 0.0f);
    }
    EXPECT_TRUE(lightsOf(walk, day).empty());
    const auto lamps = lightsOf(walk, night);
    EXPECT_GE(lamps.size(), 2u);  // one every 26 m or so
    for (const LightSource& l : lamps) {
        // The walk is 3 m wide, so its kerb is at x = 1.5, and a lamp past it hangs over the
        // street.
        EXPECT_GT(l.position.x, 1.5f);  // over the street beyond the kerb on +x
        EXPECT_GT(l.position.y, 4.0f);
        EXPECT_LE(std::fabs(l.position.z), 30.0f);
    }
}

TEST(SceneLooks, ASidewalkCarriesItsKerbAlwaysAndItsFurnitureByDetail) {
    TestWorld world;
    const Renderer& walk = Shape(world, LookKind::Sidewalk, {3, 0.15f, 60});
    LookState bare, medium, full;
    bare.detail = 0;
    medium.detail = 1;
    // Detail 0 gives the bare walk, 1 some furniture, and the default state the full set. The last
    // step may add nothing, which is why it is compared with less or equal.
    const auto none = Parts(walk, bare), some = Parts(walk, medium), all = Parts(walk, full);
    EXPECT_LT(none.size(), some.size());
    EXPECT_LE(some.size(), all.size());
    // The paving comes first at every level, so even the barest walk has its surface.
    EXPECT_EQ(none.front().surface, Surface::Paving);
    // Everything stands on the walk, within its length and never out in the street beyond its lamps' arms.
    for (const DrawPart& p : all) {
        EXPECT_LE(std::fabs(Centre(p).z), 30.0f);
        EXPECT_LT(Centre(p).x, 3.0f);
        // The edge away from the street is at -1.5, which leaves 0.1 m of tolerance.
        EXPECT_GT(Centre(p).x, -1.6f);
    }
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const DrawPart& p) { return p.mesh == MeshKind::Sphere; }))
        << "a tree's crown";
}

TEST(SceneLooks, WideStreetsCarryLaneMarkingsAlongTheirLength) {
    TestWorld world;
    const auto street = Parts(Shape(world, LookKind::Street, {8, 0.02f, 60}));
    const auto lane = Parts(Shape(world, LookKind::Street, {3, 0.02f, 60}));
    // A street 3 m wide gets the asphalt and no markings.
    EXPECT_EQ(lane.size(), 1u);
    // Sixty metres with a dash every 6 m make 10 dashes; with the asphalt and two edge lines that
    // is 13 parts, the number the table at the end expects for the same size.
    ASSERT_GT(street.size(), 10u);  // asphalt, a dash every 6 m and two edge lines
    // Part 0 is the asphalt, 0.02 m thick around y = 0, so its top is at 0.01 and the markings
    // have to lie above that.
    for (size_t i = 1; i < street.size(); ++i) {
        EXPECT_GT(Centre(street[i]).y, 0.01f) << "markings lie on top";
        EXPECT_LE(std::fabs(Centre(street[i]).z), 30.0f);
    }
}

TEST(SceneLooks, TheRotorTurnsWithTime) {
    TestWorld world;
    Renderer& rotor = Shape(world, LookKind::Rotor, {10, 0.1f, 0.4f});
    LookState a, b;
    b.time = 0.05;
    const auto first = Parts(rotor, a), later = Parts(rotor, b);
    ASSERT_EQ(first.size(), later.size());
    // The blade's tip moved round the hub.
    const Vector3 tipA = first.back().model.TransformPoint({0.5f, 0, 0});
    const Vector3 tipB = later.back().model.TransformPoint({0.5f, 0, 0});
    EXPECT_GT((tipA - tipB).magnitude(), 1.0f);
    // Both tips must be equally far from the hub, so the movement is a turn and not a shift.
    EXPECT_NEAR(tipA.magnitude(), tipB.magnitude(), 1e-3f);
}

TEST(SceneLooks, FiguresStrideWhileWalkingAndFoldTheirLegsWhenSeated) {
    TestWorld world;
    Renderer& officer = Shape(world, LookKind::OfficerMale, {0.55f, 1.8f, 0.35f});
    officer.materials.resize(2);
    officer.materials[1].color = {0.9f, 0.7f, 0.6f, 1};
    EXPECT_TRUE(IsFigure(officer.look));
    EXPECT_FALSE(IsFigure(LookKind::Car));

    LookState standing, walking, seated;
    walking.walkSpeed = 2.0f;
    // A quarter turn of phase is where a sine peaks, so a swing driven by one is well away from
    // the upright pose.
    walking.walkPhase = Mathf::PI * 0.5f;
    seated.seated = true;
    // The first part is the left leg; its foot moves off the hip's vertical when the figure strides or sits.
    auto foot = [&](const LookState& s) { return Parts(officer, s).front().model.TransformPoint({0, -0.5f, 0}); };
    // A standing leg hangs straight down, so the foot keeps the z of the hip.
    EXPECT_NEAR(foot(standing).z, 0.0f, 1e-4f);
    EXPECT_GT(std::fabs(foot(walking).z), 0.2f);
    EXPECT_GT(foot(seated).z, 0.3f);
    // A folded leg lies level, which lifts its lower end above the place where a standing foot
    // rests.
    EXPECT_GT(foot(seated).y, foot(standing).y);

    // The skin material colours the head.
    const auto parts = Parts(officer, standing);
    EXPECT_TRUE(std::any_of(parts.begin(), parts.end(), [](const DrawPart& p) {
        // Only material 1 has this colour, so a sphere in it must have taken the skin and not the
        // uniform.
        return p.mesh == MeshKind::Sphere && p.color == Color{0.9f, 0.7f, 0.6f, 1};
    }));
}

TEST(SceneLooks, PartsFollowTheObjectTheyBelongTo) {
    TestWorld world;
    Renderer& car = Shape(world, LookKind::Car, {1.8f, 1.0f, 4.3f}, {0.75f, 0.1f, 0.1f, 1});
    std::vector<DrawPart> here, there;
    AppendLook(car, Mat4::Identity(), {}, here);
    AppendLook(car, Mat4::Compose({100, 0, 50}, Quaternion::identity(), {1, 1, 1}), {}, there);
    ASSERT_EQ(here.size(), there.size());
    for (size_t i = 0; i < here.size(); ++i) {
        // Parts are compared pair by pair, which relies on the same look giving the same parts in
        // the same order at both places. Each must move by exactly 100 in x and 50 in z.
        const Vector3 d = Centre(there[i]) - Centre(here[i]);
        EXPECT_NEAR(d.x, 100, 1e-3f);
        EXPECT_NEAR(d.z, 50, 1e-3f);
    }
    // Headlights at the front glow, the paint is the body.
    EXPECT_TRUE(
        std::any_of(here.begin(), here.end(), [](const DrawPart& p) { return Glows(p) && Centre(p).z > 2.0f; }));
    // The first part is the body and takes the material's colour unchanged as long as the car has
    // no wear.
    EXPECT_EQ(here.front().color, (Color{0.75f, 0.1f, 0.1f, 1}));
}

TEST(SceneLooks, AWornCarBodyIsDarkerAndDentedAndAnIntactOneIsNot) {
    TestWorld world;
    Renderer& car = Shape(world, LookKind::PoliceCar, {1.9f, 1.0f, 4.6f}, {0.8f, 0.8f, 0.8f, 1});
    std::vector<DrawPart> intact, worn, wrecked;
    AppendLook(car, Mat4::Identity(), {}, intact);
    // Wear is read from the renderer at each append, so one car can supply all three lists in
    // turn.
    car.wear = 0.4f;
    AppendLook(car, Mat4::Identity(), {}, worn);
    car.wear = 1.0f;
    AppendLook(car, Mat4::Identity(), {}, wrecked);
    EXPECT_EQ(intact.front().color, (Color{0.8f, 0.8f, 0.8f, 1}));
    EXPECT_LT(worn.front().color.r, intact.front().color.r);
    EXPECT_LT(wrecked.front().color.r, worn.front().color.r);
    // The first part gets darker with wear, and dents come as additional parts, so the list must
    // grow at each step.
    EXPECT_GT(worn.size(), intact.size());
    EXPECT_GT(wrecked.size(), worn.size());
}

namespace {
// A weighted sum over every part's placement, colour, glow and mesh, in part order: two looks with the same
// print are the same shapes in the same colours.
double Print(const std::vector<DrawPart>& parts) {
    double sum = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const DrawPart& p = parts[i];
        double m = 0;
        // Each matrix entry has its own weight, from 0.01 for the first to 0.16 for the last, so
        // two entries that trade values change the sum.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m += p.model.at(r, c) * static_cast<float>(1 + r * 4 + c) * 0.01;
        m += p.color.r + 2 * p.color.g + 3 * p.color.b + 4 * p.color.a;
        m += 5 * p.emission.r + 6 * p.emission.g + 7 * p.emission.b;
        // The mesh enters by its enum value, so reordering MeshKind changes the prints although
        // nothing looks different.
        m += 10 * static_cast<int>(p.mesh);
        // The factor grows with the position in the list, 1 for the first part and 2 for the
        // second, so the same parts in another order give another print. Surface and seed do not
        // enter the sum.
        sum += m * static_cast<double>(i + 1);
    }
    return sum;
}

// One row of the table: the look and size to draw, whether the figure sits, and the number of
// parts and the print expected from it.
struct LookCase {
    LookKind look;
    Vector3 size;
    bool seated;
    size_t parts;
    double print;
};
}  // namespace

// The prints were taken when the content still named its looks ("street", "policecar", "officer_female",
// unknown names drawing plain boxes); a look changed on purpose updates its row (buildings, cars and cabins
// were rebuilt with painted facades, rounded bodies, lamps and glass; the sidewalk is new).
TEST(SceneLooks, EveryLookKindDrawsTheShapeItsNameUsedToDraw) {
    const LookCase cases[] = {
        {LookKind::Plain, {400, 0.1f, 400}, false, 1, 36.8952},
        {LookKind::Plain, {3, 0.15f, 40}, false, 1, 11.6305},
        {LookKind::Plain, {0.02f, 0.5f, 0.9f}, false, 1, 7.4485},
        {LookKind::Street, {8, 0.02f, 60}, false, 13, 1098.0635},
        {LookKind::Crosswalk, {8, 0.03f, 3}, false, 8, 273.7740},
        {LookKind::Building, {20, 14, 18}, false, 10, 445.2970},
        {LookKind::Station, {24, 9, 16}, false, 10, 501.9189},
        {LookKind::Car, {1.8f, 1, 4.3f}, false, 12, 593.9038},
        {LookKind::PoliceCar, {1.9f, 1, 4.6f}, false, 13, 1248.8651},
        {LookKind::Cabin, {1.6f, 0.6f, 2.2f}, false, 6, 273.2160},
        {LookKind::Wheel, {0.25f, 0.7f, 0.7f}, false, 2, 54.3297},
        {LookKind::LightBar, {1.2f, 0.15f, 0.3f}, false, 3, 55.7181},
        {LookKind::Motorcycle, {0.7f, 1.1f, 2.1f}, false, 10, 634.8357},
        {LookKind::Helicopter, {2.4f, 2.6f, 7}, false, 8, 267.8431},
        {LookKind::Rotor, {10, 0.1f, 0.4f}, false, 3, 54.5293},
        {LookKind::Lamp, {0.3f, 0.3f, 0.1f}, false, 2, 53.1525},
        {LookKind::Person, {0.5f, 1.75f, 0.3f}, false, 6, 262.5022},
        {LookKind::Person, {0.5f, 1.75f, 0.3f}, true, 8, 398.7904},
        {LookKind::OfficerMale, {0.55f, 1.8f, 0.35f}, false, 8, 432.0895},
        {LookKind::OfficerMale, {0.55f, 1.8f, 0.35f}, true, 10, 617.6715},
        {LookKind::OfficerFemale, {0.55f, 1.8f, 0.35f}, false, 9, 478.4825},
        {LookKind::OfficerFemale, {0.55f, 1.8f, 0.35f}, true, 11, 673.6613},
        {LookKind::Sidewalk, {3, 0.15f, 40}, false, 20, 3160.4967},
    };
    TestWorld world;
    for (const LookCase& c : cases) {
        Renderer& r = world.Spawn<Renderer>([&](Renderer& x) {
            x.look = c.look;
            x.size = c.size;
            // Every look gets two distinct materials, the second with its emission on, so using
            // the wrong material or missing a lit lamp alters the print.
            x.materials.resize(2);
            x.materials[0].color = {0.3f, 0.4f, 0.5f, 1};
            x.materials[1].color = {0.9f, 0.1f, 0.2f, 1};
            x.materials[1].emission = true;
        });
        LookState state;
        // Time, speed and phase are fixed at values other than zero, so a turning rotor or a
        // striding figure is caught in the same moved pose at every run.
        state.time = 0.25;
        state.walkSpeed = 1.0f;
        state.walkPhase = 0.7f;
        state.seated = c.seated;
        std::vector<DrawPart> out;
        // A shift and a turn of 30 degrees fill matrix entries that stay 0 at the origin, so a
        // look that ignores part of its placement is noticed.
        AppendLook(r, Mat4::Compose({1, 2, 3}, Quaternion::Euler(0, 30, 0), {1, 1, 1}), state, out);
        const int look = static_cast<int>(c.look);
        // The count is asserted first: with a part too many or too few the print could not match,
        // and the failed assertion ends the test at that row.
        ASSERT_EQ(out.size(), c.parts) << look << (c.seated ? " seated" : "");
        // The stored prints have four decimals, and the tolerance of 0.002 absorbs that rounding
        // and small floating point differences.
        EXPECT_NEAR(Print(out), c.print, 2e-3) << look << (c.seated ? " seated" : "");
    }
}
