#include "content/content.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "content/chase_content.h"
#include "content/enemy_content.h"
#include "content/city_lights.h"
#include "content/city_parking.h"
#include "content/city_pedestrians.h"
#include "content/city_scene.h"
#include "content/data_files.h"
#include "content/garage_scene.h"
#include "content/interaction_content.h"
#include "content/menu_scene.h"
#include "content/mission_content.h"
#include "content/officer_and_core.h"
#include "content/service_content.h"
#include "content/settings_panel.h"
#include "content/sound_table.h"
#include "content/vehicle_templates.h"
#include "content/vehicle_tuning.h"
#include "content/widgets.h"
#include "core/audio_manager.h"
#include "core/fade_manager.h"
#include "core/game_events.h"
#include "core/game_manager.h"
#include "core/pool_manager.h"
#include "core/save_keys.h"
#include "core/scene_management.h"
#include "core/timer_manager.h"
#include "core/player_options.h"
#include "missions/mission_stats.h"
#include "platform/audio/audio.h"
#include "platform/kits/key_bindings.h"
#include "platform/kits/loading_screen.h"
#include "platform/kits/map_marker.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/customize_manager.h"
#include "progression/menu_manager.h"
#include "progression/money_manager.h"
#include "progression/rank_manager.h"
#include "progression/rank_table.h"
#include "progression/reward_credit.h"
#include "traffic/car_instance.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/citizen_script.h"
#include "traffic/parked_car.h"

