/*
 * Carries lamp changes to walkers, vehicles and the crowd's road crossing. Awake subscribes to the
 * lamp views and registers the crossing; after that the view events store the move states, and a
 * pedestrian change also opens or closes the crossing. The trigger callbacks keep the walker list
 * and copy the stored pedestrian state onto walkers inside, while the counting methods read that
 * list. OnDestroy takes back the subscriptions made in Awake.
 */
#include "city/crosswalk.h"

#include <algorithm>

#include "city/traffic_light_view.h"
#include "platform/kits/crowd_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace {
constexpr float kMovingSpeed = 0.1f;  // m/s: slower counts as standing

// Our pedestrians are tapped as "Citizen" and walk as "People"; both are walkers to a light.
bool IsWalkerTag(const Collider& c) { return c.CompareTag("People") || c.CompareTag("Citizen"); }

CrowdWalker* WalkerOf(const Collider& c) { return c.gameObject()->GetComponentInParent<CrowdWalker>(); }
CrowdVehicleAgent* VehicleOf(const Collider& c) { return c.gameObject()->GetComponentInParent<CrowdVehicleAgent>(); }

// Tag and agent kind must agree: a "Car" collider whose agent is a bicycle is refused. A true
// result also means the agent is not null, which the trigger callbacks rely on before writing
// through it.
bool IsVehicle(const Collider& c, CrowdVehicleAgent* agent) {
    return agent && ((c.CompareTag("Car") && !agent->bicycle) || (c.CompareTag("Bcycle") && agent->bicycle));
}
}  // namespace

void SemaphoreMovementSide::Awake() {
    passersbies.reserve(16);
    for (ViewCarSemaphore* v : carSemaphores) {
        if (!v) continue;
        v->OnCarGreenChanged.Add(this, &SemaphoreMovementSide::ChangeForwardMoveState);
        v->OnArrowChanged.Add(this, &SemaphoreMovementSide::ChangeArrowMoveState);
    }
    for (ViewPeopleSemaphore* v : peopleSemaphores)
        if (v) v->OnPeopleGreenChanged.Add(this, &SemaphoreMovementSide::ChangePeopleMoveState);
    // Unless both half sizes are positive no crossing is registered and crossing_ stays -1, which
    // makes ChangePeopleMoveState skip the crowd.
    if (crossingHalfExtents.x > 0 && crossingHalfExtents.z > 0) {
        const float yaw = transform().rotation().eulerAngles().y;
        crossing_ = world().GetOrCreateSystem<CrowdSystem>().AddCrossing(transform().position(), crossingHalfExtents,
                                                                         yaw);
    }
}

void SemaphoreMovementSide::OnDestroy() {
    // Views outliving the side must not call into it.
    for (ViewCarSemaphore* v : carSemaphores) {
        if (!v || v->isDestroyed()) continue;
        v->OnCarGreenChanged.RemoveObject(this);
        v->OnArrowChanged.RemoveObject(this);
    }
    for (ViewPeopleSemaphore* v : peopleSemaphores)
        if (v && !v->isDestroyed()) v->OnPeopleGreenChanged.RemoveObject(this);
}

void SemaphoreMovementSide::ChangePeopleMoveState(bool state) {
    // Stored even when there is no crossing, because OnTriggerStay derives the walkers' red mark
    // from it.
    peopleMoveState = state;
    if (crossing_ >= 0)
        if (CrowdSystem* crowd = world().FindSystem<CrowdSystem>()) crowd->SetCrossingOpen(crossing_, state);
}

bool SemaphoreMovementSide::IsPassersbiesMoving() const {
    // Null entries are skipped, an empty list gives false, and a speed of exactly 0.1 counts as
    // moving.
    return std::any_of(passersbies.begin(), passersbies.end(),
                       [](const CrowdWalker* w) { return w && w->curMoveSpeed() >= kMovingSpeed; });
}

int SemaphoreMovementSide::WaitingPassersbies() const {
    return static_cast<int>(std::count_if(passersbies.begin(), passersbies.end(),
                                          [](const CrowdWalker* w) { return w && w->waitingAtRed(); }));
}

int SemaphoreMovementSide::MovingPassersbies() const {
    return static_cast<int>(std::count_if(passersbies.begin(), passersbies.end(),
                                          [](const CrowdWalker* w) { return w && w->curMoveSpeed() >= kMovingSpeed; }));
}

int SemaphoreMovementSide::WalkersOnRoad() const {
    const CrowdSystem* crowd = world().FindSystem<CrowdSystem>();
    const CrowdCrossing* c = crowd ? crowd->Crossing(crossing_) : nullptr;
    return c ? c->walkersOn : 0;
}

void SemaphoreMovementSide::OnTriggerEnter(Collider& other) {
    if (!IsWalkerTag(other)) return;
    if (CrowdWalker* walker = WalkerOf(other)) passersbies.push_back(walker);
}

void SemaphoreMovementSide::OnTriggerStay(Collider& other) {
    if (IsWalkerTag(other)) {
        if (CrowdWalker* walker = WalkerOf(other)) {
            walker->insideSemaphore = true;
            // Rewritten on each stay callback, so a light that changes while the walker is inside
            // still reaches it.
            walker->redSemaphore = !peopleMoveState;
        }
        return;
    }
    CrowdVehicleAgent* agent = VehicleOf(other);
    if (IsVehicle(other, agent)) agent->insideSemaphore = true;
}

void SemaphoreMovementSide::OnTriggerExit(Collider& other) {
    if (IsWalkerTag(other)) {
        CrowdWalker* walker = WalkerOf(other);
        if (!walker) return;
        // One exit removes one entry, so a walker listed twice stays counted until its second
        // exit.
        auto it = std::find(passersbies.begin(), passersbies.end(), walker);
        if (it != passersbies.end()) passersbies.erase(it);
        StartSequence(Release(walker));
        return;
    }
    CrowdVehicleAgent* agent = VehicleOf(other);
    if (IsVehicle(other, agent)) agent->insideSemaphore = false;
}

Sequence SemaphoreMovementSide::Release(CrowdWalker* walker) {
    // The walker has already left the list; its marks and animation state follow a second later.
    co_await WaitSeconds(1.0f);
    // A walker handed back to the pool meanwhile is still a live component; only its marks change.
    walker->insideSemaphore = false;
    walker->redSemaphore = false;
    walker->animationState = walker->lastState;
}
