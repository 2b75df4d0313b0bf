/*
 * Collects a small world into a SceneDrawList and checks what lands in its opaque, transparent,
 * outline and light lists. The Scene fixture owns the world, a main camera and one list that is
 * collected again and again, so a test changes an object, calls Collect and compares the new
 * contents with the old. Draw distance and night are set on the list itself before collecting;
 * most other input comes from components such as Outline, VehicleLights and Animator.
 */
#include "frontend/scene_draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/kits/outline.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/scene/presentation.h"
#include "platform/scene/render.h"
#include "support/test_world.h"

namespace {
// A scene with a main camera at the origin looking along +z.
struct Scene {
    // One list serves all the collects of a test, so state it carries between frames, such as
    // particles already shown or a figure's last position, is exercised too.
    TestWorld world;
    Camera* camera = nullptr;
    SceneDrawList list;

    Scene() {
        camera = &world.Spawn<Camera>([](Camera& c) { c.isMain = true; }, "MainCamera");
    }
    Renderer& Box(Vector3 at, Vector3 size = {1, 1, 1}, LookKind look = LookKind::Plain) {
        return world.Spawn<Renderer>([&](Renderer& r) {
            r.look = look;
            r.size = size;
            r.transform().SetPosition(at);
        });
    }
    void Collect(float dt = 1.0f / 60.0f) {
        // Time moves on before the collect, so the first frame is already at dt and not at 0.
        time += dt;
        list.Collect(world, MainCameraView(world), time, dt);
    }
    double time = 0.0;
};
}  // namespace

TEST(SceneDrawList, NothingIsDrawnWithoutACamera) {
    TestWorld world;
    // The renderer is there to be drawn, so the empty list below comes from the invalid view and
    // not from an empty world.
    world.Spawn<Renderer>([](Renderer&) {});
    const CameraView view = MainCameraView(world);
    EXPECT_FALSE(view.valid);
    SceneDrawList list;
    list.Collect(world, view, 0.0, 0.016f);
    EXPECT_TRUE(list.opaque.empty());
}

TEST(SceneDrawList, DrawsWhatIsInFrontAndLeavesOutWhatIsBehindFarOrAroundTheEye) {
    Scene s;
    s.Box({0, 0, 10});                                 // ahead
    s.Box({0, 0, -10});                                // behind
    s.Box({0, 0, SceneDrawList::kDrawDistance + 50});  // past the fog
    // Four metres wide around the origin, it reaches 2 m to each side of the eye.
    s.Box({0, 0, 0}, {4, 4, 4});                       // the camera stands inside it
    Renderer& hidden = s.Box({2, 0, 10});
    hidden.SetEnabled(false);
    s.Collect();
    // Of the five boxes only the first remains; its position is checked below because the count
    // alone would not tell which one survived.
    ASSERT_EQ(s.list.opaque.size(), 1u);
    const Vector3 at = s.list.opaque[0].model.TransformPoint({0, 0, 0});
    EXPECT_NEAR(at.z, 10.0f, 1e-4f);
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
}

TEST(SceneDrawList, TheQualitysDrawDistanceLeavesOutWhatLiesBeyondIt) {
    Scene s;
    s.Box({0, 0, 200});
    s.Collect();
    EXPECT_EQ(s.list.opaque.size(), 1u);
    // The box at 200 m was drawn a moment ago, so only the shorter distance can remove it.
    s.list.drawDistance = 150.0f;
    s.Collect();
    EXPECT_TRUE(s.list.opaque.empty());
}

