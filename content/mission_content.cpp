/*
 * Sets up all that missions need on the play screen: the HUD messages, the mission map, the result
 * screens, the route line and the suspects' cars. BuildMissions is the entry point and expects the
 * core to carry the UI, game and timer managers already, with the map panel made beforehand. It
 * creates the helper and passes it, with the MissionManager, to the smaller builders, which store
 * widgets in their fields and bind buttons to their methods. What would disturb the object ids of
 * traffic is left to a component that works on its first frame.
 */
#include "content/mission_content.h"

#include <algorithm>
#include <string>

#include "content/city_layout.h"
#include "content/data_files.h"
#include "content/vehicle_templates.h"
#include "content/widgets.h"
#include "core/game_manager.h"
#include "core/timer_manager.h"
#include "core/player_options.h"
#include "missions/main_map.h"
#include "missions/mission_helper.h"
#include "missions/mission_manager.h"
#include "missions/path_script.h"
#include "platform/kits/key_bindings.h"
#include "platform/kits/map_marker.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/scene/animator.h"
#include "platform/scene/presentation.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "progression/stat_manager.h"
#include "traffic/traffic_car.h"
#include "ui/ui_manager.h"

namespace {
// Sizes the spots array and the loop that makes the points, so a new point needs a position there
// as well.
constexpr int kMapPoints = 5;

// Positions count from the parent's centre, unlike the labels of the enforcement widgets, which
// take an anchor.
Text* Label(World& w, SceneObject* parent, const char* name, Vector2 position, const std::string& text, int size = 26,
            Vector2 box = {640, 44}) {
    auto* t = AddWidget<Text>(w, parent, name, {0.5f, 0.5f}, position, box);
    t->text = text;
    t->fontSize = size;
    t->color = {1, 1, 1, 1};
    t->raycastTarget = false;
    return t;
}

Image* Backdrop(World& w, SceneObject* parent, const char* name, Color color = {0, 0, 0, 0.75f}) {
    auto* image = w.CreateObject(name, &parent->transform)->AddComponent<Image>();
    // Anchors in opposite corners and a size of zero make the image cover its whole parent. It
    // starts hidden, so its children are built inside an inactive object.
    image->anchorMin = {0, 0};
    image->anchorMax = {1, 1};
    image->sizeDelta = {0, 0};
    image->color = color;
    image->gameObject()->SetActive(false);
    return image;
}

SceneObject* Mark(World& w, SceneObject* parent, const char* name, Vector2 position) {
    // Has the default size of a Press button, so placed at the same position it covers that button
    // completely once shown.
    auto* image = AddWidget<Image>(w, parent, name, {0.5f, 0.5f}, position, {260, 60});
    image->color = {0.2f, 0.7f, 0.3f, 1};
    image->gameObject()->SetActive(false);
    return image->gameObject();
}

Button* Press(World& w, SceneObject* parent, const char* name, const char* label, Vector2 position,
              Vector2 size = {260, 60}) {
    return GreyButton(w, parent, name, label, {0.5f, 0.5f}, position, size);
}

// The HUD objective panel, the announcement, the mission description and the follow gauge.
void BuildHudPanels(World& w, MissionManager* m, MissionHelper* helper, UIManager* ui, SceneObject* hud) {
    // Starts at the hidden x offset, beyond the place where it is read. The manager keeps the
    // image itself and can move it by its position, so the panel needs no separate hiding here.
    auto* screen = AddWidget<Image>(w, hud, "MissionScreen", {0, 1}, {MissionManager::kScreenHidden, -170}, {500, 56});
    screen->color = {0.05f, 0.1f, 0.25f, 0.85f};
    m->missionScreen = screen;
    m->messageText = Label(w, screen->gameObject(), "MessageText", {-30, 0}, "", 22, {420, 50});
    Button* details = GreyButton(w, screen->gameObject(), "MissionDetailsButton", "?", {1, 0.5f}, {-30, 0}, {44, 44});
    details->onClick.Add(m, &MissionManager::ShowMissionDescription);

    auto* announce = AddWidget<Image>(w, hud, "StartMissionPanel", {0, 1}, {MissionManager::kAnnounceHidden, -230},
                                      {340, 56});
    announce->color = {0.75f, 0.55f, 0.1f, 0.9f};
    // The manager takes the image, as with the message panel, because it too is placed by a hidden
    // offset at the start.
    m->startMissionPanel = announce;
    Label(w, announce->gameObject(), "Text", {0, 0}, WithKey("New missions on the map", GameAction::Map), 22,
          {330, 50});

    auto* panel = AddWidget<Image>(w, hud, "MissionPanel", {0.5f, 0.5f}, {0, 0}, {520, 300});
    panel->color = {0.05f, 0.07f, 0.12f, 0.95f};
    m->missionPanel = panel->gameObject();
    Label(w, m->missionPanel, "Title", {0, 110}, "MISSION", 30);
    m->descriptionText = Label(w, m->missionPanel, "DescriptionText", {0, 40}, "", 20, {480, 80});
    m->rewardText = Label(w, m->missionPanel, "RewardText", {-100, -40}, "", 24, {180, 40});
    m->rewardExpText = Label(w, m->missionPanel, "RewardExpText", {100, -40}, "", 24, {180, 40});
    Press(w, m->missionPanel, "CloseMissionButton", "CLOSE", {0, -110}, {180, 50})
        ->onClick.Add(m, &MissionManager::CloseMissionDescription);
    // Hidden after its parts are in place; the question mark button on the message panel brings it
    // up.
    m->missionPanel->SetActive(false);

    auto* track = AddWidget<Image>(w, hud, "FollowSlider", {0.5f, 1}, {0, -200}, {360, 18});
    track->color = {0.2f, 0.2f, 0.25f, 1};
    auto* slider = track->gameObject()->AddComponent<Slider>();
    // The gauge only displays a value, so the player must not be able to drag it.
    slider->interactable = false;
    helper->followSlider = slider;
    // The helper keeps the slider, but the track is what gets hidden, and the slider component
    // sits on that same object.
    track->gameObject()->SetActive(false);

    // The map button lies under the teleport and radar buttons; M presses the same toggle.
    GreyButton(w, hud, "MapButton", WithKey("Map", GameAction::Map).c_str(), {0, 1}, {110, -290}, {180, 50})
        ->onClick.Add(ui, &UIManager::ToggleMap);
}

void BuildResultPanels(World& w, MissionManager* m, SceneObject* canvasRoot) {
    Image* result = Backdrop(w, canvasRoot, "MissionCompletePanel");
    SceneObject* r = result->gameObject();
    m->missionCompletePanel = r;
    Label(w, r, "Caption", {0, 300}, "MISSION COMPLETE", 40);
    m->missionNameText = Label(w, r, "MissionNameText", {0, 250}, "", 30);
    m->moneyText = Label(w, r, "MoneyText", {-200, 180}, "", 30, {300, 44});
    m->experienceText = Label(w, r, "ExperienceText", {200, 180}, "", 30, {300, 44});
    m->doubleMoneyText = Label(w, r, "DoubleMoneyText", {-200, 135}, "", 20, {300, 36});
    m->doubleExperienceText = Label(w, r, "DoubleExperienceText", {200, 135}, "", 20, {300, 36});
    m->totalExperienceText = Label(w, r, "TotalExperienceText", {0, 95}, "", 20, {300, 36});
    m->rewardReasonText = Label(w, r, "RewardReasonText", {0, 55}, "", 18, {1100, 36});
    // Both double buttons are made without a label, since their text is written later through the
    // pointers fetched below.
    Button* doubleMoney = Press(w, r, "DoubleMissionMoneyButton", "", {-200, -20});
    Button* doubleExp = Press(w, r, "DoubleMissionExperienceButton", "", {200, -20});
    m->doubleRewardButton = doubleMoney->gameObject();
    m->doubleRewardSecondButton = doubleExp->gameObject();
    // The argument true includes inactive objects. The panel was hidden by Backdrop, so without it
    // the search could miss the text and leave a null pointer in the manager.
    m->doubleFinalMoneyText = doubleMoney->GetComponentInChildren<Text>(true);
    m->ExpirienceSecondDoubleRewardText = doubleExp->GetComponentInChildren<Text>(true);
    // Each mark lies exactly over its double button, so a mark can take the button's place after
    // that reward has been doubled.
    m->doubledMoneyObj = Mark(w, r, "MissionMoneyDoubled", {-200, -20});
    m->doubledExperienceObj = Mark(w, r, "MissionExperienceDoubled", {200, -20});
    Button* collect = Press(w, r, "MissionContinueButton", "CONTINUE", {0, -120});
    Button* noThanks = Press(w, r, "MissionNoThanksButton", "NO, THANKS", {0, -200}, {200, 50});
    m->continueButton = collect->gameObject();
    m->continueToWait = noThanks->gameObject();
    // The wait text shares its position with the NO, THANKS button, so the two are alternatives
    // and not meant to be visible together.
    m->waitText = Label(w, r, "MissionWaitText", {0, -200}, "", 22);
    doubleMoney->onClick.Add(m, &MissionManager::DoubleMyRewardMoney);
    doubleExp->onClick.Add(m, &MissionManager::DoubleMyRewardExpirience);
    // CONTINUE and NO, THANKS end in the same call; they differ in how they look and when they are
    // shown, not in what they do.
    collect->onClick.Add(m, &MissionManager::BackToGame);
    noThanks->onClick.Add(m, &MissionManager::BackToGame);

    // Built like the success screen but tinted red, and its exit goes through
    // BackToGameWithoutReward so that no reward is paid.
    Image* failed = Backdrop(w, canvasRoot, "MissionFailedPanel", {0.15f, 0, 0, 0.8f});
    SceneObject* f = failed->gameObject();
    m->missionFailedPanel = f;
    Label(w, f, "Caption", {0, 240}, "MISSION FAILED", 40);
    m->missionFiledNameText = Label(w, f, "MissionFiledNameText", {0, 180}, "", 30);
    m->failedMessage = Label(w, f, "FailedMessage", {0, 110}, "", 22, {1100, 40});
    m->failedReasonText = Label(w, f, "FailedReasonText", {0, 70}, "", 18, {1100, 36});
    Press(w, f, "BackToPatrolButton", "BACK TO PATROL", {-170, -60}, {300, 60})
        ->onClick.Add(m, &MissionManager::BackToGameWithoutReward);
    Press(w, f, "RestartMissionButton", "RESTART", {170, -60}, {300, 60})
        ->onClick.Add(m, &MissionManager::RestartMission);

    // Made last on this canvas, so the notice is drawn over both result screens.
    Image* notice = Backdrop(w, canvasRoot, "MissionAdNotReady");
    m->advertisingIsNotReady = notice->gameObject();
    Label(w, m->advertisingIsNotReady, "Message", {0, 40}, "No video is ready. Try again later.");
    Press(w, m->advertisingIsNotReady, "OkButton", "OK", {0, -40}, {160, 60})
        ->onClick.Add(m, &MissionManager::AdvertisingPanelDisable);
}

// The map panel: the city drawn behind five points, the side panel and the start and cancel buttons.
MainMap* BuildMap(World& w, MissionManager* m, GameManager* gm, UIManager* ui) {
    // Extends the map panel that the play screen already has. If there is none, no map is built
    // and the manager's mainMap is left as it was.
    SceneObject* panel = ui->mapPanel;
    if (!panel) return nullptr;
    if (auto* image = panel->GetComponent<Image>()) {
        // Turns the small corner panel into a centred one of 900 by 560. Both anchors are set
        // together, otherwise the size would be counted from a stretched area.
        image->anchorMin = image->anchorMax = {0.5f, 0.5f};
        image->anchoredPosition = {0, 0};
        image->sizeDelta = {900, 560};
    }
    // North up and most of the city on it: a map to pick a mission on, not to drive by.
    panel->AddComponent<MinimapView>()->metresAcross = 520.0f;
    auto* map = panel->AddComponent<MainMap>();
    map->missionMNG = m;
    map->GM = gm;
    // The map and the manager need each other: the map reads and starts missions, and the manager
    // reaches the map through this pointer.
    m->mainMap = map;
    Label(w, panel, "MapTitle", {-200, 250}, "MISSION MAP", 28, {400, 40});
    Press(w, panel, "CloseMapButton", WithKey("CLOSE", GameAction::Map).c_str(), {360, 250}, {160, 44})
        ->onClick.Add([ui] { ui->ActivateDeactivateMap(false); });

    // The points stand over the city's quarters; the map is drawn around the officer.
    const Vector2 spots[kMapPoints] = {{-330, 120}, {-150, 170}, {-260, -60}, {-60, 30}, {-120, -180}};
    for (int i = 0; i < kMapPoints; ++i) {
        const std::string name = "MapPoint" + std::to_string(i);
        Button* b = GreyButton(w, panel, name.c_str(), std::to_string(i + 1).c_str(), {0.5f, 0.5f}, spots[i], {56, 56});
        // Sets the image and the button's resting colour together, so the button does not go back
        // to grey when it returns to its normal state.
        b->GetComponent<Image>()->color = b->normalColor = {0.95f, 0.75f, 0.15f, 1};
        auto* point = b->gameObject()->AddComponent<MissionMapPoint>();
        point->mainMap = map;
        // The id counts from 0 and the label from 1, so the point that shows 3 has id 2.
        point->id = i;
        // Makes one coloured square around the point. It uses b by reference, which is fine
        // because the lambda is called only within this pass of the loop. The squares ignore
        // clicks, so the button under them still gets the tap.
        auto ring = [&](const char* look, float size, Color c) {
            auto* img = AddWidget<Image>(w, b->gameObject(), look, {0.5f, 0.5f}, {0, 0}, {size, size});
            img->color = c;
            img->raycastTarget = false;
            return img->gameObject();
        };
        point->firstAnim = ring("Pulse", 70, {1, 0.85f, 0.2f, 0.35f});
        point->secondAnim = ring("Glow", 84, {1, 0.85f, 0.2f, 0.2f});
        point->selectedAnim = ring("Selected", 76, {0.2f, 0.6f, 1, 0.6f});
        b->onClick.Add(point, &MissionMapPoint::SelectPoint);
        map->missionMapPoints.push_back(point);
    }

    auto* side = AddWidget<Image>(w, panel, "RightPanel", {1, 0.5f}, {-170, -20}, {320, 460});
    side->color = {0.05f, 0.07f, 0.12f, 0.95f};
    SceneObject* s = side->gameObject();
    map->rightPanel = s;
    map->anim = s->AddComponent<Animator>();
    map->missionName = Label(w, s, "MissionName", {0, 190}, "", 24, {300, 40});
    map->missionDescription = Label(w, s, "MissionDescription", {0, 100}, "", 18, {300, 120});
    Label(w, s, "RewardCaption", {0, 10}, "REWARD", 18, {300, 30});
    map->rewardAmount = Label(w, s, "RewardAmount", {-70, -30}, "", 24, {140, 36});
    map->expAmount = Label(w, s, "ExpAmount", {70, -30}, "", 24, {160, 36});
    Button* start = Press(w, s, "StartMissionButton", "START", {0, -150}, {240, 60});
    start->onClick.Add(map, &MainMap::StartNewMission);
    // The map keeps the objects of both the start and the cancel button, so it can show one and
    // hide the other.
    map->startMissionButton = start->gameObject();
    // The cancel button stays on the map itself: the side panel is closed while a mission runs.
    Button* cancel = Press(w, panel, "CancelMissionButton", "CANCEL MISSION", {300, -230}, {260, 56});
    cancel->onClick.Add(m, &MissionManager::CancelMission);
    map->cancelMissionButton = cancel->gameObject();
    cancel->gameObject()->SetActive(false);
    // Closed at first, as it has nothing to tell until a point is chosen.
    s->SetActive(false);
    return map;
}

// The corner minimap under the pause button: always on, turning with the view, a couple of blocks
// around the officer, so the player can drive by it. First under the HUD, so every panel covers it.
void BuildCornerMinimap(World& w, SceneObject* hud) {
    auto* image = AddWidget<Image>(w, hud, "CornerMinimap", {1, 1}, {-125, -195}, {230, 230});
    image->color = {0.1f, 0.15f, 0.1f, 0.8f};
    // The minimap is never clicked, so taps go through it to the city.
    image->raycastTarget = false;
    SceneObject* o = MarkShownAs(image->gameObject(), ScreenRole::Minimap);
    auto* view = o->AddComponent<MinimapView>();
    // Shows 170 metres where the mission map shows 520, which gives the driver about three times
    // the detail for each unit of width.
    view->metresAcross = 170.0f;
    view->turnsWithView = true;
    // Moves it before its siblings, which are drawn later and so lie over it. It is created after
    // them, so without this step it would cover the panels.
    o->transform.SetSiblingIndex(0);
}

// The minimap's pieces, built on the first frame after the pools have filled: the traffic cars seed their
// route draws from their object ids, which an object built before them would shift.
class LateMissionPieces : public Component {
public:
    // Both pointers must be set before the first frame. Either may be null: without a HUD there is
    // no minimap, and without a helper no suspect marker.
    SceneObject* hud = nullptr;
    MissionHelper* helper = nullptr;

protected:
    void Start() override {
        if (hud) BuildCornerMinimap(world(), hud);
        if (!helper) return;
        // The suspect on the minimap while the arrow floats over him.
        SceneObject* pin = world().CreateObject("SuspectMarker");
        auto* marker = pin->AddComponent<MapMarker>();
        marker->icon = "suspect";
        marker->color = CurrentSignalColours().suspect;
        pin->SetActive(false);
        // Handed over while still hidden, so the marker appears only once something switches it
        // on.
        helper->arrowMarker = marker;
    }
};

// The route line and the destination's marker; the agent only plans, carried along with the officer.
void BuildRoute(World& w) {
    // Marked so the minimap draws the route too: the player drives by it there.
    SceneObject* route = MarkShownAs(w.CreateObject("Route"), ScreenRole::MinimapRoute);
    auto* agent = route->AddComponent<NavMeshAgent>();
    // The agent starts stopped and does not turn its object, so it finds a path without walking
    // along it.
    agent->isStopped = true;
    agent->updateRotation = false;
    agent->stoppingDistance = 8.0f;
    auto* line = route->AddComponent<LineRenderer>();
    line->color = {0.2f, 0.6f, 1.0f, 0.8f};
    auto* path = route->AddComponent<PathScript>();
    path->routeAgent = agent;
    path->routeLine = line;
    SceneObject* marker = w.CreateObject("DestinationMarker");
    auto* pin = marker->AddComponent<MapMarker>();
    pin->icon = "destination";
    pin->color = CurrentSignalColours().destination;
    // The path script gets the agent, the line and the marker, and so has every piece of the route
    // in one place.
    path->destinationMarker = pin;
}

// Three pairs of suspect cars, each car at the start of a street lane; the two of a pair far apart so
// one of them is always out of the officer's sight.
void BuildSuspectCars(World& w, MissionHelper* helper, SceneObject* cityRoot, const CityLayout& city) {
    // Holds lane indices, not lanes, so sorting leaves the city's own list untouched.
    std::vector<size_t> streets;
    for (size_t i = 0; i < city.lanes.size(); ++i)
        if (city.lanes[i].kind == LaneKind::Street && city.lanes[i].length > 40.0f) streets.push_back(i);
    // Three pairs need six lanes. With fewer, no car is made and the helper's list stays empty, so
    // its users must cope with that.
    if (streets.size() < 6) return;
    const Vector3 station = city.station.spawn.position;
    auto away = [&](size_t lane) { return Vector3::Distance(city.lanes[lane].points.front(), station); };
    // Sorted from the lane nearest the station to the farthest, so the index says roughly how far
    // away a car will stand.
    std::sort(streets.begin(), streets.end(), [&](size_t a, size_t b) { return away(a) < away(b); });
    // Near-ish and far lanes alternate between the two cars of a pair.
    const size_t n = streets.size();
    // Even places take near lanes, odd places far ones. With n = 60 the picks are 10, 54, 15, 52,
    // 20 and 47, so the first pair stands at 10 and 54. The smallest allowed n, 6, gives 1, 5, 1,
    // 5, 2 and 4, all within range.
    const size_t picks[6] = {n / 6, n - 1 - n / 12, n / 4, n - 1 - n / 8, n / 3, n - 1 - n / 5};
    // Building a car draws its paint and driver from the random source; the city's stream must not move.
    const RandomSource saved = w.random;
    for (int pair = 0; pair < 3; ++pair) {
        MissionHelper::CriminalCars cars;
        for (int k = 0; k < 2; ++k) {
            // Pair 1 with k = 1 reads picks[3], the far car of the second pair.
            const Lane& lane = city.lanes[streets[picks[pair * 2 + k]]];
            SceneObject* car = BuildTrafficCar(w, TrafficCarSetup());
            car->name = "SuspectCar" + std::to_string(pair) + (k == 0 ? "A" : "B");
            car->transform.SetPositionAndRotation(lane.points.front(), Quaternion::Euler(0, LaneYaw(lane, 0), 0));
            auto* driver = car->GetComponent<TrafficCar>();
            // The lane's path object is looked up by name. If it is not found, the driver simply
            // keeps the path it had.
            if (Transform* container = cityRoot->transform.Find("Lanes/" + lane.name))
                driver->path = container->gameObject();
            driver->initAtStart = true;
            // Kept asleep until a mission needs it, so the suspects do not join the traffic
            // beforehand.
            car->SetActive(false);
            (k == 0 ? cars.carObj1 : cars.carObj2) = car;
        }
        helper->followCriminalCars.push_back(cars);
    }
    // Puts the random source back as if no car had been built. The early return above comes before
    // the copy is taken, so it has nothing to restore.
    w.random = saved;
}
}  // namespace