namespace {
// A shown text widget under parent.
Text* AddText(World& w, Transform* parent, const char* name, const char* text) {
    SceneObject* o = w.CreateObject(name, parent);
    Text* t = o->AddComponent<Text>();
    t->text = text;
    return t;
}

LoadingScreen* AddLoadingScreen(World& w, const char* loadOnStart = "") {
    SceneObject* screen = w.CreateObject("LoadingScreen");
    auto* loading = screen->AddComponent<LoadingScreen>();
    loading->loadOnStart = loadOnStart;
    loading->panel = w.CreateObject("LoadingPanel", &screen->transform);
    AddText(w, &loading->panel->transform, "LoadingText", "Loading...");
    loading->panel->SetActive(loading->loadOnStart.empty() ? false : true);
    return loading;
}

// The rank screen of the menu and the garage: it stores the rank's bonus for the city's rewards and,
// in the menu, unlocks the uniform sets the rank has earned in all four looks and shows the rank list.
void AddRankScreen(World& w, Transform* parent, const MenuScreen* menu) {
    static RankScriptebleObject ladder;
    static const bool loaded = LoadRankTable(LoadDataFile, ladder);
    if (!loaded) return;
    auto* ranks = w.CreateObject("RankManager", parent)->AddComponent<RankManager>();
    ranks->rankSystem = MakeRankSystem(ladder);
    Transform* own = &ranks->gameObject()->transform;
    if (!menu) {
        ranks->rankText = AddText(w, own, "RankText", "");
        ranks->bonusText = AddText(w, own, "BonusText", "");
        ranks->experienceText = AddText(w, own, "ExperienceText", "");
        return;
    }
    SceneObject* panel = menu->rankPanel;
    ranks->rankText = AddWidget<Text>(w, panel, "RankText", {0.5f, 1}, {0, -110}, {700, 40});
    ranks->bonusText = AddWidget<Text>(w, panel, "BonusText", {0.5f, 1}, {0, -150}, {700, 34});
    ranks->experienceText = AddWidget<Text>(w, panel, "ExperienceText", {0.5f, 1}, {0, -190}, {700, 34});
    for (Text* t : {ranks->rankText, ranks->bonusText, ranks->experienceText}) {
        t->color = {1, 1, 1, 1};
        t->raycastTarget = false;
    }
    MenuManager* screen = menu->menu;
    screen->whiteManRankSprite = ladder.whiteManRenderSprite;
    screen->blackManRankSprite = ladder.blackManRenderSprite;
    screen->whiteWomanRankSprite = ladder.whiteWomanRenderSprite;
    screen->blackWomanRankSprite = ladder.blackWomanRenderSprite;
    CustomizeManager* customize = menu->customize;
    ranks->customizeMNG = [customize](int set) { customize->UnlockUniformForAll(set); };
}

// Every scene starts by settling a reward or loss an earlier run or scene left pending, before its
// wallet reads the balance.
void AddPendingRewardCheck(World& w) { w.CreateObject("PendingRewardCheck")->AddComponent<PendingRewardCheck>(); }

// Every scene has its sound manager on an object of its own (a second one removes its object).
AudioManager* AddAudio(World& w) {
    auto* audio = w.CreateObject("AudioManager")->AddComponent<AudioManager>();
    LoadSoundTable(audio->sounds);
    return audio;
}

// The city's ambient noises, unless the player switched them off: on the sound manager's object (an
// object of its own would renumber the city's), drawing from a stream of their own so that they never
// change what the city draws.
void AddCityNoises(World& w, AudioManager* audio) {
    if (!PlayerOptions::CityNoises()) return;
    SoundSettings settings;
    LoadSoundSettings(settings);
    if (settings.cityNoises.empty()) return;
    auto* noises = audio->gameObject()->AddComponent<RandomSounds>();
    noises->minInterval = settings.cityNoiseMinInterval;
    noises->maxInterval = settings.cityNoiseMaxInterval;
    noises->soundList = settings.cityNoises;
    noises->ownSeed = (w.random.seed() * 2654435761u) | 1u;
}

// The start-up scene hands over to the menu through its own loading screen.
void BuildFirstScene(World& w) {
    AddPendingRewardCheck(w);
    AddServices(w);
    AddAudio(w);
    AddSettings(w);
    AddLoadingScreen(w, "Menu");
}

void BuildMenu(World& w) {
    AddPendingRewardCheck(w);
    AddAudio(w);
    SceneObject* menu = w.CreateObject("MenuManager");
    auto* scenes = menu->AddComponent<SceneManagement>();
    scenes->screenManager = AddLoadingScreen(w);
    const MenuScreen screen = BuildMenuScreen(w, menu, scenes);
    AddRankScreen(w, &menu->transform, &screen);
}

void BuildGarage(World& w) {
    AddPendingRewardCheck(w);
    AddAudio(w);
    BuildGarageScene(w);
    AddSettings(w);
    // The rank screen keeps the stored rank bonus current in the garage too.
    if (SceneObject* garage = w.Find("GarageUI")) AddRankScreen(w, &garage->transform, nullptr);
}

// How many walkers the city keeps alive around the officer (the defaults of PedestrianCounts). Blocks are
// 60 to 100 m, so a spawner's 150 m takes in about eleven blocks around the officer: two walkers each
// stay within the pool of 30.
PedestrianCounts& People() {
    static PedestrianCounts counts;
    return counts;
}

TrafficOptions& Options() {
    static TrafficOptions options;
    return options;
}

std::vector<std::pair<std::string, TrafficHook>>& TrafficHooks() {
    static std::vector<std::pair<std::string, TrafficHook>> hooks;
    return hooks;
}

SceneObject* Place(SceneObject* o, const Spot& spot) {
    if (o) o->transform.SetPositionAndRotation(spot.position, Quaternion::Euler(0, spot.yaw, 0));
    return o;
}

// The traffic fleet lives under the traffic manager, which spawns and recycles it around the officer.
// Where it appears (the radii in TrafficOptions): blocks are 60 to 100 m and buildings stand at every
// corner, so beyond one block (70 m) a new car is out of sight except straight along a street, and even
// there it appears at a lane start among the other traffic. 200 m keeps the fleet of 40 within two
// or three blocks: dense enough that a patrol meets cars at every junction, and far enough that a car
// driving away is recycled only long after it has turned out of view.
void AddTraffic(World& w, CarManagerOptimized* traffic) {
    SceneObject* manager = traffic->gameObject();
    auto* fleet = manager->AddComponent<PoolManager>();
    const TrafficOptions& options = Options();
    fleet->pools = {{CarManagerOptimized::kCarTag, true, {"Traffic/Car"}, options.fleetSize}};
    traffic->carPool = fleet;
    traffic->carSpawnRadius = options.carSpawnRadius;
    traffic->noSpawnRadius = options.noSpawnRadius;
    // A second car may follow on a lane's first stretch: without it a lane holding one car would be the
    // spawn search's first choice again and again, and nothing would spawn while that car is on it.
    traffic->intenseTraffic = true;
    for (const auto& [name, hook] : TrafficHooks()) hook(*traffic);
    // A plain parent, not a layout canvas: the markers hold world positions the minimap projects.
    traffic->mapCanvas = &w.CreateObject("MapCanvas")->transform;
}

// The parked cars are the pool object's children: their manager lives beside the pool and finds its
// cars there. Beyond one block (70 m) a car is out of sight except along a street, so no car appears
// within 60 m during play; 120 m holds far more places than the 24 cars, so every car stands within
// about a block and a half of the officer.
void AddPools(World& w) {
    SceneObject* object = w.CreateObject("Pools");
    auto* pools = object->AddComponent<PoolManager>();
    const TrafficOptions& options = Options();
    pools->pools = {{ParkedCarOptimize::kParkedCarTag, true, {"Traffic/ParkedCar"}, options.parkedPoolSize}};
    auto* parked = object->AddComponent<ParkedCarOptimize>();
    parked->poolManager = pools;
    parked->carSpawnRadius = options.parkedSpawnRadius;
    parked->noCarSpawnRadius = 60.0f;
}

// The player's vehicle of the stored current car and the introductory car beside it, both created a
// moment after the city starts. Car 1 to 4 in this order of preference are the introductory candidates.
void AddPlayerVehicles(World& w, GameManager* gm, const CityLayout& city) {
    SceneObject* object = w.CreateObject("CarInstance");
    auto* instance = object->AddComponent<CarInstance>();
    instance->carsSO = &ContentCarsCatalogue();
    instance->GM = gm;
    instance->spawnPoint =
        &Place(w.CreateObject("PlayerCarSpawn", &object->transform), city.station.playerCarSpot)->transform;
    auto* intro = object->AddComponent<IntroductoryCar>();
    intro->carInstance = instance;
    intro->carID = {1, 2, 3, 4};
    intro->introCarSpawnPoint =
        &Place(w.CreateObject("IntroCarSpawn", &object->transform), city.station.introCarSpot)->transform;
}

void BuildCity(World& w) {
    AddPendingRewardCheck(w);
    AddCityNoises(w, AddAudio(w));
    const CityLayout& city = CityLayoutFor(w);
    SceneObject* cityRoot = BuildCityWorld(w, city);
    GameCoreSetup setup;
    if (Transform* spawn = cityRoot->transform.Find("PoliceStation/SpawnPoint0")) setup.spawnPoints.push_back(spawn);
    GameCore game = BuildGameCore(w, setup);
    // On the core object: an object of its own would renumber every later one (the city's reports name
    // cars by object id).
    AddSettings(w, nullptr, game.object);
    game.gameManager->cityBounds = OfficerBoundsOf(city);
    SceneObject* core = game.object;
    auto* timer = core->AddComponent<TimerManager>();
    SceneObject* hud = w.Find("HUD");
    // On the HUD, at the top in the middle: the window only draws widgets under a canvas.
    if (hud) {
        auto* back = AddWidget<Image>(w, hud, "TimerUI", {0.5f, 1}, {0, -45}, {280, 56});
        back->color = {0.05f, 0.1f, 0.25f, 0.85f};
        back->raycastTarget = false;
        timer->timerUI = back->gameObject();
        timer->timerText = AddWidget<Text>(w, timer->timerUI, "TimerText", {0.5f, 0.5f}, {0, 0}, {270, 50});
        timer->timerText->fontSize = 28;
        timer->timerText->color = {1, 1, 1, 1};
        timer->timerText->raycastTarget = false;
    } else {
        timer->timerUI = w.CreateObject("TimerUI", &core->transform);
        timer->timerText = AddText(w, &timer->timerUI->transform, "TimerText", "");
    }
    timer->timerUI->SetActive(false);
    if (hud) BuildMissions(w, core, hud, cityRoot, city);

    InstallVehicleTunings(w, ContentVehicleTunings());
    AddPlayerVehicles(w, game.gameManager, city);
    Place(BuildMotorcycle(w), city.station.motorcycleSpot);
    Place(BuildHelicopter(w, game.helicopterControls), city.station.helipad);
    AddTraffic(w, game.carManager);
    AddPools(w);
    {
        World::BuildScope scope(w);  // the spawners wake with their pool and game manager set
        PedestrianOptions people;
        people.perBlock = People().perBlock;
        people.poolSize = People().poolSize;
        people.spawnDistance = People().spawnDistance;
        AddPedestrians(w, BuildCityWaypoints(w, &cityRoot->transform, city, people), game.gameManager, people);
    }
    AddCarConditionLine(w, game.ui);

    SceneObject* fade = w.CreateObject("Fade");
    fade->AddComponent<Animator>();
    fade->AddComponent<FadeManager>();
    // Built last, so the city before them is object for object the one without combat.
    BuildEnemies(w, core, cityRoot, city);
    BuildCombatHud(w, game.ui);
    BuildChaseMissions(w, core, cityRoot, city);
}

}  // namespace

