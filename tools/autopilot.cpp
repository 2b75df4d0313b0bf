#include "tools/autopilot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <vector>

#include "city/character_navigation_controller.h"
#include "core/clickable_object.h"
#include "core/game_manager.h"
#include "core/save_keys.h"
#include "missions/main_map.h"
#include "missions/mission_manager.h"
#include "platform/base/log.h"
#include "platform/input/input.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/key_bindings.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"
#include "progression/rank_table.h"
#include "progression/stat_manager.h"
#include "tools/player_hands.h"
#include "tools/replay.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/citizen_script.h"
#include "traffic/interaction_manager.h"
#include "traffic/parked_car.h"
#include "traffic/radar_script.h"
#include "traffic/traffic_car.h"
#include "ui/ui_manager.h"

namespace {
Key BoundKey(GameAction action) { return BindingOf(action).keys[0]; }

constexpr double kWalkBudget = 20.0;  // seconds of walking before the officer jumps to the target
constexpr double kApproachTimeout = 45.0;
constexpr double kPullOverTimeout = 60.0;
constexpr double kPanelTimeout = 20.0;
constexpr double kRetryAfter = 90.0;  // a target tried once is left alone this long
// Taps reach 40 m, but a far tap often runs through a second car too and then means nothing.
constexpr float kCarReach = 20.0f;
constexpr float kParkedReach = 12.0f;
constexpr float kPersonReach = 5.0f;
constexpr int kMaxTaps = 6;
constexpr int kTowEvery = 2;     // every other job looks at parked cars
constexpr int kWalkerEvery = 3;  // every third job looks at the walkers nearby, wanted or not
constexpr float kWalkerReach = 60.0f;  // m: a walker any farther is not worth the walk
constexpr int kParkedLooks = 4;  // legally parked ones looked at before traffic again

using Type = InteractionManager::InteractionType;

bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }

// The buttons that move a result, loss, respawn or rank-up panel on, in the order a player who wants
// to keep patrolling presses them (never the rewarded-video offers).
constexpr const char* kPanelButtons[] = {
    "NoThanksButton", "ContinueButton", "AcceptLossButton",      "RespawnButton",         "RankUpOkButton",
    "OkButton",       "ResumeButton",   "MissionNoThanksButton", "MissionContinueButton", "BackToPatrolButton"};
// Game minutes a mission may take before the officer gives it up from the map.
constexpr double kMissionBudget = 240.0;

// A walker on its way: not lying in the road, not dead, not standing for someone else.
bool Walking(const CitizenScript& person) {
    const auto* walker = person.GetComponent<CharacterNavigationController>();
    return walker && walker->move && !walker->isDead && !walker->wasHittedByCar;
}
}  // namespace

Autopilot::Verdict Autopilot::Decide(int violations, bool arrestUsable) {
    if (violations >= 3 && arrestUsable) return Verdict::Arrest;
    if (violations > 0) return Verdict::Ticket;
    return Verdict::Release;
}

std::optional<int> Autopilot::ViolationsFromLawText(std::string_view text) {
    if (text.starts_with("No ")) return 0;
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end == text.data() || n < 0) return std::nullopt;
    return n;
}

Autopilot::Autopilot(World& world) : world_(world) {}

Autopilot::~Autopilot() { ReleaseKeys(); }

void Autopilot::LookUp() {
    sceneLoads_ = world_.sceneLoadCount();
    gm_ = world_.FindObjectOfType<GameManager>(true);
    ui_ = world_.FindObjectOfType<UIManager>(true);
    interaction_ = world_.FindObjectOfType<InteractionManager>(true);
    radar_ = world_.FindObjectOfType<RadarScript>(true);
    orbit_ = world_.FindObjectOfType<ThirdPersonCamera>();
    cars_ = world_.FindObjectOfType<CarManagerOptimized>(true);
}

