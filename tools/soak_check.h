#pragma once
// The soak run's watchman: after every frame it checks what must hold however long the game runs, and
// names the first thing that does not. It only reads the world.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/math.h"

class CarStats;
class CharacterNavigationController;
class PedestrianOptimization;
class EnemyManager;
class GameManager;
class PoolManager;
class SceneObject;
class UIManager;
class WaypointContainer;
class World;

class SoakCheck {
public:
    // Frames the time scale may stay off 1 after the last pausing panel closed.
    static constexpr int kTimeScaleGraceFrames = 5;
    // The managers are looked up again after every scene load and every this many checks.
    static constexpr int kLookUpEvery = 30;

    explicit SoakCheck(World& world);

    // The first broken invariant, in one line; empty while everything holds. Pools seen for the first
    // time (a scene just loaded) become the start every later frame is held to.
    std::string Check();

private:
    struct PoolStart {
        std::map<std::string, int> sizes;
        int created = 0;
        int destroyed = 0;
    };
    void LookUp();
    void FindBuildings();
    std::string CheckPools();
    std::string CheckPreferences();
    std::string CheckTimeScale();
    // No walker stands inside a building or below the ground; none in custody is on the street.
    std::string CheckWalkers();
    // The police cars' conditions stay within 5..100; the save file's vehicle records stay readable.
    std::string CheckVehicles(bool readSave);
    // The officer's health stays within 0..its maximum; no armed criminal stands once his mission ended.
    std::string CheckCombat();

    World& world_;
    std::string scene_;
    std::map<std::uint64_t, PoolStart> pools_;  // by the pool manager's object id
    int framesUnpausedOffScale_ = 0;
    // A walk over every object per frame would cost more than the game itself in the debug build.
    int sceneLoads_ = -1;
    int checksSinceLookUp_ = 0;
    std::vector<GameManager*> gameManagers_;
    std::vector<WaypointContainer*> containers_;
    std::vector<PoolManager*> poolManagers_;
    std::vector<CarStats*> carStats_;
    UIManager* ui_ = nullptr;
    struct Box {
        Vector3 min, max;
        std::string name;
    };
    std::vector<Box> buildings_;  // the scene's, found once per scene load
    std::vector<CharacterNavigationController*> walkers_;
    std::vector<PedestrianOptimization*> people_;
    EnemyManager* enemies_ = nullptr;
    std::vector<SceneObject*> spawned_;  // reused each frame
};