void RegisterTemplates(World& world) {
    RegisterOfficerTemplates(world);
    RegisterMissionTemplates(world);
    RegisterEnemyTemplates(world);
    RegisterChaseTemplates(world);
    world.RegisterTemplate("Traffic/Car", [](World& w) { return BuildTrafficCar(w, TrafficCarSetup()); });
    world.RegisterTemplate("Traffic/ParkedCar", [](World& w) { return BuildParkedCar(w); });
    world.RegisterTemplate("People/Pedestrian", [](World& w) { return BuildPedestrian(w); });
    world.RegisterTemplate(CarManagerOptimized::kEnemyPinPath, [](World& w) {
        SceneObject* icon = w.CreateObject("IconEnemy");
        auto* marker = icon->AddComponent<MapMarker>();
        marker->icon = "enemy";
        marker->color = CurrentSignalColours().danger;
        return icon;
    });
    // Every catalogue vehicle: the drivable one of the city and the model of the garage turntable.
    for (const CarsScriptebleObject::Vehicles& car : ContentCarsCatalogue().cars) {
        world.RegisterTemplate(car.car_GameplayCar, [&car](World& w) { return BuildPlayerVehicle(w, car); });
        world.RegisterTemplate(car.car_Model, [&car](World& w) { return BuildGarageModel(w, car); });
    }
    // The upgrade levels of a placed vehicle decide how it drives.
    CarInstance::fitVehicle = [](SceneObject& vehicle, const CarsScriptebleObject::Vehicles& car,
                                 const CarsUpgrades& record) {
        if (auto* drive = vehicle.GetComponent<VehicleDrive>())
            drive->tuning = TuningOfCar(ContentVehicleTunings(), car, record);
    };
    // The head of a driver or pedestrian turns to the officer.
    CitizenScript::findOfficer = [](World& w) -> Transform* {
        SceneObject* officer = w.FindWithTag("Player");
        return officer ? &officer->transform : nullptr;
    };
    PoolManager::kinematicHook = [](SceneObject* o, bool kinematic) {
        if (auto* body = o->GetComponent<Rigidbody>()) body->SetKinematic(kinematic);
    };
}

