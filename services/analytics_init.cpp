/*
 * Hands the start-up calls on to the world's analytics and attribution clients, connecting
 * attribution again on each unpause, and passes the world's realTime along with a progression
 * event.
 */
#include "services/analytics_init.h"

#include "platform/scene/world.h"
#include "platform/services/analytics_client.h"
#include "services/ads_manager.h"

void AnalyticsInit::Start() { world().analytics().Initialize(); }

void AttributionInit::Connect() { world().attribution().Connect(AttributionAppKey()); }

void AttributionInit::Start() { Connect(); }

void AttributionInit::OnApplicationPause(bool paused) {
    if (!paused) Connect();
}

void SendProgressionStart(World& world, std::string_view level1, std::string_view level2, std::string_view level3) {
    world.analytics().SendProgressionEvent(ProgressionStatus::Start, level1, level2, level3, world.time.realTime);
}
