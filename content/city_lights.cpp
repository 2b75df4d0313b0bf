/*
 * Turns the signalled junctions of a city layout into lamp heads, controllers and trigger volumes,
 * and reports their state. For one junction the approaches come first, then the crosswalks, then
 * the controller, because the later steps use the head pointers gathered by the earlier ones. At
 * run time a head's green and arrow events reach StopVolumes, which combines them with the walkers
 * on the road and switches the boxes across the waiting lanes. The report functions read the same
 * components back and keep no state of their own.
 */
#include "content/city_lights.h"

#include <string>

#include "city/crosswalk.h"
#include "city/traffic_light_controller.h"
#include "city/traffic_light_view.h"
#include "content/officer_and_core.h"
#include "core/player_options.h"
#include "platform/base/field_table.h"
#include "platform/physics/physics.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

namespace {
// Seconds of game time per intersection kind.
struct LightTimings {
    // The tables below fill these fields by position, so swapping two floats here still compiles
    // and silently changes the timings.
    float green, yellow, red, people, flickRate, arrow;
    int maxFlickCount;
};
// The arrow time of 0 goes unused here: AddController copies no arrow time to a one-way
// controller. The together-arrow table's 0 is copied.
constexpr LightTimings kOneWayTimings{14.0f, 2.0f, 1.5f, 9.0f, 0.4f, 0.0f, 4};
constexpr LightTimings kStandardTimings{12.0f, 2.0f, 1.5f, 9.0f, 0.4f, 5.0f, 3};
constexpr LightTimings kTogetherArrowTimings{14.0f, 2.0f, 1.5f, 9.0f, 0.4f, 0.0f, 3};
constexpr LightTimings kTeeTimings{12.0f, 2.0f, 1.5f, 9.0f, 0.4f, 6.0f, 3};

constexpr float kHeadHeight = 3.0f;  // metres above the road
constexpr float kLampSize = 0.3f;
constexpr float kStopDepth = 1.5f;  // metres of lane a volume covers before the stop line
constexpr float kStopHeight = 2.0f;
constexpr float kKerbMargin = 0.3f;  // metres of the crosswalk's ends left to the kerb
constexpr float kKerbReach = 1.5f;   // metres a crosswalk side's volume reaches onto each kerb

struct Lamp {
    // Name of the lamp's object. The pedestrian lamps reuse "Green" and "Red", so a lamp is only
    // identified together with its head.
    const char* name;
    const char* picture;
    // A pointer to a palette member, not a colour, which lets the lamp constants be constexpr.
    // AddLamp looks the colour up when it builds the lamp, and nothing here recolours lamps
    // already built.
    Color SignalColours::* glow;  // the lamp's colour in the player's palette
};
constexpr Lamp kRed{"Red", "lamp_red", &SignalColours::stop};
constexpr Lamp kYellow{"Yellow", "lamp_yellow", &SignalColours::caution};
constexpr Lamp kGreen{"Green", "lamp_green", &SignalColours::go};
constexpr Lamp kArrow{"Arrow", "lamp_arrow", &SignalColours::go};
constexpr Lamp kWalk{"Green", "lamp_walk", &SignalColours::go};
constexpr Lamp kDontWalk{"Red", "lamp_dont_walk", &SignalColours::stop};

// A lamp of a head, stacked from the top: its second material is the glass the view lights.
Renderer* AddLamp(World& w, SceneObject* head, const Lamp& lamp, int slot) {
    const Color glow = CurrentSignalColours().*lamp.glow;
    SceneObject* o = w.CreateObject(lamp.name, &head->transform);
    // Slots are 0.33 m apart, so the arrow in slot 3 sits 0.99 m below the red lamp, about 2 m
    // above the road.
    o->transform.SetLocalPosition({0, -kLampSize * 1.1f * static_cast<float>(slot), 0});
    auto* r = o->AddComponent<Renderer>();
    r->look = LookKind::Lamp;
    r->size = {kLampSize, kLampSize, 0.1f};
    r->materials.resize(2);
    r->materials[0].color = {0.1f, 0.1f, 0.1f, 1};
    r->materials[1].color = {glow.r * 0.3f, glow.g * 0.3f, glow.b * 0.3f, 1};  // unlit glass
    r->materials[1].emissionColor = glow;
    return r;
}

// Takes a point on the ground and raises it to head height itself, so callers must not add the
// height. The facing must not be a zero vector, as it gives the rotation its direction.
SceneObject* AddHead(World& w, Transform* parent, std::string name, const Vector3& position, const Vector3& facing) {
    SceneObject* head = w.CreateObject(std::move(name), parent);
    head->transform.SetPositionAndRotation(position + Vector3{0, kHeadHeight, 0}, Quaternion::LookRotation(facing));
    return head;
}

ViewCarSemaphore* AddCarHead(World& w, Transform* parent, int index, const JunctionApproach& a, float laneWidth) {
    // Up crossed with the travel direction points to the driver's right: (0, 0, 1) gives (1, 0,
    // 0). From the middle of the lane, 1.5 lane widths pass half the lane and the whole kerb
    // strip, so with 3.5 m lanes the head stands 5.25 m to the side, at the kerb. It faces against
    // the travel direction, towards the arriving cars.
    const Vector3 right = Vector3::Cross(Vector3::up(), a.direction);
    SceneObject* head = AddHead(w, parent, "CarLight" + std::to_string(index), a.stopLine + right * (laneWidth * 1.5f),
                                a.direction * -1.0f);
    auto* v = head->AddComponent<ViewCarSemaphore>();
    v->mshR = AddLamp(w, head, kRed, 0);
    v->mshY = AddLamp(w, head, kYellow, 1);
    v->mshG = AddLamp(w, head, kGreen, 2);
    v->mshA = AddLamp(w, head, kArrow, 3);
    v->redG = kRed.picture;
    v->yellowG = kYellow.picture;
    v->greenG = kGreen.picture;
    v->arrowG = kArrow.picture;
    return v;
}

ViewPeopleSemaphore* AddPeopleHead(World& w, Transform* parent, std::string name, const Vector3& at,
                                   const Vector3& facing) {
    SceneObject* head = AddHead(w, parent, std::move(name), at, facing);
    auto* v = head->AddComponent<ViewPeopleSemaphore>();
    v->mshR = AddLamp(w, head, kDontWalk, 0);
    v->mshG = AddLamp(w, head, kWalk, 1);
    v->redG = kDontWalk.picture;
    v->greenG = kWalk.picture;
    return v;
}

// A trigger across the waiting lane, just before the stop line.
BoxCollider* AddStopVolume(World& w, Transform* parent, const JunctionApproach& a, const Lane& lane, float laneWidth) {
    // The lane must have at least one point.
    const Vector3 end = lane.points.back();
    // Slides the lane's end along the travel direction onto the stop line and keeps its sideways
    // position. Travelling +z with the end at z = 9 and the line at z = 10, the dot product is -1
    // and the result lies at z = 10. This needs a direction of unit length.
    const Vector3 onLine = end - a.direction * Vector3::Dot(end - a.stopLine, a.direction);
    SceneObject* o = w.CreateObject("Stop", parent);
    o->tag = "Stop";
    o->layer = CityLayers::Stop;
    // The box is centred half its depth before the line and half its height above the road, so it
    // ends exactly at the line and stands on the ground.
    o->transform.SetPositionAndRotation(onLine - a.direction * (kStopDepth * 0.5f) + Vector3{0, kStopHeight * 0.5f, 0},
                                        Quaternion::LookRotation(a.direction));
    auto* box = o->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {laneWidth, kStopHeight, kStopDepth};
    return box;
}

// A template, so the controllers need only share these field names and no common base. The arrow
// time is left to the caller because not every kind is given one.
template <class C>
void ApplyTimings(C& c, const LightTimings& t) {
    c.greenTime = t.green;
    c.yellowTime = t.yellow;
    c.redTime = t.red;
    c.peopleTime = t.people;
    c.flickRate = t.flickRate;
    c.maxFlickCount = t.maxFlickCount;
}

// Both arrays are indexed by light group, 0 or 1. The pointers are borrowed: the heads belong to
// objects in the world.
struct JunctionHeads {
    std::vector<ViewCarSemaphore*> cars[2];
    std::vector<ViewPeopleSemaphore*> people[2];
};

// Call this once the head lists are complete: they are copied into the controller, so a head added
// to them afterwards would never reach it.
void AddController(SceneObject* o, const Junction& j, const JunctionHeads& h) {
    auto all = [&] {
        std::vector<ViewPeopleSemaphore*> v = h.people[0];
        v.insert(v.end(), h.people[1].begin(), h.people[1].end());
        return v;
    };
    switch (j.signal) {
        case SignalKind::OneWay: {
            auto* c = o->AddComponent<OneWaySemaphoreSystem>();
            // Both groups are merged, so the single car way gets its heads whichever group the
            // layout gave the street.
            c->firstWayCarLights = h.cars[0];
            c->firstWayCarLights.insert(c->firstWayCarLights.end(), h.cars[1].begin(), h.cars[1].end());
            c->allPeopleLights = all();
            ApplyTimings(*c, kOneWayTimings);
            break;
        }
        case SignalKind::Standard:
        case SignalKind::TogetherArrow: {
            const bool together = j.signal == SignalKind::TogetherArrow;
            // The together-arrow controller derives from the standard one, so one base pointer
            // serves both and the fields are filled in once.
            StandardSemaphoreSystem* c = together ? o->AddComponent<TogetherArrowSemaphoreSystem>()
                                                  : o->AddComponent<StandardSemaphoreSystem>();
            c->firstWayCarLights = h.cars[0];
            c->secondWayCarLights = h.cars[1];
            c->allPeopleLights = all();
            const LightTimings& t = together ? kTogetherArrowTimings : kStandardTimings;
            ApplyTimings(*c, t);
            c->arrowTime = t.arrow;
            break;
        }
        case SignalKind::TJunction: {
            auto* c = o->AddComponent<TSemaphoreSystem>();
            c->firstWayCarLights = h.cars[0];
            c->secondWayCarLights = h.cars[1];
            c->firstWayPeopleLights = h.people[0];
            c->secondWayPeopleLights = h.people[1];
            ApplyTimings(*c, kTeeTimings);
            c->arrowTime = kTeeTimings.arrow;
            break;
        }
        case SignalKind::None: break;
    }
}

void BuildJunctionLights(World& w, Transform* parent, const CityLayout& city, int index) {
    const Junction& j = city.junctions[static_cast<size_t>(index)];
    const float laneWidth = city.options.laneWidth;
    SceneObject* o = w.CreateObject("Lights" + std::to_string(index), parent);
    o->transform.SetPosition(j.centre);

    JunctionHeads heads;
    StopVolumes* stops[2] = {nullptr, nullptr};
    for (size_t i = 0; i < j.approaches.size(); ++i) {
        const JunctionApproach& a = j.approaches[i];
        // Anything but 1 counts as the first way, which keeps the index inside the two-element
        // arrays.
        const int way = a.way == 1 ? 1 : 0;
        ViewCarSemaphore* view = AddCarHead(w, &o->transform, static_cast<int>(i), a, laneWidth);
        heads.cars[way].push_back(view);
        // The first approach of a way creates its StopVolumes and supplies the head it listens to;
        // later approaches of that way only add boxes. With ways 0, 0, 1, 1 there are two
        // components, each serving two approaches. This relies on the heads of one way changing
        // together.
        if (!stops[way]) {
            SceneObject* s = w.CreateObject("StopWay" + std::to_string(way), &o->transform);
            stops[way] = s->AddComponent<StopVolumes>();
            stops[way]->way = way;
            stops[way]->signal = view;
            stops[way]->goesOnArrow = j.signal == SignalKind::TJunction && way == 1;
        }
        for (int lane : a.waitingLanes)
            stops[way]->volumes.push_back(AddStopVolume(w, &stops[way]->gameObject()->transform, a,
                                                        city.lanes[static_cast<size_t>(lane)], laneWidth));
    }
    for (int ci : j.crosswalks) {
        const Crosswalk& c = city.crosswalks[static_cast<size_t>(ci)];
        const int way = c.way == 1 ? 1 : 0;
        const Vector3 across = (c.end - c.start).normalized();
        const std::string name = "PeopleLight" + std::to_string(ci);
        // Head A stands at the far end and looks back, so a walker setting off from the start sees
        // it ahead. Head B does the same for the other direction.
        auto* atStart = AddPeopleHead(w, &o->transform, name + "A", c.end, across * -1.0f);
        auto* atEnd = AddPeopleHead(w, &o->transform, name + "B", c.start, across);
        heads.people[way].push_back(atStart);
        heads.people[way].push_back(atEnd);

        SceneObject* sideObject = w.CreateObject("Crosswalk" + std::to_string(ci), &o->transform);
        sideObject->layer = CityLayers::Triggers;
        sideObject->transform.SetPositionAndRotation((c.start + c.end) * 0.5f, Quaternion::LookRotation(across));
        auto* side = sideObject->AddComponent<SemaphoreMovementSide>();
        // Copies the list, so the approach loop must have finished before this point.
        side->carSemaphores = heads.cars[way];
        side->peopleSemaphores = {atStart, atEnd};
        const float length = Vector3::Distance(c.start, c.end);
        // The road part stops short of the kerbs, so a walker standing at the kerb is not on it yet.
        side->crossingHalfExtents = {c.width * 0.5f, 1.0f, length * 0.5f - kKerbMargin};
        auto* volume = sideObject->AddComponent<BoxCollider>();
        volume->isTrigger = true;
        // For a crosswalk 14 m long and 4 m wide this box is 17 m long, while the road part above
        // is 13.4 m. A walker waiting on the kerb is therefore inside the volume without counting
        // as on the road.
        volume->size = {c.width, kStopHeight, length + 2.0f * kKerbReach};
        volume->center = {0, kStopHeight * 0.5f, 0};
        // A way without approaches has no StopVolumes, and then there are no cars to hold for this
        // crosswalk.
        if (stops[way]) stops[way]->sides.push_back(side);
    }
    AddController(o, j, heads);
    // The intersection box: the crowd kit's driving agents inside it are marked. A mid-block crossing
    // has no box; its crosswalk side marks them.
    if (j.boxHalfSize > 0.0f) {
        auto* box = o->AddComponent<BoxCollider>();
        o->layer = CityLayers::Triggers;
        box->isTrigger = true;
        box->size = {j.boxHalfSize * 2.0f, kStopHeight, j.boxHalfSize * 2.0f};
        box->center = {0, kStopHeight * 0.5f, 0};
    }
}

// Lamps lit on a head: "red", "yellow", "green", "arrow" in that order.
Value LitLamps(const TLGraphicsControl& v) {
    Value lit = Value::MakeArray();
    // The cast gives null for a pedestrian head, which then reports only red and green.
    auto* car = dynamic_cast<const ViewCarSemaphore*>(&v);
    if (v.isRedLit()) lit.Append("red");
    if (car && car->isYellowLit()) lit.Append("yellow");
    if (v.isGreenLit()) lit.Append("green");
    if (car && car->isArrowLit()) lit.Append("arrow");
    return lit;
}

// Returns null and leaves the phase untouched when the object carries no controller. The tests run
// from the derived class to the base, because a together-arrow controller would also pass the cast
// to the standard one.
const char* KindOf(const SceneObject& o, std::string_view& phase) {
    if (auto* t = o.GetComponent<TSemaphoreSystem>()) {
        phase = t->phase();
        return "TJunction";
    }
    auto* s = o.GetComponent<SemaphoreSystem>();
    if (!s) return nullptr;
    phase = s->phase();
    if (dynamic_cast<TogetherArrowSemaphoreSystem*>(s)) return "TogetherArrow";
    if (dynamic_cast<StandardSemaphoreSystem*>(s)) return "Standard";
    return "OneWay";
}

// One signalled junction: its controller's kind and phase, the lamps lit on each head and which ways wait.
struct JunctionEntry {
    const SceneObject* object = nullptr;
    const char* kind = "";
    std::string_view phase;
};

// Lamps are keyed by head name, so names must differ within a junction. The approach index and the
// crosswalk index with A or B see to that.
Value HeadLamps(const JunctionEntry& j) {
    Value lamps = Value::MakeObject();
    std::vector<TLGraphicsControl*> views;
    j.object->GetComponentsInChildren(views);
    for (TLGraphicsControl* v : views) lamps.Set(v->name(), LitLamps(*v));
    return lamps;
}

// True for a way means its cars are held, whether by the light or by walkers still on the road.
Value WaitingWays(const JunctionEntry& j) {
    Value waiting = Value::MakeObject();
    std::vector<StopVolumes*> stops;
    j.object->GetComponentsInChildren(stops);
    for (StopVolumes* s : stops) waiting.Set("way" + std::to_string(s->way), s->waiting());
    return waiting;
}

// Each crosswalk side: the walkers in its volume, whether they walk, and those on the road now.
Value CrosswalkSides(const JunctionEntry& j) {
    Value sides = Value::MakeObject();
    std::vector<SemaphoreMovementSide*> found;
    j.object->GetComponentsInChildren(found);
    for (SemaphoreMovementSide* s : found) {
        Value side = Value::MakeObject();
        side.Set("peopleGreen", s->PeopleMoveState());
        side.Set("passersbies", s->PassersbiesOnCrosswalk());
        side.Set("moving", s->IsPassersbiesMoving());
        side.Set("waitingWalkers", s->WaitingPassersbies());
        side.Set("movingWalkers", s->MovingPassersbies());
        side.Set("onRoad", s->WalkersOnRoad());
        sides.Set(s->name(), std::move(side));
    }
    return sides;
}

constexpr FieldRow<JunctionEntry> kJunctionFields[] = {
    Derived<JunctionEntry>("name", [](const JunctionEntry& j) -> Value { return j.object->name; }),
    Derived<JunctionEntry>("kind", [](const JunctionEntry& j) -> Value { return j.kind; }),
    Derived<JunctionEntry>("phase", [](const JunctionEntry& j) -> Value { return j.phase; }),
    Derived<JunctionEntry>("lamps", HeadLamps),
    Derived<JunctionEntry>("waiting", WaitingWays),
    Derived<JunctionEntry>("crosswalks", CrosswalkSides),
};

Value Lights(World& w) {
    Value list = Value::MakeArray();
    for (SceneObject* o : w.objects()) {
        JunctionEntry entry{o, "", {}};
        // KindOf fills the phase through the reference, and a null kind is what filters out the
        // objects that are not controllers.
        entry.kind = KindOf(*o, entry.phase);
        if (!entry.kind) continue;
        list.Append(WriteFields(entry, kJunctionFields));
    }
    return list;
}
}  // namespace

