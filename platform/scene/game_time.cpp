/*
 * Forwards every call to the clock of whichever world is current at that moment, so nothing is
 * kept here between calls.
 */
#include "platform/scene/game_time.h"

#include <algorithm>

#include "platform/scene/world.h"

namespace Time {
float deltaTime() { return World::Current().time.deltaTime; }
float unscaledDeltaTime() { return World::Current().time.unscaledDeltaTime; }
float fixedDeltaTime() { return World::Current().time.fixedDeltaTime; }
double time() { return World::Current().time.time; }
double realtimeSinceStartup() { return World::Current().time.realTime; }
float timeScale() { return World::Current().time.timeScale; }
// Negative scales become 0: game time can stop but not run backwards.
void SetTimeScale(float scale) { World::Current().time.timeScale = std::max(scale, 0.0f); }
std::int64_t frameCount() { return World::Current().time.frameCount; }
}  // namespace Time
