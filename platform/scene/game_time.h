#pragma once
// Frame time, physics step, game time (scaled) and real time (never scaled).
#include <cstdint>

struct GameTime {
    static constexpr float kPhysicsStep = 0.02f;  ///< seconds of game time per physics step
    static constexpr int kMaxStepsPerFrame = 8;   ///< catch-up cap; the rest of a long frame is dropped

    double time = 0.0;       ///< game seconds since the world started (scaled)
    double realTime = 0.0;   ///< real seconds since the world started (never scaled)
    float deltaTime = 0.0f;  ///< game seconds of this frame; the physics step inside physics hooks
    float unscaledDeltaTime = 0.0f;
    double frameSeconds = 0.0;  ///< real seconds of this frame, unrounded (what a recording keeps)
    float fixedDeltaTime = kPhysicsStep;
    float timeScale = 1.0f;  ///< 0 stops game time, physics and game-time waits
    std::int64_t frameCount = 0;
    std::int64_t physicsStepCount = 0;
    bool inPhysicsStep = false;
    double timeSinceLevelLoad = 0.0;
};

// The current world's clock, for game code.
namespace Time {
float deltaTime();
float unscaledDeltaTime();
float fixedDeltaTime();
double time();
double realtimeSinceStartup();
float timeScale();
void SetTimeScale(float scale);
std::int64_t frameCount();
}  // namespace Time
