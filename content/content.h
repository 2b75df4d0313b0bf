#pragma once
// Registers the game's scenes, templates and report sections with a world.
class World;

void RegisterContent(World& world);
