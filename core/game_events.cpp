/*
 * Storage for the hub's class-wide members; the remaining events live in the instance.
 */
#include "core/game_events.h"

GameEvents* GameEvents::instance = nullptr;
Event<> GameEvents::onCivilianCarTaken;
Event<> GameEvents::onHelicopterEntered;
