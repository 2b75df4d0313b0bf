#pragma once
// The player's police vehicle and the introductory car of the city. CarInstance creates the vehicle of
// the stored "currentCar" (a car or the motorcycle) at its parking place; IntroductoryCar puts the first
// listed catalogue car the player does not own next to it. Both arrive a moment after the city starts
// (the creation is asynchronous) and are handed to GameManager.
//
// (These live in traffic/, not core/: they read the catalogue and the records of progression/.)
#include <functional>
#include <memory>
#include <vector>

#include "platform/scene/scene.h"
#include "progression/cars_upgrades.h"

class GameManager;

class CarInstance : public Component {
public:
    // Fits a created vehicle to its record (the upgrade levels into its drive tuning); content binds it.
    using FitVehicle = std::function<void(SceneObject& vehicle, const CarsScriptebleObject::Vehicles& car,
                                          const CarsUpgrades& record)>;
    static FitVehicle fitVehicle;

    const CarsScriptebleObject* carsSO = nullptr;  ///< scene data, the vehicle catalogue
    Transform* spawnPoint = nullptr;               ///< scene data
    CarsUpgrades currentCar;
    GameManager* GM = nullptr;       ///< found when created
    bool isBike = false;             ///< the current vehicle is the motorcycle
    std::vector<SceneObject*> cars;  ///< the vehicles created here

    // True when the save file holds "currentCar" (read into currentCar).
    bool LoadCurrentCar();
    void InstantiateCar(int carID);

    // Set while this component lives: a creation that completes after the city is gone is released.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    void Awake() override;
    void Start() override;
    void OnDestroy() override { *alive = false; }
};

class IntroductoryCar : public Component {
public:
    std::vector<int> carID;                   ///< scene data: candidate catalogue indices, by preference
    Transform* introCarSpawnPoint = nullptr;  ///< scene data
    CarInstance* carInstance = nullptr;       ///< on the same object
    std::vector<CarsUpgrades> carsArray;      ///< "carUpgrades", indexed like the catalogue

    void LoadCars();
    void SpawnIntroductoryCar();
    // The first listed index whose record is not bought; -1 when none is.
    int ChooseIntroductoryCar() const;

private:
    void Start() override;
    void OnDestroy() override { *alive_ = false; }
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
