/*
 * Filters scene names, frees unused assets and hands the change to the loading screen picked up in
 * Awake. StartPatrol chooses between city and garage by whether the save file has a current car,
 * then takes the same LoadScene path.
 */
#include "core/scene_management.h"

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/kits/loading_screen.h"
#include "platform/scene/world.h"
#include "platform/services/analytics_client.h"
#include "platform/storage/save_file.h"

void SceneManagement::Awake() {
    world().UnloadUnusedAssets();
    if (!screenManager) screenManager = world().FindObjectOfType<LoadingScreen>(true);
}

void SceneManagement::LoadScene(std::string_view scene) {
    // Names are exact: "Garage" or "" is not a scene of the game.
    if (scene != "Menu" && scene != "garage" && scene != "GameScene") return;
    if (scene == "Menu") Log::Info("GO TO MENU");
    world().UnloadUnusedAssets();
    // Without a loading screen the request ends here, with the scene unchanged.
    if (!screenManager) return;
    screenManager->LoadScene(std::string(scene));
}

void SceneManagement::StartPatrol() {
    const bool toCity = world().saveFile().HasKey(SaveKeys::CurrentCar);
    if (toCity) {
        // Sent before the load starts, and only on the way to the city.
        world().analytics().SendProgressionEvent(ProgressionStatus::Start, "USER_FLOW", "ENTER_MAP", {},
                                                 world().time.realTime);
    }
    LoadScene(toCity ? "GameScene" : "garage");
}
