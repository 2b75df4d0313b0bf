#pragma once
// Benchmarks measure the world without its logic: every component of a kind stops deciding, its calls
// and sequences cancelled, while bodies, wheels and colliders stay as they are.
#include <vector>

#include "platform/scene/world.h"

template <class T>
void SwitchOff(World& world) {
    std::vector<T*> found;
    world.FindObjectsOfType(found, true);
    for (T* c : found) {
        world.CancelCalls(c, "");
        world.StopSequencesOf(c);
        c->SetEnabled(false);
    }
}
