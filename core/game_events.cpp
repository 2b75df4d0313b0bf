#include "core/game_events.h"

GameEvents* GameEvents::instance = nullptr;
