/*
 * Runs junction lights as a chain of timed sequences. A SetFlow picks a phase and starts its first
 * sequence; each sequence waits and then starts the next one or the flicker, which Update counts
 * down frame by frame. EndFlick switches the flickered lamps off and leads through yellow or
 * straight to Red, whose end calls ChangeSemaphoreState to choose the next phase. The virtual
 * methods let the derived systems replace single steps of that chain, while the T-junction class
 * repeats the scheme on its own with a fixed four-step cycle.
 */
#include "city/traffic_light_controller.h"

#include "platform/kits/crowd_kit.h"

#include "city/traffic_light_view.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {
// Switches red on and leaves the other lamps as they are. The Awake methods use it so that a
// junction starts with its ways closed.
template <class View>
void AllRed(const std::vector<View*>& views) {
    for (View* v : views)
        if (v) v->ChangeRed(true);
}

// Null entries in the scene lists are skipped, so a gap in a list does not stop the rest from
// switching.
template <class View, class Fn>
void Each(const std::vector<View*>& views, Fn&& fn) {
    for (View* v : views)
        if (v) fn(*v);
}

// Pedestrians of a group get green.
void PeopleGo(const std::vector<ViewPeopleSemaphore*>& views) {
    Each(views, [](ViewPeopleSemaphore& v) {
        v.ChangeRed(false);
        v.ChangeGreen(true);
    });
}

void PeopleStop(const std::vector<ViewPeopleSemaphore*>& views) {
    Each(views, [](ViewPeopleSemaphore& v) {
        v.ChangeGreen(false);
        v.ChangeRed(true);
    });
}

// Clears both red and yellow because YellowOn leaves the two lit together before green.
void CarsGo(const std::vector<ViewCarSemaphore*>& views, bool withArrow) {
    Each(views, [&](ViewCarSemaphore& v) {
        v.ChangeRed(false);
        v.ChangeYellow(false);
        v.ChangeGreen(true);
        if (withArrow) v.ChangeArrow(true);
    });
}

// The arrow goes out only on request; a caller whose green phase also lit the arrow must pass
// true, or it would stay lit through yellow and red.
void CarsGreenToYellow(const std::vector<ViewCarSemaphore*>& views, bool withArrow) {
    Each(views, [&](ViewCarSemaphore& v) {
        v.ChangeGreen(false);
        if (withArrow) v.ChangeArrow(false);
        v.ChangeYellow(true);
    });
}

void Yellow(const std::vector<ViewCarSemaphore*>& views, bool on) {
    Each(views, [&](ViewCarSemaphore& v) { v.ChangeYellow(on); });
}

void Arrows(const std::vector<ViewCarSemaphore*>& views, bool on) {
    Each(views, [&](ViewCarSemaphore& v) { v.ChangeArrow(on); });
}

// Flicker changes the emission and not the lamp state, so a crosswalk side goes on reporting green
// until EndFlick switches the lamp off.
void GreenGlow(const std::vector<ViewCarSemaphore*>& views, bool on) {
    Each(views, [&](ViewCarSemaphore& v) { v.ChangeGreenEmission(on); });
}

void GreenGlow(const std::vector<ViewPeopleSemaphore*>& views, bool on) {
    Each(views, [&](ViewPeopleSemaphore& v) { v.ChangeGreenEmission(on); });
}

void ArrowGlow(const std::vector<ViewCarSemaphore*>& views, bool on) {
    Each(views, [&](ViewCarSemaphore& v) { v.ChangeArrowEmission(on); });
}

// The flicker toggle shared by both controller families. Returns the glow the lamps get now.
bool Toggle(bool& state, int& count, float& rate, float flickRate) {
    // The rate restarts from the full interval, so time overshot in the last frame is dropped.
    // Starting from false, the first toggle gives glow and counts nothing, the second gives dark
    // and counts one. A maximum of 3 therefore takes six toggles.
    rate = flickRate;
    const bool was = state;
    state = !was;
    if (was) ++count;
    return !was;
}