TEST(SceneDrawList, AVehiclesLampsFollowItsLightsAndTheNight) {
    Scene s;
    Renderer& body = s.Box({0, 0, 10}, {1.8f, 1, 4.3f}, LookKind::Car);
    auto* lights = body.gameObject()->AddComponent<VehicleLights>();
    // Sums the red light of parts whose red is more than twice their green, which leaves out white
    // and amber-like glows.
    auto redGlow = [&] {
        float sum = 0.0f;
        for (const DrawPart& p : s.list.opaque)
            if (p.emission.r > 2.0f * p.emission.g) sum += p.emission.r;
        return sum;
    };
    s.Collect();
    // The lamps may glow faintly while rolling, so braking is measured as a rise over this value.
    const float rolling = redGlow();
    lights->braking = true;
    s.Collect();
    EXPECT_GT(redGlow(), rolling + 1.0f);
    EXPECT_TRUE(s.list.lights.empty());  // by day no headlight lights the street
    // Night belongs to the list and not to the vehicle, and it takes effect at the next collect.
    s.list.night = 1.0f;
    s.Collect();
    EXPECT_EQ(s.list.lights.size(), 2u);
}

TEST(SceneDrawList, ASmallPartAtTheEyeIsLeftOutButTheWalkUnderItStays) {
    Scene s;
    // A walk whose one lamp post (0.6 m inside the kerb, halfway along) stands where the eye is.
    s.Box({-0.9f, -1.6f, 0}, {3, 0.15f, 30}, LookKind::Sidewalk);
    // The walk is 3 m wide around x = -0.9, so its kerb is at -0.9 + 1.5 = 0.6, and a post 0.6 m
    // inside it stands at x = 0, exactly at the eye.
    s.Collect();
    // The columns of the model matrix are the part's scaled axes, so the longest column is the
    // part's largest dimension, whatever its rotation.
    auto longest = [](const DrawPart& p) {
        float most = 0.0f;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, Vector3{p.model.at(0, c), p.model.at(1, c), p.model.at(2, c)}.magnitude());
        return most;
    };
    bool lampHead = false;
    for (const DrawPart& p : s.list.opaque) {
        const Vector3 at = p.model.TransformPoint({0, 0, 0});
        // Height is dropped, since the eye is at the origin and only the distance on the ground
        // counts here.
        const float fromEye = Vector3{at.x, 0, at.z}.magnitude();
        // The 7 m limit exempts the 30 m paving, which passes under the eye and has to stay.
        if (longest(p) < 7.0f && std::fabs(at.y) < 3.0f) {  // at the eye, not the arm overhead
            EXPECT_GT(fromEye, 0.9f) << at.x << " " << at.y << " " << at.z;
        }
        if (at.y > 3.5f && fromEye < 1.5f) lampHead = true;
    }
    EXPECT_TRUE(lampHead) << "the head over the street is a step away and stays";
    EXPECT_TRUE(std::any_of(s.list.opaque.begin(), s.list.opaque.end(),
                            [](const DrawPart& p) { return p.surface == Surface::Paving; }));
}

TEST(SceneDrawList, SeeThroughColoursGoToTheBlendedList) {
    Scene s;
    // The alpha of 0.5 is what sends the box to the blended list.
    s.Box({0, 0, 10}).material().color = {0.6f, 0.7f, 0.8f, 0.5f};
    s.Collect();
    EXPECT_TRUE(s.list.opaque.empty());
    EXPECT_EQ(s.list.transparent.size(), 1u);
}

TEST(SceneDrawList, AShownOutlineWrapsEveryRendererOfItsObjectInItsColour) {
    Scene s;
    Renderer& body = s.Box({0, 0, 10}, {2, 1, 4}, LookKind::Car);
    SceneObject* car = body.gameObject();
    // The wheel is a child object with its own renderer, so the outline has to reach below the
    // object that carries it.
    SceneObject* wheel = s.world.CreateObject("Wheel", &car->transform);
    Renderer* w = wheel->AddComponent<Renderer>();
    w->look = LookKind::Wheel;
    w->size = {0.25f, 0.7f, 0.7f};
    Outline* outline = car->AddComponent<Outline>();
    outline->color = {0, 1, 0, 1};
    // A disabled outline must add nothing, so the shells counted later come from enabling it.
    outline->SetEnabled(false);
    s.Collect();
    EXPECT_TRUE(s.list.outlines.empty());

    outline->SetEnabled(true);
    s.Collect();
    // The expected number is taken from AppendLook itself, one shell for each part of the body and
    // the wheel, so the test still holds when a look gains or loses parts.
    std::vector<DrawPart> own;
    AppendLook(body, Mat4::Identity(), {}, own);
    AppendLook(*w, Mat4::Identity(), {}, own);
    ASSERT_EQ(s.list.outlines.size(), own.size());
    for (const DrawPart& p : s.list.outlines) {
        EXPECT_EQ(p.emission, (Color{0, 1, 0, 1}));
        EXPECT_EQ(p.color, (Color{0, 0, 0, 1}));  // unlit
    }
    // The shell is larger than the body it wraps.
    EXPECT_GT(s.list.outlines[0].model.at(0, 0), s.list.opaque[0].model.at(0, 0));
}

