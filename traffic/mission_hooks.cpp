/*
 * Defines the shared listener pointer, which stays null until something registers.
 */
#include "traffic/mission_hooks.h"

MissionHooks* MissionHooks::listener = nullptr;