// The signal and the volumes must be set before this runs, since it subscribes once and applies
// the first state to the boxes listed then. Without a signal the way stays held.
void StopVolumes::Awake() {
    if (signal) {
        signal->OnCarGreenChanged.Add(this, &StopVolumes::OnWayGreen);
        signal->OnArrowChanged.Add(this, &StopVolumes::OnWayArrow);
    }
    // The arrow is stored first because OnWayGreen evaluates MayGo, which reads it.
    arrow_ = signal && signal->isArrowLit();
    OnWayGreen(signal && signal->isGreenLit());
}

void StopVolumes::OnDestroy() {
    // The head may already be gone when a whole junction is torn down, so it is checked before its
    // events are touched.
    if (signal && !signal->isDestroyed()) {
        signal->OnCarGreenChanged.RemoveObject(this);
        signal->OnArrowChanged.RemoveObject(this);
    }
}

void StopVolumes::OnWayGreen(bool green) {
    // Red, red with yellow and the yellow before red all hold the way; only its green lets it go.
    green_ = green;
    // Uses the walker result of the last fixed step, so a light turning green does not release
    // cars onto a crosswalk that was still occupied then.
    Hold(!MayGo() || walkersCrossing_);
}

void StopVolumes::OnWayArrow(bool arrow) {
    arrow_ = arrow;
    Hold(!MayGo() || walkersCrossing_);
}