// The radar panel measures the car in the middle of the screen: look at the car, open the panel, press
// Measure. A reading that changed after the press is a measurement.
bool Autopilot::UseRadar(const SceneObject& target, float distance) {
    if (!radar_ || !radar_->numbersText || !interaction_ || radarTarget_ == target.id()) return false;
    if (distance > std::min(radar_->maxDistance, interaction_->maxInteractDist) * 0.8f) return false;
    ReleaseKeys();
    // The camera settles on its next late update, so the press waits a frame after the turn.
    PlayerHands::TurnCameraTowards(orbit_, PlayerHands::AimPoint(target));
    if (radarAiming_ != target.id()) {
        radarAiming_ = target.id();
        return true;
    }
    // The press measures at once; the reading before it tells a new one from an old one.
    radarBefore_ = radar_->numbersText->text;
    if (!PlayerHands::ClickButton(world_, "AimButton")) {
        // The panel is closed: its switch first, the press on a later frame.
        if (!PlayerHands::ClickButton(world_, "RadarButton")) radarTarget_ = target.id();
        return true;
    }
    radarTarget_ = target.id();
    radarPending_ = true;
    radarPressed_ = world_.time.realTime;
    return true;
}

void Autopilot::CountRadarReading() {
    if (!radarPending_ || !radar_ || !radar_->numbersText) return;
    const std::string& now = radar_->numbersText->text;
    if (now != radarBefore_ && now != "0") {
        ++tally_.radar;
        radarPending_ = false;
        Log::Info("autopilot: radar reads " + radar_->numbersText->text);
    } else if (world_.time.realTime - radarPressed_ > 1.0) {
        radarPending_ = false;  // nothing under the cross-hair: no reading
    }
}

SceneObject* Autopilot::Officer() const {
    SceneObject* officer = gm_ ? gm_->playerObj : nullptr;
    return officer && !officer->isDestroyed() ? officer : nullptr;
}

float Autopilot::DistanceToOfficer(const SceneObject& o) const {
    SceneObject* officer = Officer();
    return officer ? Vector3::Distance(officer->transform.position(), o.transform.position())
                   : std::numeric_limits<float>::max();
}

void Autopilot::Go(Step step, double timeout) {
    step_ = step;
    stepStart_ = world_.time.realTime;
    stepDeadline_ = stepStart_ + timeout;
}

void Autopilot::ReleaseKeys() {
    if (!walking_) return;
    world_.input.SetKey(walkKey_, false);
    world_.input.SetKey(BoundKey(GameAction::Run), false);
    walking_ = false;
}

void Autopilot::Walk(const Vector3& towards, bool backwards) {
    // Movement follows the camera, so facing the target and holding forward walks there. A few turns a
    // second are plenty, and the camera search is not free.
    // The keys as the player bound them, so a remapped store plays the same.
    const Key key = BoundKey(backwards ? GameAction::MoveBack : GameAction::MoveForward);
    if (walking_ && key != walkKey_) ReleaseKeys();
    if (!walking_ || world_.time.frameCount % 10 == 0) PlayerHands::TurnCameraTowards(orbit_, towards);
    if (walking_) return;
    walkKey_ = key;
    world_.input.SetKey(key, true);
    world_.input.SetKey(BoundKey(GameAction::Run), !backwards);
    walking_ = true;
}

bool Autopilot::TapAt(const Vector3& aim) {
    const std::optional<Vector2> pixel = PlayerHands::ScreenPointOf(world_, aim);
    if (!pixel) {
        PlayerHands::TurnCameraTowards(orbit_, aim);  // seen on the next frame
        return false;
    }
    PlayerHands::PressPointer(world_, *pixel);
    ++taps_;
    return true;
}

void Autopilot::Abandon(const std::string& why) {
    std::string target;
    if (SceneObject* o = TargetObject()) {
        target = " (" + o->name + " #" + std::to_string(o->id()) + " at " +
                 std::to_string(static_cast<int>(DistanceToOfficer(*o))) + " m";
        if (auto* car = o->GetComponent<TrafficCar>())
            target += ", speed " + std::to_string(static_cast<int>(car->speed)) +
                      (car->isPullingNow ? ", pulling in" : "");
        target += ")";
    }
    Log::Warning("autopilot: " + why + target + "; trying another target");
    ++tally_.warnings;
    if (SceneObject* o = TargetObject(); o && job_ == Job::Stop) {
        auto* car = o->GetComponent<TrafficCar>();
        if (car && (car->isPullingNow || car->isPulledOver)) {
            auto [it, added] = unfinished_.try_emplace(o->id(), 2);
            if (!added && --it->second <= 0) unfinished_.erase(it);
        }
    }
    auto* manager = interaction_;
    // Escape closes the options; with none open it would pause the game instead.
    if (manager && manager->optionsShown()) world_.input.PressKey(Key::Escape);
    ReleaseKeys();
    job_ = Job::None;
    Go(Step::Choose, 0.5);
}

