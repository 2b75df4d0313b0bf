#pragma once
// The soak run's watchman: after every frame it checks what must hold however long the game runs, and
// names the first thing that does not. It only reads the world.
#include <cstdint>
#include <map>
#include <string>

class World;

class SoakCheck {
public:
    // Frames the time scale may stay off 1 after the last pausing panel closed.
    static constexpr int kTimeScaleGraceFrames = 5;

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
    std::string CheckPools();
    std::string CheckPreferences();
    std::string CheckTimeScale();

    World& world_;
    std::string scene_;
    std::map<std::uint64_t, PoolStart> pools_;  // by the pool manager's object id
    int framesUnpausedOffScale_ = 0;
};
