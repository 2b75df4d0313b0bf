#pragma once
// The one door between the four scenes: every ordinary scene change goes through here and the loading screen.
#include <string>
#include <string_view>

#include "platform/scene/scene.h"

class LoadingScreen;

class SceneManagement : public Component {
public:
    LoadingScreen* screenManager = nullptr;  ///< the scene's loading screen, found when created

    void LoadScene(std::string_view scene);
    void LoadGame() { LoadScene("GameScene"); }
    // The menu's start action: the city, or first the garage while the save file has no "currentCar"
    // (a city without a chosen car sends the player to the garage). The city itself does not redirect,
    // so a direct load of "GameScene" (tests, tools) keeps working on a fresh store.
    void StartPatrol();
    void GoMenu() { LoadScene("Menu"); }
    void LoadGarage() { LoadScene("garage"); }

private:
    void Awake() override;
};
