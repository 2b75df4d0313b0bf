#pragma once
// The state report's `pedestrians` section: the pooled walkers, what each does, where it waits.

// Adds the section; called by RegisterTools.
void RegisterPedestrianSection();

class World;
// Whether a car way with a green of its own drives over this crowd crossing (a tee's stem goes on the
// arrow): a walker held there keeps that way's cars at the line when their green comes.
bool CarsDriveOverCrossing(World& world, int crossing);
