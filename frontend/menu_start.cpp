#include "frontend/menu_start.h"

#include <string_view>
#include <vector>

#include "platform/base/log.h"
#include "platform/ui/ui.h"
#include "platform/scene/world.h"

bool StartCityFromMenu(World& world) {
    std::vector<Button*> buttons;
    world.FindObjectsOfType(buttons);
    for (Button* b : buttons) {
        const std::string_view name = b->gameObject()->name;
        if (b->IsInteractable() && (name.find("Play") != std::string_view::npos || name.find("Start") != std::string_view::npos)) {
            b->Click();
            return true;
        }
    }
    if (world.HasScene("GameScene")) return world.LoadScene("GameScene");
    Log::Warning("Menu: no play button and no city scene to start");
    return false;
}