void StopVolumes::Hold(bool hold) {
    // The first call always goes through, because waiting_ starts true before any box has been
    // switched. After that only a change touches the colliders, which matters as FixedUpdate calls
    // this every step.
    if (hold == waiting_ && applied_) return;
    applied_ = true;
    waiting_ = hold;
    for (BoxCollider* v : volumes)
        if (v) v->SetEnabled(waiting_);
}

void StopVolumes::FixedUpdate() {
    // Walkers still on a crosswalk of the way keep its cars at the stop line, green or not.
    bool crossing = false;
    // One walker on any crosswalk of the way is enough. With green on and one walker left the
    // boxes stay enabled, and they are disabled in the first step that counts none.
    for (const SemaphoreMovementSide* side : sides)
        if (side && side->WalkersOnRoad() > 0) crossing = true;
    walkersCrossing_ = crossing;
    Hold(!MayGo() || walkersCrossing_);
}

SceneObject* BuildCityLights(World& w, Transform* parent, const CityLayout& city) {
    World::BuildScope scope(w);
    SceneObject* root = w.CreateObject("Lights", parent);
    // The objects are named by junction index, so the numbering has gaps where a junction has no
    // signal.
    for (size_t i = 0; i < city.junctions.size(); ++i)
        if (city.junctions[i].signal != SignalKind::None)
            BuildJunctionLights(w, &root->transform, city, static_cast<int>(i));
    return root;
}

Value DescribeLights(World& w) { return Lights(w); }
