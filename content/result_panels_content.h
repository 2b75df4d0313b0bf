#pragma once
// The play screen's reward, loss and respawn panels, on a canvas of their own over the HUD.
class World;
class SceneObject;
class UIManager;

// hud is the play controls' root: it gets the canvas group the reward panel fades out.
void BuildResultPanels(World& world, UIManager* ui, SceneObject* hud);
