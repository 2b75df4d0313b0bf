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
    void GoMenu() { LoadScene("Menu"); }
    void LoadGarage() { LoadScene("garage"); }

private:
    void Awake() override;
};
