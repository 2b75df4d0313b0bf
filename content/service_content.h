#pragma once
// The outside services' object of the start-up scene, kept for the whole run.
class World;

// The rewarded-video gateway with its overlay and its grants, and the analytics and attribution
// start-up, on one object that survives scene changes.
void AddServices(World& world);
