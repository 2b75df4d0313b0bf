// Bodies and transforms kept in step: moves and layer changes by code before a step or query, dynamic
// poses written back after a step.
#include "platform/physics/physics.h"

#include "platform/base/log.h"
#include "platform/physics/detail/physics_system_impl.h"
#include "platform/physics/physics_world.h"

// The part of SyncMoved past its check that nothing was moved or relayered.
void PhysicsSystem::Impl::SyncChanged() {
    const uint64_t moves = Transform::watchedMoveCount();
    const uint64_t layerWrites = Layer::writeCount();
    const bool anyMoved = moves != syncedMoves;
    const bool anyLayer = layerWrites != syncedLayers;
    if (!anyMoved && !anyLayer) return;
    syncedMoves = moves;
    syncedLayers = layerWrites;
    for (uint32_t i : live) {
        Owner& o = owners[i];
        const int layer = ClampLayer(o.object->layer);
        if (layer != o.layer) {
            o.layer = layer;
            sim.SetLayer(o.body, layer);
            sim.SetCollidesWith(o.body, layerMasks[layer]);
        }
        if (!anyMoved) continue;
        const uint64_t version = o.object->transform.version();
        if (version == o.version) continue;
        o.version = version;
        const Vector3 position = o.object->transform.position();
        const Quaternion rotation = o.object->transform.rotation();
        if (o.kind == Kind::Static || sim.GetBodyType(o.body) == BodyType::Dynamic) {
            sim.Teleport(o.body, position, rotation);
        } else {
            sim.SetPose(o.body, position, rotation);
        }
    }
}

void PhysicsSystem::Impl::WriteBack() {
    for (uint32_t i : live) {
        Owner& o = owners[i];
        if (o.kind != Kind::Body) continue;
        const bool moved = o.kinematicMove || (sim.GetBodyType(o.body) == BodyType::Dynamic && sim.IsAwake(o.body));
        if (!moved) continue;
        o.kinematicMove = false;
        o.object->transform.SetPositionAndRotation(sim.GetPosition(o.body), sim.GetRotation(o.body));
        o.version = o.object->transform.version();
    }
}