TEST(SceneDrawList, ALineBecomesOneGlowingBandPerSegment) {
    Scene s;
    LineRenderer& line = s.world.Spawn<LineRenderer>([](LineRenderer& l) {
        l.positions = {{0, 0, 5}, {0, 0, 15}, {10, 0, 15}};
        l.color = {0.2f, 0.6f, 1.0f, 1};
        l.width = 0.5f;
    });
    s.Collect();
    // Three points in an open line make two segments.
    ASSERT_EQ(s.list.opaque.size(), 2u);
    EXPECT_EQ(s.list.opaque[0].emission, (Color{0.2f, 0.6f, 1.0f, 1}));
    // The second segment runs from x = 0 to x = 10 at z = 15, so its middle is at x = 5.
    const Vector3 mid = s.list.opaque[1].model.TransformPoint({0, 0, 0});
    EXPECT_NEAR(mid.x, 5.0f, 1e-4f);
    EXPECT_NEAR(mid.z, 15.0f, 1e-4f);
    // Its far end reaches the last point.
    const Vector3 end = s.list.opaque[1].model.TransformPoint({0, 0, 0.5f});
    // A band lies along its own z axis, with local 0.5 at the far end; a wrong length or direction
    // would miss the last point.
    EXPECT_NEAR((end - Vector3{10, 0, 15}).magnitude(), 0.0f, 1e-3f);

    // Closing the loop adds a third band, from the last point back to the first.
    line.loop = true;
    s.Collect();
    EXPECT_EQ(s.list.opaque.size(), 3u);
    // A single point has no segment, even with the loop still on.
    line.positions.resize(1);
    s.Collect();
    EXPECT_TRUE(s.list.opaque.empty());
}

TEST(SceneDrawList, EmittedParticlesShowAsBillboardsFacingTheCamera) {
    Scene s;
    ParticleSystem& smoke = s.world.Spawn<ParticleSystem>([](ParticleSystem& p) {
        p.kind = "smoke";
        p.transform().SetPosition({0, 0, 8});
    });
    smoke.Emit(5);
    s.Collect();
    ASSERT_EQ(s.list.transparent.size(), 5u);
    for (const DrawPart& p : s.list.transparent) {
        EXPECT_EQ(p.mesh, MeshKind::Quad);
        // The quad's face (-z in its own axes) points back along the camera's view.
        const Vector3 normal = p.model.TransformPoint({0, 0, -1}) - p.model.TransformPoint({0, 0, 0});
        // The camera looks along +z, so a face turned towards it has a normal close to -z.
        EXPECT_LT(normal.normalized().z, -0.99f);
    }
    // Nothing was emitted in between, so the five particles must be the ones from the first
    // collect.
    s.Collect();
    EXPECT_EQ(s.list.transparent.size(), 5u) << "the same emissions are not shown twice";
}

