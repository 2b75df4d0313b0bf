#pragma once
// The mission catalogue's hooks that patrol actions call. The catalogue itself is not in the game yet:
// until it lands these hooks count nothing.
#include "platform/scene.h"

class MissionManager : public Component {
public:
    static MissionManager* instance;

    // An AI traffic car was taken by the officer for the first time.
    void DriveCivilianCar() {}

private:
    void Awake() override { instance = this; }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
