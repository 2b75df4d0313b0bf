#pragma once
// The officer's health and gun in the state report, and the console verbs that aim and shoot with them.
void RegisterCombatConsole();
