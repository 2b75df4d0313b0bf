/*
 * Plays a particle effect when a collider with the player's tag enters a sphere trigger, and sets
 * the height of a parking column. The column's two height methods share Up, which finds the scaled
 * child and remembers it.
 */
#include "props/effect_props.h"

#include "platform/physics/physics.h"
#include "platform/scene/render.h"

void QA_ParticleSystemPlay::Start() {
    if (!particleFX) particleFX = GetComponent<ParticleSystem>();
    if (!trigger) trigger = GetComponent<SphereCollider>();
    if (trigger) {
        trigger->isTrigger = true;
        trigger->radius = triggerRadius;
        trigger->Refresh();
    }
}

void QA_ParticleSystemPlay::OnTriggerEnter(Collider& other) {
    if (particleFX && other.CompareTag(playerTag)) particleFX->Play();
}

SceneObject* ColumnControllerParking::Up() {
    if (!ColumnUpObject) {
        // Only direct children are searched, and a failed search is repeated at the next call.
        for (Transform* child : transform().children()) {
            if (child->gameObject()->name == "Column_Up") {
                ColumnUpObject = child->gameObject();
                break;
            }
        }
    }
    return ColumnUpObject;
}

void ColumnControllerParking::newHeight(float y) {
    if (SceneObject* up = Up()) {
        const Vector3 s = up->transform.localScale();
        up->transform.SetLocalScale({s.x, y, s.z});
    }
    if (auto* box = GetComponent<BoxCollider>()) {
        // The box is one unit taller than the scale and centred at half its height, so its bottom
        // stays at local 0: y = 2 gives size 3 and centre 1.5.
        box->size.y = y + 1.0f;
        box->center.y = (y + 1.0f) * 0.5f;
        box->Refresh();
    }
}

float ColumnControllerParking::TakeHeight() {
    SceneObject* up = Up();
    // This matches the box height, not the argument of newHeight: after newHeight(2) it returns 3.
    return up ? up->transform.localScale().y + 1.0f : 1.0f;
}
