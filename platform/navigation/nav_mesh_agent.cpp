/*
 * Joins a scene object to the NavigationSystem, which drives it through Move, and to a
 * NavAgentMotion, which does the path work. SetDestination, Warp and Move call Bind first, so a
 * replaced mesh is noticed by its version number and the stored destination is handed to the
 * motion again. While a mesh is still being built a destination is only remembered here, and Bind
 * passes it on once the mesh exists.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include "platform/navigation/navigation_system.h"
#include "platform/scene/world.h"

void NavMeshAgent::Awake() { system_ = &world().GetOrCreateSystem<NavigationSystem>(); }

void NavMeshAgent::OnEnable() {
    if (!system_) system_ = &world().GetOrCreateSystem<NavigationSystem>();
    system_->AddAgent(this);
}

void NavMeshAgent::OnDisable() {
    if (system_) system_->RemoveAgent(this);
}

void NavMeshAgent::Bind() {
    if (!system_) system_ = &world().GetOrCreateSystem<NavigationSystem>();
    if (bound_ && boundVersion_ == system_->meshVersion()) return;
    bound_ = true;
    boundVersion_ = system_->meshVersion();
    // SetNavMesh also clears the motion's path and destination, which is why the stored
    // destination is set again below.
    motion_.SetNavMesh(system_->mesh());
    if (!hasDestination_) return;
    if (!system_->mesh()) {
        waitingForMesh_ = system_->building();
        // With no mesh and none on the way, the destination is given up instead of staying pending
        // for ever.
        if (!waitingForMesh_) hasDestination_ = false;
        return;
    }
    waitingForMesh_ = false;
    motion_.SetDestination(destination_);
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    Bind();
    if (hasDestination_ && (target - destination_).sqrMagnitude() < 1e-8f && pathPending()) return true;
    const NavMeshData* mesh = system_->mesh();
    if (!mesh) {
        if (!system_->building()) return false;
        hasDestination_ = true;
        waitingForMesh_ = true;
        destination_ = target;
        return true;
    }
    // A target already being followed skips the reach test, so repeating the same call every frame
    // costs no mesh search.
    if (!(hasDestination_ && (target - destination_).sqrMagnitude() < 1e-8f && motion_.hasPath())) {
        Vector3 placed;
        if (!mesh->SamplePosition(target, mesh->settings().maxEndOffset, placed)) return false;
    }
    if (!motion_.SetDestination(target)) return false;
    hasDestination_ = true;
    destination_ = target;
    return true;
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    waitingForMesh_ = false;
    motion_.ResetPath();
}

bool NavMeshAgent::Warp(Vector3 position) {
    Bind();
    const NavMeshData* mesh = system_->mesh();
    Vector3 placed;
    if (!mesh || !mesh->SamplePosition(position, mesh->settings().maxStartOffset, placed)) return false;
    // The motion sees the jump at its next step and plans again from there.
    transform().SetPosition(placed);
    return true;
}

// While waiting for a mesh the motion has not been given the target yet, so the copy kept here
// answers.
Vector3 NavMeshAgent::destination() const { return hasDestination_ ? destination_ : motion_.destination(); }

bool NavMeshAgent::pathPending() const { return waitingForMesh_ || motion_.pathPending(); }

bool NavMeshAgent::hasPath() const { return !waitingForMesh_ && motion_.hasPath(); }

void NavMeshAgent::Move(float dt) {
    Bind();
    motion_.speed = speed;
    motion_.angularSpeed = angularSpeed;
    motion_.acceleration = acceleration;
    motion_.stoppingDistance = stoppingDistance;
    motion_.autoBraking = autoBraking;
    motion_.isStopped = isStopped;
    Transform& t = transform();
    const Vector3 from = t.position();
    const Vector3 to = motion_.Step(from, dt);
    // Written only on a change, so an agent standing still leaves its transform untouched.
    if (!(to == from)) t.SetPosition(to);
    if (updateRotation) {
        const Quaternion facing = t.rotation();
        const Quaternion turned = motion_.Turn(facing, dt);
        if (!(turned == facing)) t.SetRotation(turned);
    }
}
