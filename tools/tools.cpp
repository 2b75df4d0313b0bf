#include "tools/tools.h"

#include "content/city_lights.h"
#include "content/city_parking.h"
#include "content/content.h"
#include "content/officer_and_core.h"
#include "core/pool_manager.h"
#include "core/timer_manager.h"
#include "missions/mission_stats.h"
#include "platform/audio/audio.h"
#include "platform/base/field_table.h"
#include "platform/kits/loading_screen.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"
#include "tools/city_report.h"
#include "tools/combat_console.h"
#include "tools/enforcement_console.h"
#include "tools/garage_report.h"
#include "tools/mission_console.h"
#include "tools/pedestrian_report.h"
#include "tools/state_report.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"
#include "ui/storage_notice.h"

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
    Derived<TimerManager>(
        "text", [](const TimerManager& t) -> Value { return t.timerText ? Value(t.timerText->text) : Value(); }),
    Derived<TimerManager>("shown",
                          [](const TimerManager& t) -> Value { return t.timerUI && t.timerUI->activeInHierarchy(); }),
};

// Counts the frames in which the player's view stood inside a wall, a car or a person since the city
// started: a camera in there shows the inside of a box, or nothing.
class CameraWatch : public Component {
public:
    static constexpr float kProbe = 0.1f;  ///< m around the lens
    int insideFrames = 0;
    std::string lastInside;  ///< the collider's object, the last time
    static bool InsideSolid(Vector3 at, std::string* what) {
        const uint32_t mask = LayerMaskOf(CityLayers::Buildings) | LayerMaskOf(CityLayers::Cars) |
                              LayerMaskOf(CityLayers::Player) | LayerMaskOf(CityLayers::People);
        static std::vector<Collider*> found;  // kept, so the steady frames do not allocate
        if (Physics::OverlapSphere(at, kProbe, found, mask, false) == 0) return false;
        if (what) *what = found.front()->gameObject()->name;
        return true;
    }

private:
    void LateUpdate() override {
        Camera* view = Camera::Main(world());
        if (view && InsideSolid(view->transform().position(), &lastInside)) ++insideFrames;
    }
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
    StateReport::AddSection("camera", [](World& w) {
        Value v = Value::MakeObject();
        if (Camera* view = Camera::Main(w)) {
            const Vector3 p = view->transform().position();
            Value at = Value::MakeArray();
            for (float c : {p.x, p.y, p.z}) at.Append(c);
            v.Set("position", std::move(at));
            v.Set("inside", CameraWatch::InsideSolid(p, nullptr));
        }
        if (auto* watch = w.FindObjectOfType<CameraWatch>()) {
            v.Set("insideFrames", watch->insideFrames);
            v.Set("lastInside", watch->lastInside);
        }
        return v;
    });
    StateReport::AddSection("timer", [](World& w) {
        auto* timer = w.FindObjectOfType<TimerManager>();
        return timer ? WriteFields(*timer, kTimerFields) : Value::MakeObject();
    });
    // Whether progress reaches the disk, and whether the screen's notice says so.
    StateReport::AddSection("storage", [](World& w) {
        Value v = Value::MakeObject();
        v.Set("writesFailing", w.prefs().writesFailing());
        auto* notice = w.FindObjectOfType<StorageNotice>();
        v.Set("noticeShown", notice && notice->shown());
        v.Set("notice", notice && notice->shown() ? Value(std::string(StorageNotice::kMessage)) : Value());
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
    RegisterMissionConsole();
    RegisterCombatConsole();
    StateReport::AddSection("lights", DescribeLights);
    StateReport::AddSection("parked", DescribeParkedCars);
    RegisterGarageReportSections();
    RegisterPedestrianSection();
    SetTrafficHook("traffic watch", [](CarManagerOptimized& traffic) {
        traffic.gameObject()->AddComponent<TrafficWatch>()->traffic = &traffic;
    });
    SetTrafficHook("camera watch",
                   [](CarManagerOptimized& traffic) { traffic.gameObject()->AddComponent<CameraWatch>(); });
}
