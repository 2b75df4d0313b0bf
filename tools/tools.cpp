#include "tools/tools.h"

#include "content/city_lights.h"
#include "content/city_parking.h"
#include "content/content.h"
#include "core/pool_manager.h"
#include "core/timer_manager.h"
#include "missions/mission_stats.h"
#include "platform/audio/audio.h"
#include "platform/base/field_table.h"
#include "platform/kits/loading_screen.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "tools/city_report.h"
#include "tools/enforcement_console.h"
#include "tools/pedestrian_report.h"
#include "tools/state_report.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"

namespace {
// The loading screen between scenes.
constexpr FieldRow<LoadingScreen> kLoadingFields[] = {
    Derived<LoadingScreen>("isLoading", [](const LoadingScreen& s) -> Value { return s.isLoading(); }),
    Derived<LoadingScreen>("target", [](const LoadingScreen& s) -> Value { return s.target(); }),
    Derived<LoadingScreen>("progress", [](const LoadingScreen& s) -> Value { return s.progress(); }),
};

// The mission countdown and its label.
constexpr FieldRow<TimerManager> kTimerFields[] = {
    Field<&TimerManager::timerOn>("timerOn"),
    Field<&TimerManager::currentTime>("currentTime"),
    Derived<TimerManager>("text", [](const TimerManager& t) -> Value { return t.timerText ? Value(t.timerText->text) : Value(); }),
    Derived<TimerManager>("shown", [](const TimerManager& t) -> Value { return t.timerUI && t.timerUI->activeInHierarchy(); }),
};

// The scene-wide sections: pools, mission counters, sound, the loading screen and the mission timer.
void RegisterGameSections() {
    StateReport::AddSection("pools", DescribePools);
    StateReport::AddSection("missionStats", [](World&) { return DescribeMissionStats(); });
    StateReport::AddSection("audio", DescribeAudio);
    // A scene without a loading screen or a timer reports an empty object.
    StateReport::AddSection("loading", [](World& w) {
        auto* screen = w.FindObjectOfType<LoadingScreen>();
        return screen ? WriteFields(*screen, kLoadingFields) : Value::MakeObject();
    });
    StateReport::AddSection("timer", [](World& w) {
        auto* timer = w.FindObjectOfType<TimerManager>();
        return timer ? WriteFields(*timer, kTimerFields) : Value::MakeObject();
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
    RegisterPedestrianSection();
    SetTrafficHook("traffic watch", [](CarManagerOptimized& traffic) {
        traffic.gameObject()->AddComponent<TrafficWatch>()->traffic = &traffic;
    });
}