void RegisterMissionTemplates(World& world) {
    // The block is a child raised by 2.5, so the arrow's own position can be set to a target's
    // feet and the block still floats above it.
    world.RegisterTemplate(kMissionArrowPath, [](World& w) {
        SceneObject* arrow = w.CreateObject("MissionArrow");
        auto* shape = w.CreateObject("Shape", &arrow->transform)->AddComponent<Renderer>();
        shape->look = LookKind::Plain;  // a floating yellow block until the presenter has an arrow look
        shape->size = {1.2f, 1.2f, 1.2f};
        shape->material().color = {1.0f, 0.85f, 0.1f, 1};
        shape->transform().SetLocalPosition({0, 2.5f, 0});
        return arrow;
    });
}

void BuildMissions(World& w, SceneObject* core, SceneObject* hud, SceneObject* cityRoot, const CityLayout& city) {
    // Both statics live for the whole run: the catalogue is read on the first call and later
    // scenes reuse it. The list must be declared first, since loading fills it.
    static std::vector<Mission> catalogue;
    static const bool loaded = LoadMissionCatalogue(LoadDataFile, catalogue);
    (void)loaded;
    auto* ui = core->GetComponent<UIManager>();
    auto* gm = core->GetComponent<GameManager>();
    auto* m = core->GetComponent<MissionManager>();
    // A manager already on the core is kept, so links others have made to it stay valid.
    if (!m) m = core->AddComponent<MissionManager>();
    m->missionsList = catalogue;
    m->controlPanel = hud->GetComponent<CanvasGroup>();
    auto* helper = core->AddComponent<MissionHelper>();
    // Must be the path the arrow template is registered under, so both use the same constant.
    helper->arrowObject = kMissionArrowPath;
    helper->maxCarFollowDistance = 80.0f;
    helper->minCarFollowDistance = 10.0f;
    helper->carFollowTolerance = 5.0f;
    helper->timerMNG = core->GetComponent<TimerManager>();
    m->missionHelper = helper;

    SceneObject* root = w.CreateObject("MissionCanvas");
    auto* canvas = root->AddComponent<Canvas>();
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 0.5f;
    // Draws the result screens over canvases with a lower order, and keeps them apart from the
    // HUD, which can then be hidden on its own.
    canvas->sortingOrder = 11;
    root->AddComponent<Widget>();

    // Without a UI manager the HUD panels and the map are left out, but the results, the route and
    // the suspect cars are still built.
    if (ui) {
        BuildHudPanels(w, m, helper, ui, hud);
        BuildMap(w, m, gm, ui);
    }
    // Only the component is added now; its Start makes the minimap and the marker later, after the
    // HUD and the helper have been set here.
    auto* late = core->AddComponent<LateMissionPieces>();
    late->hud = hud;
    late->helper = helper;
    BuildResultPanels(w, m, root);
    BuildRoute(w);
    BuildSuspectCars(w, helper, cityRoot, city);
}