void Autopilot::Done() {
    ReleaseKeys();
    legalInARow_ = 0;
    job_ = Job::None;
    ++jobsDone_;
    Go(Step::Choose, 0.5);
}

bool Autopilot::PanelOpen() const {
    auto* ui = ui_;
    if (!ui) return false;
    for (const SceneObject* panel : {ui->arrestPanel, ui->advertisingPanel, ui->loseMoneyPanel, ui->adsIsNotRdyInLose,
                                     ui->respawnPanel, ui->pausePanel, ui->suitOnNextRankPanel})
        if (Shown(panel)) return true;
    const MissionManager* missions = MissionManager::instance;
    return missions && (missions->resultShown() || missions->failedShown() || Shown(missions->advertisingIsNotReady));
}

SceneObject* Autopilot::TargetObject() const { return target_ ? world_.FindById(target_) : nullptr; }

SceneObject* Autopilot::PersonObject() const {
    SceneObject* target = TargetObject();
    if (!target || job_ == Job::Pedestrian) return target;
    auto* car = target->GetComponent<TrafficCar>();
    return car && car->driverScript ? car->driverScript->gameObject() : nullptr;
}

void Autopilot::BeforeFrame() {
    if (world_.sceneLoadCount() != sceneLoads_) LookUp();
    if (step_ == Step::EnterCity) {
        StepEnterCity();
        return;
    }
    CountRadarReading();
    if (world_.activeSceneName() != "GameScene") {
        // Back in the menu (a scene change of the game's own): into the city again.
        ReleaseKeys();
        Go(Step::EnterCity, 0);
        return;
    }
    if (const MissionManager* missions = MissionManager::instance) {
        // Counted once per panel, as a player would see it come up.
        if (missions->resultShown() && !resultSeen_) ++tally_.missionsDone;
        if (missions->failedShown() && !failedSeen_) ++tally_.missionsFailed;
        resultSeen_ = missions->resultShown();
        failedSeen_ = missions->failedShown();
        if (missions->currentMission == missions->IdleMission() && !missions->resultShown()) missionTaken_ = -1;
    }
    if (PanelOpen()) {
        if (step_ != Step::Panel) {
            ReleaseKeys();
            Go(Step::Panel, kPanelTimeout);
        }
        StepPanel();
        return;
    }
    if (step_ == Step::Panel) {
        // A panel ends a job: its result is in, or the officer was knocked down on the way.
        job_ = Job::None;
        Go(Step::Choose, 0.5);
    }
    // The map comes up by itself after a mission; it covers the city, so it is dealt with first.
    if (step_ != Step::Map && MissionManager::instance && MissionManager::instance->mainMap &&
        Shown(MissionManager::instance->mainMap->gameObject())) {
        ReleaseKeys();
        job_ = Job::None;
        Go(Step::Map, kPanelTimeout);
    }
    if (step_ != Step::Choose && world_.time.realTime > stepDeadline_) {
        static constexpr const char* kStepNames[] = {"entering the city",
                                                     "choosing",
                                                     "the approach",
                                                     "waiting for the options",
                                                     "waiting for the car to pull over",
                                                     "reading the record",
                                                     "a panel",
                                                     "the mission map"};
        Abandon(std::string(kStepNames[static_cast<int>(step_)]) + " timed out");
        return;
    }
    switch (step_) {
        case Step::Map: StepMap(); break;
        case Step::Choose: ChooseJob(); break;
        case Step::Approach: StepApproach(); break;
        case Step::AwaitOptions: StepAwaitOptions(); break;
        case Step::AwaitPullOver: StepAwaitPullOver(); break;
        case Step::ReadInfo: StepReadInfo(); break;
        case Step::EnterCity:
        case Step::Panel: break;
    }
}

bool Autopilot::CanPlay(int mission) {
    // Missions played by the stops, tows and arrests it makes anyway; the tutorial among them.
    switch (mission) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
        case 8:
        case 11:
        case 25: return true;
        default: return false;
    }
}

bool Autopilot::WantsMap() {
    const MissionManager* missions = MissionManager::instance;
    if (!missions || !missions->mainMap || missions->IdleMission() < 0) return false;
    if (Shown(missions->mainMap->gameObject())) return true;
    if (mapLookedAt_ == jobsDone_) return false;  // once between two jobs
    if (missionTaken_ >= 0) return world_.time.time - missionStart_ > kMissionBudget;
    return missions->currentMission == missions->IdleMission();
}