// The per-frame flicker clock; true when the flicker phase is over.
bool FlickerClockEnds(int count, int maxCount, float& rate) {
    // The count is tested before the clock moves, so the phase ends on the frame after the last
    // dark toggle, and a maximum of 0 ends it without any toggle. With an interval of 0.5 s and
    // frames of 0.2 s the rate runs 0.3, 0.1, -0.1, and the caller toggles on the third frame.
    if (count >= maxCount) return true;
    rate -= Time::deltaTime();
    return false;
}
}  // namespace

// ---------------------------------------------------------------- the shared base

void SemaphoreSystem::StartFlick() {
    phase_ = "Flick";
    greenFlicking = true;
    // Count and clock start afresh for each phase; currentFlickerState is left alone.
    currentFlickCount = 0;
    currentFlickRate = flickRate;
}

void SemaphoreSystem::Update() {
    if (!greenFlicking) return;
    if (FlickerClockEnds(currentFlickCount, maxFlickCount, currentFlickRate)) {
        // EndFlick has to clear greenFlicking, otherwise it would run again on the next frame and
        // start a second chain of sequences.
        EndFlick();
        return;
    }
    if (currentFlickRate < 0.0f) Flick();
}

bool SemaphoreSystem::NextFlickGlow() {
    return Toggle(currentFlickerState, currentFlickCount, currentFlickRate, flickRate);
}

void SemaphoreSystem::PeopleLightsRed() { PeopleStop(allPeopleLights); }

Sequence SemaphoreSystem::PeopleLights() {
    phase_ = "PeopleLights";
    PeopleGo(allPeopleLights);
    // Green lasts peopleTime plus the flicker that follows, as the lamps are switched to red only
    // in EndFlick.
    co_await WaitSeconds(peopleTime);
    StartFlick();
}

// ---------------------------------------------------------------- one way

void OneWaySemaphoreSystem::Awake() {
    AllRed(firstWayCarLights);
    AllRed(allPeopleLights);
    // Copies the list of pointers, so later edits to firstWayCarLights do not show up here until
    // it is assigned again.
    curCarLights = firstWayCarLights;
}

void OneWaySemaphoreSystem::SetFlow() {
    // The flicker type is set before the sequence starts, since Flick and EndFlick later use it to
    // tell which lamps to handle.
    if (peopleSemaphoreState) {
        flickType = FlickType::PeopleGreen;
        StartSequence(PeopleLights());
    } else {
        flickType = FlickType::CarGreen;
        StartSequence(YellowOn());
    }
}

void OneWaySemaphoreSystem::ChangeSemaphoreState() {
    // The phases simply alternate: cars, pedestrians, cars. Start calls SetFlow directly, so the
    // scene's starting value decides which comes first.
    peopleSemaphoreState = !peopleSemaphoreState;
    SetFlow();
}

void OneWaySemaphoreSystem::Flick() {
    const bool glow = NextFlickGlow();
    switch (flickType) {
        case FlickType::CarGreen: GreenGlow(curCarLights, glow); break;
        // This class does not select Arrow itself; the case serves StandardSemaphoreSystem, which
        // inherits this method.
        case FlickType::Arrow: ArrowGlow(curCarLights, glow); break;
        case FlickType::PeopleGreen: GreenGlow(allPeopleLights, glow); break;
    }
}

void OneWaySemaphoreSystem::EndFlick() {
    greenFlicking = false;
    // Car green passes through yellow, while arrows and pedestrian green go straight to Red.
    switch (flickType) {
        case FlickType::CarGreen:
            CarsGreenToYellow(curCarLights, false);
            StartSequence(YellowOff());
            break;
        case FlickType::Arrow:
            Arrows(curCarLights, false);
            StartSequence(Red());
            break;
        case FlickType::PeopleGreen:
            PeopleLightsRed();
            StartSequence(Red());
            break;
    }
}

