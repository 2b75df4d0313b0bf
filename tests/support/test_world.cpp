/*
 * Steps a test world by game time and turns a journal into one string that a test can compare.
 */
#include "support/test_world.h"

#include <cmath>

TestWorld::TestWorld() : World(WorldOptions{}) { Log::SetConsoleEnabled(false); }

TestWorld::~TestWorld() { Log::SetConsoleEnabled(true); }

void TestWorld::AdvanceGameSeconds(double seconds) {
    const double end = time.time + seconds;
    // The 1e-9 keeps rounding from adding a frame; the guard ends the loop if game time stands
    // still.
    for (int guard = 0; time.time + 1e-9 < end && guard < 10'000'000; ++guard) Frame();
}

std::string Journal::Joined() const {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty()) out += ' ';
        out += e;
    }
    return out;
}
