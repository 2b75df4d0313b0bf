#include "missions/mission_manager.h"

MissionManager* MissionManager::instance = nullptr;
