#pragma once
// The "controls" report section (every action's keys and pad buttons, the controls page, the button the
// pad has reached) and the console's `pad` verb, which presses a game controller's buttons.
class World;
class Value;

Value DescribeControls(World& world);
void RegisterControlsTools();
