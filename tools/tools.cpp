#include "tools/tools.h"

#include "content/city_lights.h"
#include "content/city_parking.h"
#include "content/content.h"
#include "core/pool_manager.h"
#include "core/timer_manager.h"
#include "missions/mission_stats.h"
#include "platform/audio/audio.h"
#include "platform/kits/loading_screen.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "tools/city_report.h"
#include "tools/enforcement_console.h"
#include "tools/garage_report.h"
#include "tools/state_report.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"

namespace {
// The scene-wide sections: pools, mission counters, sound, the loading screen and the mission timer.
void RegisterGameSections() {
    StateReport::AddSection("pools", DescribePools);
    StateReport::AddSection("missionStats", [](World&) { return DescribeMissionStats(); });
    StateReport::AddSection("audio", DescribeAudio);
    StateReport::AddSection("loading", [](World& w) {
        Value v = Value::MakeObject();
        if (auto* screen = w.FindObjectOfType<LoadingScreen>()) {
            v.Set("isLoading", screen->isLoading());
            v.Set("target", screen->target());
            v.Set("progress", screen->progress());
        }
        return v;
    });
    StateReport::AddSection("timer", [](World& w) {
        Value v = Value::MakeObject();
        if (auto* timer = w.FindObjectOfType<TimerManager>()) {
            v.Set("timerOn", timer->timerOn);
            v.Set("currentTime", timer->currentTime);
            v.Set("text", timer->timerText ? Value(timer->timerText->text) : Value());
            v.Set("shown", timer->timerUI && timer->timerUI->activeInHierarchy());
        }
        return v;
    });
}
}  // namespace

void RegisterTools() {
    // The report's sections keep the order a reader of the document has always met them in.
    RegisterCoreReportSections();
    RegisterGameSections();
    RegisterCityReportSections();
    RegisterEnforcementConsole();
    StateReport::AddSection("lights", DescribeLights);
    StateReport::AddSection("parked", DescribeParkedCars);
    RegisterGarageReportSections();
    SetTrafficHook("traffic watch", [](CarManagerOptimized& traffic) {
        traffic.gameObject()->AddComponent<TrafficWatch>()->traffic = &traffic;
    });
}