Sequence OneWaySemaphoreSystem::YellowOn() {
    phase_ = "YellowOn";
    Yellow(curCarLights, true);  // red stays on beside it
    co_await WaitSeconds(yellowTime);
    // Green is virtual, so TogetherArrowSemaphoreSystem gets its own version here.
    StartSequence(Green());
}

Sequence OneWaySemaphoreSystem::Green() {
    phase_ = "Green";
    CarsGo(curCarLights, false);
    co_await WaitSeconds(greenTime);
    StartFlick();
}

Sequence OneWaySemaphoreSystem::YellowOff() {
    phase_ = "YellowOff";
    Yellow(curCarLights, true);
    co_await WaitSeconds(yellowTime);
    Yellow(curCarLights, false);
    StartSequence(Red());
}

Sequence OneWaySemaphoreSystem::Red() {
    phase_ = "Red";
    // After a pedestrian or arrow phase the car lamps are red already; the step then serves as a
    // pause of redTime before the next phase starts.
    Each(curCarLights, [](ViewCarSemaphore& v) { v.ChangeRed(true); });
    co_await WaitSeconds(redTime);
    ChangeSemaphoreState();
}

// ---------------------------------------------------------------- standard

void StandardSemaphoreSystem::Awake() {
    OneWaySemaphoreSystem::Awake();
    AllRed(secondWayCarLights);
    // Remembers the way served first, because blockFirstWay flips during the cycle.
    cachedWay = blockFirstWay;
}

void StandardSemaphoreSystem::ServeBlockedWay() {
    curCarLights = blockFirstWay ? firstWayCarLights : secondWayCarLights;
}

void StandardSemaphoreSystem::SetFlow() {
    // Start brings the counter from 0 to 1. Phases 1 and 2 are the greens, 3 and 4 the arrows, 5
    // the pedestrians.
    semState = (semState + 1) % 6;
    ServeBlockedWay();
    if (semState < 3) {
        flickType = FlickType::CarGreen;
        StartSequence(YellowOn());
    } else if (semState < 5) {
        flickType = FlickType::Arrow;
        StartSequence(Arrow());
    } else {
        flickType = FlickType::PeopleGreen;
        StartSequence(PeopleLights());
    }
}

// With blockFirstWay true at the start, phases 1 to 5 select first, second, first, second, first.
// The flip before phase 5 only changes which car lamps are current, as pedestrians go then.
// EndFlick has set the counter to 0 by the time this runs after them, which selects the cached
// way.
void StandardSemaphoreSystem::ChangeSemaphoreState() {
    // After the pedestrians the cycle starts again from the way served first.
    if (semState >= 1) blockFirstWay = !blockFirstWay;
    else
        blockFirstWay = cachedWay;
    SetFlow();
}

void StandardSemaphoreSystem::EndFlick() {
    // Must happen before Red ends, since ChangeSemaphoreState recognises the end of a cycle by the
    // 0.
    if (flickType == FlickType::PeopleGreen) semState = 0;
    OneWaySemaphoreSystem::EndFlick();
}

Sequence StandardSemaphoreSystem::Arrow() {
    phase_ = "Arrow";
    Arrows(curCarLights, true);  // red stays on beside it
    // The way's own red lamp is not touched, so EndFlick needs to switch off just the arrow.
    co_await WaitSeconds(arrowTime);
    StartFlick();
}

// ---------------------------------------------------------------- together arrow

void TogetherArrowSemaphoreSystem::SetFlow() {
    // A shorter cycle than the base: 1 and 2 are the greens of the two ways, 3 the pedestrians,
    // and the inherited EndFlick puts the counter back to 0.
    semState = (semState + 1) % 4;
    ServeBlockedWay();
    if (semState < 3) {
        flickType = FlickType::CarGreen;
        StartSequence(YellowOn());
    } else {
        flickType = FlickType::PeopleGreen;
        StartSequence(PeopleLights());
    }
}

