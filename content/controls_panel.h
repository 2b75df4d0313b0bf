#pragma once
// The settings' controls page, built beside the settings page it opens from.
class World;
class SceneObject;
class ControlsPage;

// The page (hidden) under canvas, and a "Controls" button on the settings page at position that opens it.
ControlsPage* AddControlsPage(World& world, SceneObject* canvas, SceneObject* settingsPage);