void Autopilot::StepMap() {
    ReleaseKeys();
    MissionManager* missions = MissionManager::instance;
    MainMap* map = missions ? missions->mainMap : nullptr;
    if (!map) {
        Go(Step::Choose, 0.5);
        return;
    }
    if (world_.time.frameCount % 6 != 0) return;  // a moment to read the map
    if (!Shown(map->gameObject())) {
        world_.input.PressKey(BoundKey(GameAction::Map));
        return;
    }
    mapLookedAt_ = jobsDone_;
    if (map->missionIsStarted) {
        // Taken long ago and still not done: give it up.
        if (PlayerHands::ClickButton(world_, "CancelMissionButton")) {
            Log::Info("autopilot: gave up mission " + std::to_string(missionTaken_));
            ++tally_.missionsCancelled;
            missionTaken_ = -1;
        }
        PlayerHands::ClickButton(world_, "CloseMapButton");
        Go(Step::Choose, 0.5);
        return;
    }
    // The tutorial first, then any other it can play.
    int pick = -1, best = 1 << 30;
    for (const MissionMapPoint* p : map->missionMapPoints) {
        const size_t i = static_cast<size_t>(p->id);
        if (i >= map->missionsId.size() || !CanPlay(map->missionsId[i])) continue;
        const int rank = map->missionsId[i] <= 2 ? map->missionsId[i] : 100 + p->id;
        if (rank < best) {
            best = rank;
            pick = p->id;
        }
    }
    if (pick < 0 || map->SelectedMission() != (pick >= 0 ? map->missionsId[static_cast<size_t>(pick)] : -1)) {
        if (pick >= 0) {
            PlayerHands::ClickButton(world_, "MapPoint" + std::to_string(pick));
            return;
        }
        PlayerHands::ClickButton(world_, "CloseMapButton");
        Go(Step::Choose, 0.5);
        return;
    }
    const int mission = map->SelectedMission();
    if (PlayerHands::ClickButton(world_, "StartMissionButton")) {
        Log::Info("autopilot: took mission " + std::to_string(mission));
        missionTaken_ = mission;
        missionStart_ = world_.time.time;
    } else {
        PlayerHands::ClickButton(world_, "CloseMapButton");
    }
    Go(Step::Choose, 0.5);
}

void Autopilot::StepEnterCity() {
    const std::string& scene = world_.activeSceneName();
    if (scene == "GameScene") {
        if (!Officer() || (cars_ && !cars_->startupDone())) return;
        if (!started_) {
            startMoney_ = world_.prefs().GetInt(SaveKeys::TotalMoney);
            startExp_ = world_.prefs().GetInt(SaveKeys::TotalExperience);
            started_ = true;
        }
        Go(Step::Choose, 0.5);
        return;
    }
    // The menu's play button once the menu has one; until then the menu is passed as `load` does.
    if (PlayerHands::ClickButton(world_, "PlayButton")) return;
    if (scene == "Menu" && world_.HasScene("GameScene")) {
        world_.LoadScene("GameScene");
        RunRecorder::NoteLoad(world_, "GameScene");
    }
}

void Autopilot::StepPanel() {
    // A player needs a moment to read the panel too; looking for the buttons every frame is waste.
    if (world_.time.frameCount % 6 != 0) return;
    for (const char* name : kPanelButtons)
        if (PlayerHands::ClickButton(world_, name)) return;
    if (world_.time.realTime > stepDeadline_) {
        Log::Warning("autopilot: a panel stayed open without a button to go on");
        ++tally_.warnings;
        stepDeadline_ = world_.time.realTime + kPanelTimeout;
    }
}