void TogetherArrowSemaphoreSystem::Flick() {
    if (flickType != FlickType::CarGreen) {
        StandardSemaphoreSystem::Flick();
        return;
    }
    // Toggled once for both lamps; a second call would count twice as fast and put green and arrow
    // out of step.
    const bool glow = NextFlickGlow();
    GreenGlow(curCarLights, glow);
    ArrowGlow(curCarLights, glow);
}

void TogetherArrowSemaphoreSystem::EndFlick() {
    // The pedestrian phase must go through the inherited version, which resets semState.
    if (flickType != FlickType::CarGreen) {
        StandardSemaphoreSystem::EndFlick();
        return;
    }
    greenFlicking = false;
    // Passes true because Green lit the arrow as well.
    CarsGreenToYellow(curCarLights, true);
    StartSequence(YellowOff());
}

Sequence TogetherArrowSemaphoreSystem::Green() {
    phase_ = "Green";
    // Green and arrow start together, so this system has no separate arrow phase.
    CarsGo(curCarLights, true);
    co_await WaitSeconds(greenTime);
    StartFlick();
}

// ---------------------------------------------------------------- T-junction

void TSemaphoreSystem::Awake() {
    AllRed(firstWayCarLights);
    AllRed(secondWayCarLights);
    AllRed(firstWayPeopleLights);
    AllRed(secondWayPeopleLights);
    // Gives the current way a value before Start, which case 1 of SetFlow would need if the scene
    // began there.
    curCarLights = firstWayCarLights;
}

void TSemaphoreSystem::Update() {
    if (!greenFlicking) return;
    if (FlickerClockEnds(currentFlickCount, maxFlickCount, currentFlickRate)) {
        EndFlick();
        return;
    }
    if (currentFlickRate < 0.0f) Flick();
}

void TSemaphoreSystem::SetFlow() {
    // Unlike the other systems, the phase is used as it stands and advanced in
    // ChangeSemaphoreState, so the first cycle begins with phase 0 when semState starts at 0.
    switch (semState) {
        case 0:
            curCarLights = firstWayCarLights;
            StartSequence(YellowOn());
            break;
        // Keeps the through road selected by phase 0: its arrow follows its green.
        case 1: StartSequence(Arrow()); break;
        case 2:
            curCarLights = secondWayCarLights;
            StartSequence(Arrow());
            break;
        default: StartSequence(PeopleLights()); break;
    }
}

void TSemaphoreSystem::ChangeSemaphoreState() {
    // Runs 0, 1, 2, 3 and back to 0: through green, through arrow, side arrow, pedestrians.
    semState = (semState + 1) % 4;
    SetFlow();
}

void TSemaphoreSystem::StartFlick() {
    phase_ = "Flick";
    greenFlicking = true;
    currentFlickCount = 0;
    currentFlickRate = flickRate;
}

void TSemaphoreSystem::Flick() {
    // One toggle drives all lamps of the phase, so cars and pedestrians blink in step.
    const bool glow = Toggle(currentFlickerState, currentFlickCount, currentFlickRate, flickRate);
    switch (semState) {
        case 0:
            GreenGlow(curCarLights, glow);
            GreenGlow(secondWayPeopleLights, glow);
            break;
        case 1:
        case 2: ArrowGlow(curCarLights, glow); break;
        default:
            GreenGlow(firstWayPeopleLights, glow);
            GreenGlow(secondWayPeopleLights, glow);
            break;
    }
}

