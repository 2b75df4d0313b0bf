#pragma once
// The start-up components of the two observing services, on an object of the start-up scene.
#include <string_view>

#include "platform/scene/scene.h"

class World;

class AnalyticsInit : public Component {
protected:
    void Start() override;
};

class AttributionInit : public Component {
public:
    // Connects the attribution client with the application's key: at start and on every return to the
    // foreground.
    void Connect();

protected:
    void Start() override;
    void OnApplicationPause(bool paused) override;
};

// A progression event with status Start; level3 empty for a two-level event.
void SendProgressionStart(World& world, std::string_view level1, std::string_view level2, std::string_view level3 = {});