void Autopilot::ChooseJob() {
    ReleaseKeys();
    if (world_.time.realTime < stepDeadline_) return;  // a short breath between jobs
    if (WantsMap()) {
        Go(Step::Map, kPanelTimeout);
        return;
    }
    const double now = world_.time.realTime;
    std::erase_if(tried_, [now](const auto& entry) { return now - entry.second > kRetryAfter; });
    auto fresh = [this](const SceneObject& o) { return o.activeInHierarchy() && !tried_.contains(o.id()); };

    // First a stop given up earlier whose car now stands at the kerb: back to its driver.
    for (auto it = unfinished_.begin(); it != unfinished_.end();) {
        SceneObject* o = world_.FindById(it->first);
        auto* car = o ? o->GetComponent<TrafficCar>() : nullptr;
        if (!car || !o->activeInHierarchy() || (!car->isPullingNow && !car->isPulledOver)) {
            it = unfinished_.erase(it);
            continue;
        }
        if (car->isPulledOver) {
            Log::Info("autopilot: back to the stop of " + o->name + " #" + std::to_string(o->id()));
            ++tally_.stops;
            job_ = Job::Stop;
            target_ = o->id();
            towardsPerson_ = true;
            infoChecked_ = returning_ = false;
            taps_ = 0;
            unfinished_.erase(it);
            Go(Step::Approach, kApproachTimeout);
            return;
        }
        ++it;
    }
    SceneObject* best = nullptr;
    Job job = Job::None;
    auto consider = [&](SceneObject* o, Job kind, float maxDistance) {
        const float d = DistanceToOfficer(*o);
        if (d > maxDistance) return;
        if (!best || d < DistanceToOfficer(*best)) {
            best = o;
            job = kind;
        }
    };
    // Wanted pedestrians first, when the city has pedestrians.
    std::vector<CitizenScript*> people;
    world_.FindObjectsOfType(people);
    for (CitizenScript* p : people)
        if (p->isCitizen && p->isCriminal && p->CompareTag("Citizen") && fresh(*p->gameObject()))
            consider(p->gameObject(), Job::Pedestrian, 150.0f);
    // Now and then a walker who is not wanted: stopped, checked, and ticketed or let go by the record.
    if (!best && jobsDone_ % kWalkerEvery == kWalkerEvery - 1)
        for (CitizenScript* p : people)
            if (p->isCitizen && !p->isStopped && p->CompareTag("Citizen") && fresh(*p->gameObject()) && Walking(*p))
                consider(p->gameObject(), Job::Pedestrian, kWalkerReach);
    if (!best && jobsDone_ % kTowEvery == kTowEvery - 1) {
        std::vector<ParkedCar*> parked;
        world_.FindObjectsOfType(parked);
        for (ParkedCar* p : parked)
            if (p->CompareTag(ParkedCarOptimize::kParkedCarTag) && fresh(*p->gameObject()))
                consider(p->gameObject(), Job::Tow, 120.0f);
    }
    if (!best) {
        // A wanted car (its marker is on the map) is worth a walk; any other car only when it is close.
        std::vector<TrafficCar*> cars;
        world_.FindObjectsOfType(cars);
        for (bool wanted : {true, false}) {
            for (TrafficCar* c : cars)
                // A car on the move: one standing in a queue may not find a place to pull in for long.
                if (c->enemyCar == wanted && !c->CompareTag("PoliceCar") && !c->isPulledOver && c->driverScript &&
                    c->moveCar && c->enabled() && c->speed > 10.0f && fresh(*c->gameObject()))
                    consider(c->gameObject(), Job::Stop, wanted ? 250.0f : std::numeric_limits<float>::max());
            if (best) break;
        }
    }
    if (!best) {
        ++jobsDone_;  // nothing of this kind: the next look tries another
        return;
    }
    static constexpr const char* kJobNames[] = {"nothing", "stop", "tow", "pedestrian"};
    Log::Info(std::string("autopilot: ") + kJobNames[static_cast<int>(job)] + " " + best->name + " #" +
              std::to_string(best->id()) + " at " + std::to_string(static_cast<int>(DistanceToOfficer(*best))) + " m");
    job_ = job;
    target_ = best->id();
    tried_[target_] = now;
    towardsPerson_ = job == Job::Pedestrian;
    infoChecked_ = returning_ = false;
    taps_ = 0;
    Go(Step::Approach, kApproachTimeout);
}

