#pragma once
// The enforcement widgets of the play screen (options, record, radar) and their managers on the game core.
class World;
class SceneObject;
class UIManager;

void BuildEnforcement(World& world, SceneObject* core, UIManager* ui, SceneObject* hud);
class StatManager;
struct RankScriptebleObject;
// The pause screen with the rank, the rank-up pop-up, the vehicle health bar and the map panel.
void BuildPlayScreenPanels(World& world, UIManager* ui, StatManager* stats, const RankScriptebleObject* ranks,
                           SceneObject* hud);
