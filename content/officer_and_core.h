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
constexpr int Enemies = 15;  // the armed criminals of the missions
// What a bullet can hit: everything solid, never a trigger volume or the shooter's own layer.
constexpr unsigned kShotMask = (1u << Default) | (1u << Cars) | (1u << Buildings) | (1u << Ground) | (1u << People) |
                               (1u << Enemies);
}  // namespace CityLayers

// "Officers Game/<look>_uniformNN" and "Officers Menu/…" for every look and uniform set.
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
// On foot: the crosshair in the middle, the health bar at the bottom left, and in the touch scheme a
// fire button beside the stick.
void BuildCombatHud(World& world, UIManager* ui);
// The driving HUD's condition line, made when the officer first sits in a car (see
// UIManager::makeCarConditionText).
void AddCarConditionLine(World& world, UIManager* ui);
Text* MakeCarConditionLine(World& world, UIManager* ui);