void Autopilot::StepApproach() {
    SceneObject* target = towardsPerson_ ? PersonObject() : TargetObject();
    if (!target || !target->activeInHierarchy()) {
        Abandon("the target left");
        return;
    }
    if (job_ == Job::Stop && !towardsPerson_ && !returning_) {
        auto* car = target->GetComponent<TrafficCar>();
        if (!car || car->isPulledOver) {
            Abandon("the car stopped for someone else");
            return;
        }
    }
    // Each tap that opened nothing brings the officer closer for the next.
    const float farReach = (job_ == Job::Tow ? kParkedReach : kCarReach) / (1.0f + static_cast<float>(taps_));
    const float reach = towardsPerson_ ? kPersonReach : std::max(kPersonReach, farReach);
    const float distance = DistanceToOfficer(*target);
    // A moving car in range is measured first, as a patrol would before stopping it.
    if (job_ == Job::Stop && !towardsPerson_ && !returning_ && UseRadar(*target, distance)) return;
    if (distance <= reach) {
        ReleaseKeys();
        Vector3 aim = PlayerHands::AimPoint(*target);
        // A tap on a standing car near its open window would be taken for its driver: aim at the back.
        if (returning_) aim = aim - target->transform.forward() * (taps_ % 2 == 0 ? 1.5f : 1.0f);
        if (TapAt(aim)) Go(Step::AwaitOptions, 2.0);
        return;
    }
    if (world_.time.realTime - stepStart_ > kWalkBudget) {
        ReleaseKeys();
        if (PlayerHands::TeleportNear(world_, *target)) ++tally_.teleports;
        stepStart_ = world_.time.realTime;
        return;
    }
    Walk(target->transform.position());
}

void Autopilot::StepAwaitOptions() {
    auto* manager = interaction_;
    if (!manager) {
        Abandon("there is no interaction on screen");
        return;
    }
    const Type wanted = towardsPerson_ ? (job_ == Job::Pedestrian ? Type::Citizen : Type::Driver)
                                       : (job_ == Job::Tow ? Type::ParkedCar : Type::Car);
    if (manager->optionsShown() && manager->interactsWith == wanted) {
        // The options must be the target's: a tap can land on a car passing in front of it.
        SceneObject* target = towardsPerson_ ? PersonObject() : TargetObject();
        const SceneObject* selected = manager->selectedClickable ? manager->selectedClickable->gameObject() : nullptr;
        if (target && selected &&
            (selected->transform.IsChildOf(&target->transform) || target->transform.IsChildOf(&selected->transform))) {
            ActOnOptions();
            return;
        }
    }
    if (world_.time.realTime - stepStart_ < 0.25) return;  // the press is seen on the next frames
    if (taps_ >= kMaxTaps) {
        Abandon("taps did not open the options");
        return;
    }
    // Options of something else (or a second tap that closed them): close and tap again.
    if (manager->optionsShown()) world_.input.PressKey(Key::Escape);
    Go(Step::Approach, kApproachTimeout);
}

void Autopilot::ActOnOptions() {
    auto* manager = interaction_;
    using C = PlayerHands::Click;
    switch (job_) {
        case Job::Tow: {
            // The label says whether the car stands on a legal place; towing a legal one costs.
            const auto* options = manager->CurrentOptions();
            const std::string label = options && !options->empty() ? options->front().optionName : "";
            if (label.find("Iregular") != std::string::npos || label.find("Irregular") != std::string::npos) {
                if (PlayerHands::ClickOption(world_, "Evacuate") == C::Done) ++tally_.tows;
            } else {
                Log::Info("autopilot: parked legally, left alone");
                world_.input.PressKey(Key::Escape);
                // The label tells only up close: look at a few more before going back to traffic.
                if (++legalInARow_ < kParkedLooks) {
                    ReleaseKeys();
                    job_ = Job::None;
                    Go(Step::Choose, 0.5);
                    return;
                }
            }
            Done();
            return;
        }
        case Job::Stop:
            if (!towardsPerson_) {
                if (returning_) {
                    if (PlayerHands::ClickOption(world_, "ReturnCar") == C::Done) ++tally_.returned;
                    else
                        world_.input.PressKey(Key::Escape);
                    Done();
                } else if (PlayerHands::ClickOption(world_, "PullOver") == C::Done) {
                    Go(Step::AwaitPullOver, kPullOverTimeout);
                } else {
                    Abandon("the car could not be pulled over");
                }
                return;
            }
            [[fallthrough]];
        case Job::Pedestrian: {
            // A walker is stopped first: it then stands still for the taps that follow.
            if (job_ == Job::Pedestrian) {
                SceneObject* person = PersonObject();
                auto* record = person ? person->GetComponent<CitizenScript>() : nullptr;
                if (record && !record->isStopped && PlayerHands::ClickOption(world_, "StopPedestrian") == C::Done)
                    ++tally_.walkers;
            }
            if (!infoChecked_) {
                if (PlayerHands::ClickOption(world_, "CheckInfo") == C::Done) Go(Step::ReadInfo, 3.0);
                else
                    Abandon("the papers could not be checked");
                return;
            }
            const Verdict verdict = Decide(violations_, PlayerHands::OptionUsable(world_, "Arrest"));
            if (verdict == Verdict::Arrest && PlayerHands::ClickOption(world_, "Arrest") == C::Done) {
                ++tally_.arrests;
                Done();  // the result panel follows
                return;
            }
            if (verdict == Verdict::Ticket && PlayerHands::ClickOption(world_, "Ticket") == C::Done) ++tally_.tickets;
            if (job_ == Job::Pedestrian) {
                if (PlayerHands::ClickOption(world_, "ReturnPedestrian") != C::Done) world_.input.PressKey(Key::Escape);
                Done();
                return;
            }
            // Back to the car to send it on its way.
            world_.input.PressKey(Key::Escape);
            towardsPerson_ = false;
            returning_ = true;
            taps_ = 0;
            Go(Step::Approach, kApproachTimeout);
            return;
        }
        case Job::None: Done(); return;
    }
}

