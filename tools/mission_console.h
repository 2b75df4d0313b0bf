#pragma once
// The missions' state-report section and the console verbs a script plays a mission with.
void RegisterMissionConsole();