TEST(SceneDrawList, AFigureStridesWhileItsObjectMovesAndSitsWhileItsAnimatorIsSeated) {
    Scene s;
    SceneObject* person = s.world.CreateObject("Pedestrian");
    person->transform.SetPosition({0, 0, 10});
    Animator* animator = person->AddComponent<Animator>();
    SceneObject* rig = s.world.CreateObject("Rig", &person->transform);
    Renderer* r = rig->AddComponent<Renderer>();
    r->look = LookKind::Person;
    r->size = {0.5f, 1.75f, 0.3f};
    // Depends on the left leg being the first part drawn. Local y of -0.5 is the lower end of the
    // leg and 0.5 the upper one, so the same part gives both foot and hip.
    auto leftFoot = [&] { return s.list.opaque.front().model.TransformPoint({0, -0.5f, 0}); };
    auto leftHip = [&] { return s.list.opaque.front().model.TransformPoint({0, 0.5f, 0}); };
    auto top = [&] {
        float y = -1e9f;
        // Takes the middle of each part's upper end, which is enough to compare a standing figure
        // with a seated one.
        for (const auto& part : s.list.opaque) y = std::max(y, part.model.TransformPoint({0, 0.5f, 0}).y);
        return y;
    };

    s.Collect();
    const Vector3 still = leftFoot();
    const float standingTop = top();
    for (int i = 0; i < 20; ++i) {
        // A step of 0.025 m in each sixtieth of a second is 1.5 m/s. The animator is told nothing;
        // the stride has to come from the change of position between collects.
        person->transform.SetPosition({0.025f * static_cast<float>(i), 0, 10});  // 1.5 m/s
        s.Collect();
    }
    const Vector3 walking = leftFoot();
    // Each foot is taken relative to where the figure stood, so what remains is the swing of the
    // leg and not the distance walked.
    EXPECT_GT(std::fabs((walking - person->transform.position()).z - (still - Vector3{0, 0, 10}).z), 0.02f);

    animator->seated = true;
    s.Collect();
    // The thigh points forward, level with the hip, and the whole figure sinks onto the seat.
    const Vector3 seated = leftFoot();
    EXPECT_NEAR(seated.y, leftHip().y, 0.05f);
    EXPECT_GT(seated.z - leftHip().z, 0.3f);
    // Folding the legs alone would leave the head where it was; this demands that the whole figure
    // drops by more than 0.6 m.
    EXPECT_LT(top(), standingTop - 0.6f);
    animator->seated = false;
    s.Collect();
    // The seated pose must not linger once the flag is cleared.
    EXPECT_LT(leftFoot().y, still.y + 0.2f) << "standing again, at most mid-stride";
    // Only the flag seats a figure, not what the logic calls its parameters.
    animator->SetTrigger("EnterCar");
    // Both names sound like sitting down, yet the foot must stay low.
    animator->SetBool("Seated", true);
    s.Collect();
    EXPECT_LT(leftFoot().y, still.y + 0.2f);
}

TEST(SceneDrawList, AnAimingFigureHoldsItsRightArmStraightAhead) {
    Scene s;
    SceneObject* officer = s.world.CreateObject("Officer");
    officer->transform.SetPosition({0, 0, 10});
    Animator* animator = officer->AddComponent<Animator>();
    Renderer* r = officer->AddComponent<Renderer>();
    r->look = LookKind::OfficerMale;
    r->size = {0.55f, 1.8f, 0.35f};
    // The hand at the end of the right arm, the fifth part after two legs, the body and the left arm.
    auto rightHand = [&] {
        // Collecting inside the helper means that each call shows the animator's present state, so
        // setting a flag is all a test has to do before it.
        s.Collect();
        // The index rests on the order in which a figure's parts are appended; at() throws if
        // there are fewer than five. Subtracting the officer's position leaves the hand relative
        // to the figure.
        return s.list.opaque.at(4).model.TransformPoint({0, -0.5f, 0}) - officer->transform.position();
    };
    const Vector3 hanging = rightHand();
    EXPECT_LT(hanging.z, 0.1f) << "hanging down";
    animator->aiming = true;
    const Vector3 aimed = rightHand();
    EXPECT_GT(aimed.z, 0.5f);
    EXPECT_GT(aimed.y, hanging.y + 0.5f) << "raised to the shoulder";
}
