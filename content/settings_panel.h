#pragma once
// The settings manager every scene has, and the panel where the player picks quality and frame rate.
class World;
class SceneObject;
class SettingsManager;

// The scene's settings manager, on host or an object of its own; with a canvas, also its panel (hidden).
SettingsManager* AddSettings(World& world, SceneObject* canvas = nullptr, SceneObject* host = nullptr);
