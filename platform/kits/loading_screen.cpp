/*
 * Shows the panel, lets a per-frame sequence count real time up to the minimum, then loads the
 * target; loading_ stays set from the accepted request on, so later requests return at once.
 */
#include "platform/kits/loading_screen.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/scene/world.h"

void LoadingScreen::Start() {
    if (!loadOnStart.empty()) LoadScene(loadOnStart);
}

void LoadingScreen::LoadScene(std::string scene) {
    if (loading_) return;
    if (!world().HasScene(scene)) {
        Log::Error("Loading screen: no scene named '" + scene + "'");
        return;
    }
    target_ = std::move(scene);
    loading_ = true;
    progress_ = 0.0f;
    if (panel) panel->SetActive(true);
    StartSequence(Load());
}

Sequence LoadingScreen::Load() {
    // Real time, so a paused game (time scale 0) still loads.
    const double start = world().time.realTime;
    while (progress_ < 1.0f) {
        co_await WaitFrame();
        double elapsed = world().time.realTime - start;
        // With minimumSeconds 0.5, 0.2 s elapsed gives 0.4; zero or less finishes after one frame.
        progress_ = minimumSeconds > 0.0f ? std::min(1.0f, static_cast<float>(elapsed / minimumSeconds)) : 1.0f;
    }
    world().LoadScene(target_);
}
