#pragma once
// The enforcement widgets of the play screen (options, record, radar) and their managers on the game core.
class World;
class SceneObject;
class UIManager;

void BuildEnforcement(World& world, SceneObject* core, UIManager* ui, SceneObject* hud);
// The console's tap and click commands and the `interaction` report section.
void RegisterEnforcementConsole();
