#include "tools/tools.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "content/city_lights.h"
#include "content/city_parking.h"
#include "content/content.h"
#include "content/officer_and_core.h"
#include "core/audio_manager.h"
#include "core/clickable_object.h"
#include "core/game_manager.h"
#include "core/pool_manager.h"
#include "core/timer_manager.h"
#include "missions/mission_stats.h"
#include "platform/audio/audio.h"
#include "platform/base/device.h"
#include "platform/base/field_table.h"
#include "platform/kits/loading_screen.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"
#include "tools/city_report.h"
#include "tools/combat_console.h"
#include "tools/controls_report.h"
#include "tools/enforcement_console.h"
#include "tools/garage_report.h"
#include "tools/menu_report.h"
#include "tools/mission_console.h"
#include "tools/pedestrian_report.h"
#include "tools/player_hands.h"
#include "tools/services_report.h"
#include "tools/state_report.h"
#include "tools/traffic_watch.h"
#include "traffic/car_manager_optimized.h"
#include "ui/play_feedback.h"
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
    // Frames in which the officer on foot, or the middle of the vehicle they ride, was inside a building.
    int officerInBuildingFrames = 0;
    std::string officerLastIn;  ///< that building's object, the last time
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
        if (!game_) game_ = world().FindObjectOfType<GameManager>();
        if (!game_) return;
        // The vehicle in use, else the officer on foot (whose object waits elsewhere while flying).
        SceneObject* body = game_->inHelicopter   ? game_->helicopterObj
                            : game_->inMotorcycle ? game_->motorcycleObj
                            : game_->inCar        ? game_->carObj
                                                  : game_->playerObj;
        static std::vector<Collider*> found;  // kept, so the steady frames do not allocate
        if (body && !body->isDestroyed() && body->activeInHierarchy() &&
            Physics::OverlapSphere(body->transform.position() + Vector3::up() * 0.7f, kProbe, found,
                                   LayerMaskOf(CityLayers::Buildings), false) > 0) {
            ++officerInBuildingFrames;
            officerLastIn = found.front()->gameObject()->name;
        }
    }
    GameManager* game_ = nullptr;
};

// The scene-wide sections: pools, mission counters, sound, the loading screen and the mission timer.
void RegisterGameSections() {
    StateReport::AddSection("pools", DescribePools);
    StateReport::AddSection("missionStats", [](World&) { return DescribeMissionStats(); });
    StateReport::AddSection("audio", [](World& w) {
        Value v = DescribeAudio(w);
        // The city's ambient noises: whether the scene has them and the one played last.
        Value noises = Value::MakeObject();
        auto* random = w.FindObjectOfType<RandomSounds>(true);
        noises.Set("placed", random != nullptr);
        noises.Set("lastPlayed", random ? Value(random->currentClip) : Value());
        v.Set("cityNoises", std::move(noises));
        return v;
    });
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
            // Which way the view looks along the ground: the keys walk the officer relative to it.
            const Vector3 f = view->transform().forward();
            Value flat = Value::MakeArray();
            for (float c : {f.x, f.z}) flat.Append(c);
            v.Set("forward", std::move(flat));
            // Degrees about the up axis, 0 along +z and 90 along +x, as a look script compares it.
            v.Set("yaw", static_cast<double>(std::atan2(f.x, f.z) * Mathf::Rad2Deg));
        }
        if (auto* watch = w.FindObjectOfType<CameraWatch>()) {
            v.Set("insideFrames", watch->insideFrames);
            v.Set("lastInside", watch->lastInside);
            v.Set("officerInBuildingFrames", watch->officerInBuildingFrames);
            v.Set("officerLastIn", watch->officerLastIn);
        }
        return v;
    });
    // What a player could click now, for scripts that play the window with a real mouse: every tappable
    // thing in view, nearest first, and every usable button, each at its pixel (origin bottom left, as
    // the console's tap-screen).
    StateReport::AddSection("onScreen", [](World& w) {
        Value v = Value::MakeObject();
        Value objects = Value::MakeArray();
        Value buttons = Value::MakeArray();
        auto pixelOf = [](Vector2 p) {
            Value at = Value::MakeArray();
            for (float q : {p.x, p.y}) at.Append(std::round(q));
            return at;
        };
        if (Camera* view = Camera::Main(w)) {
            std::vector<ClickableObject*> found;
            w.FindObjectsOfType(found);
            std::vector<std::pair<float, Value>> rows;
            for (ClickableObject* c : found) {
                const Vector3 aim = PlayerHands::AimPoint(*c->gameObject());
                const float distance = Vector3::Distance(aim, view->transform().position());
                if (distance > 150.0f) continue;
                const std::optional<Vector2> pixel = PlayerHands::ScreenPointOf(w, aim);
                if (!pixel) continue;
                Value row = Value::MakeObject();
                row.Set("id", static_cast<long long>(c->gameObject()->id()));
                row.Set("name", c->gameObject()->name);
                row.Set("tag", c->gameObject()->tag);
                row.Set("pixel", pixelOf(*pixel));
                row.Set("distance", distance);
                rows.emplace_back(distance, std::move(row));
            }
            std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& row : rows) objects.Append(std::move(row.second));
        }
        std::vector<Button*> found;
        w.FindObjectsOfType(found);
        for (Button* b : found) {
            const Widget* widget = b->GetComponent<Widget>();
            if (!widget || !b->isActiveAndEnabled() || !b->IsInteractable()) continue;
            Value row = Value::MakeObject();
            row.Set("name", b->gameObject()->name);
            row.Set("label", ButtonLabel(*b));
            row.Set("pixel", pixelOf(widget->ScreenRect(w.device().screenWidth(), w.device().screenHeight()).center()));
            buttons.Append(std::move(row));
        }
        v.Set("objects", std::move(objects));
        v.Set("buttons", std::move(buttons));
        return v;
    });
    StateReport::AddSection("timer", [](World& w) {
        auto* timer = w.FindObjectOfType<TimerManager>();
        return timer ? WriteFields(*timer, kTimerFields) : Value::MakeObject();
    });
    // The play screen's read-outs and hint line as they stand; a hidden one reads null.
    StateReport::AddSection("feedback", [](World& w) {
        Value v = Value::MakeObject();
        const auto* f = w.FindObjectOfType<PlayFeedback>();
        const auto shown = [](const Text* t) {
            return t && t->gameObject()->activeInHierarchy() ? Value(t->text) : Value();
        };
        v.Set("speed", shown(f ? f->speedText : nullptr));
        v.Set("compass", shown(f ? f->compassText : nullptr));
        v.Set("wallet", shown(f ? f->walletText : nullptr));
        v.Set("hint", shown(f && f->hintShown() ? f->hintText : nullptr));
        return v;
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
    RegisterMenuReportSections();
    RegisterPedestrianSection();
    RegisterServicesReportSections();
    RegisterControlsTools();
    SetTrafficHook("traffic watch", [](CarManagerOptimized& traffic) {
        traffic.gameObject()->AddComponent<TrafficWatch>()->traffic = &traffic;
    });
    SetTrafficHook("camera watch",
                   [](CarManagerOptimized& traffic) { traffic.gameObject()->AddComponent<CameraWatch>(); });
}
