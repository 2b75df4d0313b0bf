#pragma once
// The main menu's canvas: the start panel, officer selection and customization, the rank list and the
// rating prompt, with the customization's stand under a showcase camera.
class World;
class SceneObject;
class SceneManagement;
class CustomizeManager;
class MenuManager;

struct MenuScreen {
    MenuManager* menu = nullptr;
    CustomizeManager* customize = nullptr;
    SceneObject* rankPanel = nullptr;  ///< the rank screen's texts go here
};

// The store page the rating prompt opens; a setting of the build.
inline constexpr const char* kStorePageAddress = "https://play.google.com/store/apps/details?id=com.policepatrol.game";

MenuScreen BuildMenuScreen(World& world, SceneObject* menuObject, SceneManagement* scenes);