void Autopilot::StepAwaitPullOver() {
    SceneObject* target = TargetObject();
    auto* car = target ? target->GetComponent<TrafficCar>() : nullptr;
    if (!car || !target->activeInHierarchy()) {
        Abandon("the car left before it stood");
        return;
    }
    if (car->isPulledOver) {
        ++tally_.stops;
        ReleaseKeys();
        towardsPerson_ = true;
        taps_ = 0;
        Go(Step::Approach, kApproachTimeout);
        return;
    }
    // Follow the car to the kerb, keeping out of its way.
    const float distance = DistanceToOfficer(*target);
    if (distance > 12.0f) Walk(target->transform.position());
    else if (distance < 6.0f)
        Walk(target->transform.position(), true);
    else
        ReleaseKeys();
}

void Autopilot::StepReadInfo() {
    auto* ui = ui_;
    if (!ui || !Shown(ui->infoPanel) || !ui->infoLawText) return;
    const std::optional<int> violations = ViolationsFromLawText(ui->infoLawText->text);
    if (!violations) {
        Abandon("the record reads '" + ui->infoLawText->text + "'");
        return;
    }
    violations_ = *violations;
    infoChecked_ = true;
    Log::Info("autopilot: the record shows " + std::to_string(violations_) + " violations");
    // The info panel took the options' place; a second tap on the person brings them back.
    taps_ = 0;
    Go(Step::Approach, kApproachTimeout);
}

int Autopilot::moneyGained() const { return started_ ? world_.prefs().GetInt(SaveKeys::TotalMoney) - startMoney_ : 0; }

int Autopilot::experienceGained() const {
    return started_ ? world_.prefs().GetInt(SaveKeys::TotalExperience) - startExp_ : 0;
}

std::string Autopilot::rankName() const {
    auto* stats = world_.FindObjectOfType<StatManager>(true);
    if (!stats || !stats->rankSO) return "unknown";
    const auto& ranks = stats->rankSO->ranks;
    if (stats->rankID < 0 || stats->rankID >= static_cast<int>(ranks.size())) return "unknown";
    return ranks[static_cast<size_t>(stats->rankID)].rankName;
}

std::string Autopilot::Summary(double realSeconds) const {
    std::ostringstream s;
    s << std::fixed << std::setprecision(1) << "Autopilot: " << world_.time.time / 60.0 << " game minutes in "
      << realSeconds << " real seconds\n";
    s << "stops " << tally_.stops << "  tickets " << tally_.tickets << "  arrests " << tally_.arrests << "  returned "
      << tally_.returned << "  walkers " << tally_.walkers << "  tows " << tally_.tows << "  radar " << tally_.radar
      << "  teleports " << tally_.teleports << "\n";
    s << "money " << std::showpos << moneyGained() << "  experience " << experienceGained() << std::noshowpos
      << "  rank " << rankName() << "  errors " << Log::ErrorCount() << "  warnings " << tally_.warnings << "\n";
    s << "missions done " << tally_.missionsDone << "  failed " << tally_.missionsFailed << "  cancelled "
      << tally_.missionsCancelled << "\n";
    return s.str();
}