void TSemaphoreSystem::EndFlick() {
    greenFlicking = false;
    switch (semState) {
        case 0:
            CarsGreenToYellow(curCarLights, false);
            // These pedestrians got green together with the through traffic in Green, so they must
            // be stopped here; they are red for the whole yellow and red time.
            PeopleStop(secondWayPeopleLights);
            StartSequence(YellowOff());
            break;
        case 1:
        case 2:
            Arrows(curCarLights, false);
            StartSequence(Red());
            break;
        default:
            PeopleStop(firstWayPeopleLights);
            // Both groups are stopped before Red starts, because Red switches car lamps only.
            PeopleStop(secondWayPeopleLights);
            StartSequence(Red());
            break;
    }
}

Sequence TSemaphoreSystem::YellowOn() {
    phase_ = "YellowOn";
    Yellow(curCarLights, true);
    co_await WaitSeconds(yellowTime);
    StartSequence(Green());
}

Sequence TSemaphoreSystem::Green() {
    phase_ = "Green";
    CarsGo(curCarLights, false);
    // The pedestrians crossing the side road walk alongside the through traffic.
    PeopleGo(secondWayPeopleLights);
    // Cars and the side-road pedestrians share greenTime and the flicker after it.
    co_await WaitSeconds(greenTime);
    StartFlick();
}

Sequence TSemaphoreSystem::YellowOff() {
    phase_ = "YellowOff";
    Yellow(curCarLights, true);
    co_await WaitSeconds(yellowTime);
    Yellow(curCarLights, false);
    StartSequence(Red());
}

Sequence TSemaphoreSystem::Red() {
    phase_ = "Red";
    // In phase 3 the current way is still the side road from phase 2, so its red is just set again
    // before the pause.
    Each(curCarLights, [](ViewCarSemaphore& v) { v.ChangeRed(true); });
    co_await WaitSeconds(redTime);
    ChangeSemaphoreState();
}

Sequence TSemaphoreSystem::Arrow() {
    phase_ = "Arrow";
    Arrows(curCarLights, true);
    co_await WaitSeconds(arrowTime);
    StartFlick();
}

Sequence TSemaphoreSystem::PeopleLights() {
    phase_ = "PeopleLights";
    PeopleGo(firstWayPeopleLights);
    // The second group gets its second green of the cycle here; the first group has to wait for
    // this phase.
    PeopleGo(secondWayPeopleLights);
    co_await WaitSeconds(peopleTime);
    StartFlick();
}

// ---------------------------------------------------------------- pedestrian stop point

void PedestrianTrafficLight::OnTriggerEnter(Collider& other) {
    SceneObject* body = other.gameObject();
    Log::Info("PANIC : NAME : " + body->name);
    Log::Info("PANIC : TAG : " + body->tag);
    // The latest body to enter decides: one tagged "Stop" clears canMove, and the next one with
    // another tag sets it again. Leaving the volume changes nothing.
    canMove = !body->CompareTag("Stop");
}

// ---- the intersection box ----

namespace {
// A body tagged "Car" with the kit's car agent, or "Bcycle" with its bicycle agent, on it or a parent.
void MarkInsideIntersection(Collider& other, bool inside) {
    // The agent may sit on a parent of the collider, but the tag is read from the collider itself.
    auto* agent = other.gameObject()->GetComponentInParent<CrowdVehicleAgent>();
    if (!agent) return;
    if ((other.CompareTag("Car") && !agent->bicycle) || (other.CompareTag("Bcycle") && agent->bicycle))
        agent->insideSemaphore = inside;
}
}  // namespace

// Crosswalk sides write the same mark. If leaving one volume clears it while the vehicle is still
// in another, the next stay callback there sets it again.
void SemaphoreSystem::OnTriggerStay(Collider& other) { MarkInsideIntersection(other, true); }
void SemaphoreSystem::OnTriggerExit(Collider& other) { MarkInsideIntersection(other, false); }
// Repeated here because TSemaphoreSystem does not derive from SemaphoreSystem.
void TSemaphoreSystem::OnTriggerStay(Collider& other) { MarkInsideIntersection(other, true); }
void TSemaphoreSystem::OnTriggerExit(Collider& other) { MarkInsideIntersection(other, false); }
