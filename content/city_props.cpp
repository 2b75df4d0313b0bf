#include "content/city_props.h"

#include <cmath>
#include <string>

#include "content/city_layout.h"
#include "content/officer_and_core.h"
#include "platform/kits/clip_animation.h"
#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "props/doors.h"
#include "props/effect_props.h"
#include "props/football.h"
#include "props/spinning_props.h"

namespace {
constexpr Color kWhite{0.95f, 0.95f, 0.95f, 1};
constexpr Color kDark{0.12f, 0.12f, 0.14f, 1};

// The yard in its own frame: u along the station's front, v from the building's wall out to the street.
struct Yard {
    Vector3 wallMid;  ///< the middle of the building's front wall, on the ground
    Vector3 out;      ///< unit, from the wall towards the street
    Vector3 along;    ///< unit, along the wall
    float depth = 0;  ///< wall to street, metres
    float yaw = 0;    ///< degrees: facing the street

    Vector3 At(float u, float v, float up = 0.0f) const { return wallMid + along * u + out * v + Vector3{0, up, 0}; }
    Quaternion Facing(float extraYaw = 0.0f) const { return Quaternion::Euler(0, yaw + extraYaw, 0); }
};

Yard YardOf(const Station& st) {
    Yard y;
    y.out = st.front;
    y.along = Vector3::Cross(Vector3::up(), st.front).normalized();
    y.depth = std::fabs(st.front.x) > std::fabs(st.front.z) ? st.yardSize.x : st.yardSize.z;
    y.wallMid = st.yardCentre - st.front * (y.depth * 0.5f);
    y.yaw = std::atan2(st.front.x, st.front.z) * 57.29578f;
    return y;
}

SceneObject* Shape(World& w, Transform* parent, const std::string& name, LookKind look, Vector3 size, Color color,
                   Vector3 localPosition = {}) {
    SceneObject* o = w.CreateObject(name, parent);
    o->transform.SetLocalPosition(localPosition);
    auto* r = o->AddComponent<Renderer>();
    r->look = look;
    r->size = size;
    r->material().color = color;
    return o;
}

SceneObject* SolidBox(World& w, Transform* parent, const std::string& name, Vector3 size, Color color,
                      Vector3 localPosition) {
    SceneObject* o = Shape(w, parent, name, LookKind::Plain, size, color, localPosition);
    o->layer = CityLayers::Buildings;
    o->AddComponent<BoxCollider>()->size = size;
    return o;
}

// The pitch: a painted plate, low boards with a gap facing the station, two goals and the ball.
void AddPitch(World& w, Transform* parent, const Yard& yard) {
    constexpr float kLength = 14.0f, kWidth = 9.0f, kBoard = 0.35f;
    SceneObject* pitch = w.CreateObject("MiniFootball", parent);
    pitch->transform.SetPositionAndRotation(yard.At(3.0f, yard.depth - 10.5f), yard.Facing(90));
    auto* football = pitch->AddComponent<MiniFootball>();
    Transform* p = &pitch->transform;
    Shape(w, p, "PitchTurf", LookKind::Plain, {kWidth, 0.04f, kLength}, {0.2f, 0.55f, 0.25f, 1}, {0, 0.02f, 0});
    Shape(w, p, "PitchLine", LookKind::Plain, {kWidth, 0.05f, 0.12f}, kWhite, {0, 0.03f, 0});
    // Boards on the long sides leave a gap in the middle of one, where players walk in.
    for (float side : {-1.0f, 1.0f}) {
        SolidBox(w, p, "BoardEnd", {kWidth, kBoard, 0.1f}, kWhite, {0, kBoard * 0.5f, side * kLength * 0.5f});
        SolidBox(w, p, "BoardSide", {0.1f, kBoard, kLength * 0.35f}, kWhite,
                 {side * kWidth * 0.5f, kBoard * 0.5f, kLength * 0.325f});
        SolidBox(w, p, "BoardSide", {0.1f, kBoard, kLength * 0.35f}, kWhite,
                 {side * kWidth * 0.5f, kBoard * 0.5f, -kLength * 0.325f});
    }
    for (float end : {-1.0f, 1.0f}) {
        SceneObject* goal = w.CreateObject("Goal", p);
        goal->transform.SetLocalPosition({0, 0.6f, end * (kLength * 0.5f - 0.6f)});
        goal->layer = CityLayers::Triggers;
        auto* mouth = goal->AddComponent<BoxCollider>();
        mouth->size = {2.4f, 1.2f, 0.8f};
        mouth->isTrigger = true;
        goal->AddComponent<GatesScript>()->footballScript = football;
        for (float post : {-1.2f, 1.2f})
            Shape(w, &goal->transform, "Post", LookKind::Plain, {0.1f, 1.2f, 0.1f}, kWhite, {post, 0, end * 0.35f});
        Shape(w, &goal->transform, "Bar", LookKind::Plain, {2.5f, 0.1f, 0.1f}, kWhite, {0, 0.6f, end * 0.35f});
        Shape(w, &goal->transform, "Net", LookKind::Plain, {2.4f, 1.2f, 0.04f}, {0.85f, 0.85f, 0.9f, 0.6f},
              {0, 0, end * 0.75f});
    }
    SceneObject* ball = Shape(w, p, "Ball", LookKind::Ball, {0.44f, 0.44f, 0.44f}, kWhite, {0, 0.5f, 1.5f});
    ball->tag = "Ball";
    auto* body = ball->AddComponent<Rigidbody>();
    body->mass = 0.45f;
    ball->AddComponent<SphereCollider>()->radius = 0.22f;
    football->ball = ball;
    for (int i = 1; i <= 2; ++i) {
        SceneObject* confetti = w.CreateObject("Confetti_" + std::to_string(i), p);
        auto* fx = confetti->AddComponent<ParticleSystem>();
        fx->kind = "confetti";
        fx->emissionRate = 60.0f;
        fx->duration = MiniFootball::kConfettiSeconds;
        fx->loop = false;
        confetti->SetActive(false);
        (i == 1 ? football->confetti_1 : football->confetti_2) = confetti;
    }
}

// The station's door swings out for the officer; the clock above it keeps the device's time.
void AddDoorAndClock(World& w, Transform* parent, const Yard& yard) {
    SceneObject* frame = w.CreateObject("StationDoor", parent);
    frame->transform.SetPositionAndRotation(yard.At(0.0f, 0.0f), yard.Facing());
    frame->layer = CityLayers::Triggers;
    // The trigger reaches out into the yard, so the door opens as the officer steps up to it.
    auto* zone = frame->AddComponent<BoxCollider>();
    zone->size = {3.0f, 2.5f, 7.0f};
    zone->center = {0, 1.25f, 0};
    zone->isTrigger = true;
    Shape(w, &frame->transform, "DoorFrame", LookKind::Plain, {1.7f, 2.5f, 0.08f}, kDark, {0, 1.25f, 0.03f});
    // A sliding leaf: it runs along the wall, so it never swings into the officer or the camera.
    SceneObject* leaf = Shape(w, &frame->transform, "DoorLeaf", LookKind::Plain, {1.5f, 2.3f, 0.06f},
                              {0.2f, 0.32f, 0.6f, 1}, {0, 1.15f, 0.1f});
    auto* clips = leaf->AddComponent<ClipAnimation>();
    ClipAnimation::Clip open;
    open.name = "Door_anim";
    open.length = 0.8f;
    open.fromPosition = leaf->transform.localPosition();
    open.toPosition = open.fromPosition + Vector3{-1.55f, 0, 0};
    clips->clips = {open};
    auto* door = frame->AddComponent<QA_Door>();
    door->anim = clips;
    door->isAutomatic = true;

    SceneObject* clock = w.CreateObject("StationClock", parent);
    // Its z axis points out of the wall, towards the yard: the hands then turn clockwise for whoever
    // stands there (checked in the window against the machine's clock).
    clock->transform.SetPositionAndRotation(yard.At(0.0f, 0.12f, 4.2f), yard.Facing());
    Shape(w, &clock->transform, "ClockFace", LookKind::Disc, {1.1f, 1.1f, 0.08f}, kWhite);
    Shape(w, &clock->transform, "ClockRim", LookKind::Disc, {1.2f, 1.2f, 0.05f}, kDark, {0, 0, -0.03f});
    auto* hands = clock->AddComponent<QA_Clock>();
    auto hand = [&](const char* name, float length, float width, Color color, float lift) {
        SceneObject* pivot = w.CreateObject(name, &clock->transform);
        pivot->transform.SetLocalPosition({0, 0, lift});
        Shape(w, &pivot->transform, std::string(name) + "Bar", LookKind::Plain, {width, length, 0.02f}, color,
              {0, length * 0.5f, 0});
        return &pivot->transform;
    };
    hands->hours = hand("HourHand", 0.3f, 0.06f, kDark, 0.05f);
    hands->minutes = hand("MinuteHand", 0.45f, 0.04f, kDark, 0.07f);
    hands->seconds = hand("SecondHand", 0.48f, 0.015f, {0.85f, 0.1f, 0.1f, 1}, 0.09f);
}

// By the wall: a desk fan swinging its head, a cooler turning, and a badge floating over a plinth.
void AddSmallProps(World& w, Transform* parent, const Yard& yard) {
    SceneObject* table = Shape(w, parent, "FanTable", LookKind::Plain, {0.9f, 0.75f, 0.6f}, {0.45f, 0.3f, 0.18f, 1});
    table->transform.SetPositionAndRotation(yard.At(-3.5f, 0.8f, 0.375f), yard.Facing());
    SceneObject* fan = w.CreateObject("DeskFan", &table->transform);
    fan->transform.SetLocalPosition({0, 0.55f, 0});
    Shape(w, &fan->transform, "FanStand", LookKind::Plain, {0.06f, 0.35f, 0.06f}, kDark, {0, -0.2f, 0});
    auto* swing = fan->AddComponent<ClipAnimation>();
    ClipAnimation::Clip head;
    head.name = "FanHeadSwing";
    head.length = 3.0f;
    head.fromPosition = head.toPosition = fan->transform.localPosition();
    head.fromRotation = Quaternion::Euler(0, -45, 0);
    head.toRotation = Quaternion::Euler(0, 45, 0);
    head.wrap = ClipAnimation::Wrap::PingPong;
    swing->clips = {head};
    Shape(w, &fan->transform, "FanGuard", LookKind::Disc, {0.42f, 0.42f, 0.12f}, {0.75f, 0.78f, 0.8f, 0.5f});
    SceneObject* blades = w.CreateObject("FanBlades", &fan->transform);
    blades->transform.SetLocalPosition({0, 0, 0.02f});
    Shape(w, &blades->transform, "Blade", LookKind::Plain, {0.36f, 0.07f, 0.02f}, {0.2f, 0.45f, 0.8f, 1});
    Shape(w, &blades->transform, "Blade", LookKind::Plain, {0.07f, 0.36f, 0.02f}, {0.2f, 0.45f, 0.8f, 1});
    auto* fanScript = fan->AddComponent<Fan>();
    fanScript->fanBlades = &blades->transform;
    fanScript->fanHeadAnim = swing;
    fanScript->fanHeadSpeed = 1.0f;
    fanScript->fanSpeed = 40.0f;

    SceneObject* cooler = SolidBox(w, parent, "CoolerBox", {1.4f, 0.9f, 1.4f}, {0.6f, 0.62f, 0.66f, 1}, {});
    cooler->transform.SetPositionAndRotation(yard.At(4.0f, 1.0f, 0.45f), yard.Facing());
    SceneObject* rotor = w.CreateObject("CoolerFan", &cooler->transform);
    // Its z axis up, so turning about z spins it like a rooftop fan.
    rotor->transform.SetLocalPosition({0, 0.5f, 0});
    rotor->transform.SetLocalRotation(Quaternion::Euler(-90, 0, 0));
    Shape(w, &rotor->transform, "CoolerBlade", LookKind::Plain, {1.1f, 0.14f, 0.04f}, kDark);
    Shape(w, &rotor->transform, "CoolerBlade", LookKind::Plain, {0.14f, 1.1f, 0.04f}, kDark);
    rotor->AddComponent<CoolerRotation>()->speed = 180.0f;

    SceneObject* plinth = SolidBox(w, parent, "BadgePlinth", {0.6f, 0.8f, 0.6f}, {0.55f, 0.55f, 0.58f, 1}, {});
    plinth->transform.SetPositionAndRotation(yard.At(7.0f, 5.0f, 0.4f), yard.Facing());
    SceneObject* badge = Shape(w, &plinth->transform, "FloatingBadge", LookKind::Plain, {0.5f, 0.5f, 0.08f},
                               {0.95f, 0.78f, 0.2f, 1}, {0, 1.1f, 0});
    badge->GetComponent<Renderer>()->material().emission = true;
    badge->GetComponent<Renderer>()->material().emissionColor = {0.4f, 0.3f, 0.05f, 1};
    auto* bob = badge->AddComponent<SineRotate>();
    bob->rotateSpeed = 90.0f;
    bob->floatFrequency = 0.5f;
    bob->floatAmplitude = 0.2f;
}

// On the officer's way from the door to the cars: a burst of sparkles as he walks through.
void AddSparkle(World& w, Transform* parent, const Yard& yard) {
    SceneObject* spot = w.CreateObject("YardSparkle", parent);
    spot->transform.SetPosition(yard.At(-6.0f, 7.7f, 0.8f));
    spot->layer = CityLayers::Triggers;
    auto* fx = spot->AddComponent<ParticleSystem>();
    fx->kind = "sparks";
    fx->emissionRate = 80.0f;
    fx->duration = 1.0f;
    fx->loop = false;
    spot->AddComponent<SphereCollider>();
    spot->AddComponent<QA_ParticleSystemPlay>();
    Shape(w, &spot->transform, "SparkleMark", LookKind::Disc, {1.0f, 1.0f, 0.02f}, {0.95f, 0.8f, 0.3f, 1},
          {0, -0.78f, 0})
        ->transform.SetLocalRotation(Quaternion::Euler(90, 0, 0));
}
}  // namespace

void BuildCityProps(World& w, Transform* parent, const CityLayout& city) {
    if (city.station.building < 0) return;
    const Yard yard = YardOf(city.station);
    SceneObject* props = w.CreateObject("Props", parent);
    AddPitch(w, &props->transform, yard);
    AddDoorAndClock(w, &props->transform, yard);
    AddSmallProps(w, &props->transform, yard);
    AddSparkle(w, &props->transform, yard);
}
