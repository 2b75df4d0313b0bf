#pragma once
// The officer looks and the city's game core object with its cameras and play screen.
#include <vector>

class World;
class SceneObject;
class Transform;
class GameManager;
class UIManager;
class Text;
class CarManagerOptimized;

// The layers of the city's bodies.
namespace CityLayers {
constexpr int Default = 0;
constexpr int Player = 8;
constexpr int Cars = 9;
constexpr int Buildings = 10;
constexpr int Ground = 11;
constexpr int Stop = 12;
constexpr int People = 13;
constexpr int Triggers = 14;
}  // namespace CityLayers

// "Officers Game/<look>" for the first uniform of each of the four looks.
void RegisterOfficerTemplates(World& world);

struct GameCoreSetup {
    std::vector<Transform*> spawnPoints;
};

struct GameCore {
    SceneObject* object = nullptr;
    GameManager* gameManager = nullptr;
    UIManager* ui = nullptr;
    CarManagerOptimized* carManager = nullptr;
    SceneObject* helicopterControls = nullptr;
};

GameCore BuildGameCore(World& world, const GameCoreSetup& setup);
// The driving HUD's condition line, made when the officer first sits in a car (see
// UIManager::makeCarConditionText).
void AddCarConditionLine(World& world, UIManager* ui);
Text* MakeCarConditionLine(World& world, UIManager* ui);
