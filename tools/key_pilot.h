#pragma once
// The keys of a player steering the vehicle in use towards an object: the throttle and the wheel of a
// car, or the helicopter's turn, climb and forward flight. The console's steer-to and the autopilot's ring
// course hold keys through it, as a player's hands would; nothing is placed or pushed.
#include <cstdint>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class GameManager;

class KeyPilot : public Component {
public:
    std::uint64_t target = 0;  ///< the object steered at; 0 lets every key go
    float climbTo = -1.0f;     ///< m: the helicopter's height on the way; below 0 the target's own
    // A car that has reached the target falls back this far before it charges again, as a player ramming
    // does: pushing on against a car touching ours is no new hit.
    float touchGap = 6.0f;    ///< m between the two centres that counts as touching
    // Keys held below this speed for stallSeconds: against the target the car falls back (the centres of
    // two long cars touching can be over touchGap); caught elsewhere it backs and turns for unstickSeconds.
    float stallSpeed = 1.5f;      ///< m/s
    float stallSeconds = 1.0f;    ///< s
    float unstickSeconds = 1.5f;  ///< s
    float chargeGap = 20.0f;  ///< m to fall back before the next charge

    // Lets every key go and forgets the target.
    void Release();
    // The keys for a vehicle at `from` facing `forward` that wants to reach `to` (pure, for the tests).
    struct Keys {
        bool forward = false, back = false, left = false, right = false, up = false, down = false;
    };
    static Keys CarKeys(Vector3 from, Vector3 forward, Vector3 to);
    static Keys HelicopterKeys(Vector3 from, Vector3 forward, Vector3 to, float height);

private:
    void Update() override;
    void OnDisable() override { Release(); }
    void Hold(const Keys& keys);
    GameManager* game_ = nullptr;
    bool holding_ = false;
    bool fallingBack_ = false;
    float stalledFor_ = 0.0f;  // s the car has gone slower than stallSpeed
    float reverseFor_ = 0.0f;  // s left of backing off a corner
};