void SetTrafficOptions(const TrafficOptions& options) { Options() = options; }
const TrafficOptions& GetTrafficOptions() { return Options(); }
void SetPedestrianCounts(const PedestrianCounts& counts) { People() = counts; }
const PedestrianCounts& GetPedestrianCounts() { return People(); }

void SetTrafficHook(std::string name, TrafficHook hook) {
    for (auto& [known, existing] : TrafficHooks()) {
        if (known == name) {
            existing = std::move(hook);
            return;
        }
    }
    TrafficHooks().emplace_back(std::move(name), std::move(hook));
}

void RegisterContent(World& world) {
    RegisterTemplates(world);
    // The player's keys are read before a scene is built, so its buttons' labels name them.
    world.RegisterScene("FirstScene", 0, [](World& w) {
        LoadKeyBindings(w.prefs());
        BuildFirstScene(w);
    });
    world.RegisterScene("Menu", 1, [](World& w) {
        LoadKeyBindings(w.prefs());
        BuildMenu(w);
    });
    world.RegisterScene("garage", 2, [](World& w) {
        LoadKeyBindings(w.prefs());
        BuildGarage(w);
    });
    world.RegisterScene("GameScene", 3, [](World& w) {
        LoadKeyBindings(w.prefs());
        BuildCity(w);
    });
}
