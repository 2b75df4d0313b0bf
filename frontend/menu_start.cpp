/*
 * Finds the primary button in the world and clicks it, or logs a warning and returns false.
 */
#include "frontend/menu_start.h"

#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"

bool PressPrimaryAction(World& world) {
    Button* button = FindPrimaryAction(world);
    if (!button) {
        Log::Warning("Screen: no primary action to press");
        return false;
    }
    button->Click();
    return true;
}
