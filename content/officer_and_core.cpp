/*
 * Builds the play scene around the officer: the officer templates, the central game object with
 * its managers, the cameras and the screen interface. BuildGameCore is the main path: it makes the
 * cameras, then BuildHud fills the UIManager's panel and button pointers, and the instrument wheel
 * and play screen panels are added to the finished HUD. BuildCombatHud and AddCarConditionLine
 * rely on those pointers and return early while the ones they need are null. Screen positions are
 * offsets from an anchor, in units of a 1280 by 720 canvas.
 */
#include "content/officer_and_core.h"
#include "content/vehicle_tuning.h"

#include "content/widgets.h"

#include "content/data_files.h"
#include "content/instrument_wheel.h"
#include "content/interaction_content.h"
#include "content/officer_looks.h"
#include "progression/cars_upgrades.h"
#include "progression/rank_table.h"
#include "progression/stat_manager.h"

#include "content/result_panels_content.h"

#include "core/game_events.h"
#include "core/game_manager.h"
#include "core/health_manager.h"
#include "core/player_shooting.h"
#include "core/pool_manager.h"
#include "core/scene_management.h"
#include "core/timer_manager.h"
#include "core/vehicle_entry.h"
#include "missions/mission_manager.h"
#include "missions/mission_stats.h"
#include "platform/audio/audio.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/key_bindings.h"
#include "platform/kits/loading_screen.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/physics/physics.h"
#include "platform/scene/animator.h"
#include "platform/scene/camera.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "traffic/car_manager_optimized.h"
#include "traffic/police_car.h"
#include "ui/captions.h"
#include "ui/health_bar.h"
#include "ui/play_feedback.h"
#include "ui/ui_manager.h"

namespace {
// One officer variant. RegisterOfficerTemplates fills it by position, so the order of the fields
// matters; asset names both the template and the built object.
struct Look {
    std::string asset;
    Color skin;
    bool female;
    Color cloth;
};
// A null parent makes a root object, which is how the HUD, the camera rig and the manager objects
// are created.
SceneObject* Child(World& w, SceneObject* parent, const char* name, Vector3 local = {}) {
    SceneObject* o = w.CreateObject(name, parent ? &parent->transform : nullptr);
    o->transform.SetLocalPosition(local);
    return o;
}

// The gun at the right hand: the shot leaves from the chest along the view, the line starts at the muzzle.
void BuildOfficerGun(World& w, SceneObject* officer) {
    auto* gun = officer->AddComponent<PlayerShooting>();
    gun->shotOrigin = &Child(w, officer, "ShotOrigin", {0.0f, 1.45f, 0.2f})->transform;
    SceneObject* muzzle = Child(w, officer, "Muzzle", {0.3f, 1.3f, 0.45f});
    gun->drawShotOrigin = &muzzle->transform;
    gun->shotMask = CityLayers::kShotMask;
    gun->aimFromView = true;
    auto* line = muzzle->AddComponent<LineRenderer>();
    line->width = 0.03f;
    line->color = {1.0f, 0.85f, 0.4f, 1.0f};
    gun->laserLine = line;
    auto* sound = officer->AddComponent<AudioSource>();
    sound->clip = {"pistol_shot", 0.6f};
    // Otherwise the shot would be heard as soon as the officer appears.
    sound->playOnAwake = false;
    gun->gunAudio = sound;
}

SceneObject* BuildOfficer(World& w, const Look& look) {
    World::BuildScope scope(w);
    SceneObject* officer = w.CreateObject(std::string("Officer_") + look.asset);
    officer->tag = "Player";
    MarkShownAs(officer, ScreenRole::Officer);
    officer->layer = CityLayers::Player;
    auto* body = officer->AddComponent<Rigidbody>();
    body->mass = 80.0f;
    body->freezeRotation = true;  // a capsule pushed along the ground would otherwise topple
    auto* capsule = officer->AddComponent<CapsuleCollider>();
    capsule->radius = 0.35f;
    // The officer's origin is at the feet: a height of 1.8 centred at 0.9 spans 0 to 1.8. The
    // figure below uses the same height and centre, so change them together or the body floats or
    // sinks.
    capsule->height = 1.8f;
    capsule->center = {0, 0.9f, 0};
    auto* figure = Child(w, officer, "Figure", {0, 0.9f, 0})->AddComponent<Renderer>();
    figure->look = look.female ? LookKind::OfficerFemale : LookKind::OfficerMale;
    figure->size = {0.55f, 1.8f, 0.35f};
    figure->material().color = look.cloth;  // the uniform
    Material skin;
    skin.color = look.skin;
    // A second material, so that the uniform colour can change without touching the skin.
    figure->materials.push_back(skin);
    officer->AddComponent<Animator>();
    // The officer walks up to cars and stands at them; pushing one would turn it off its line.
    officer->AddComponent<CharacterInput>()->standOffMask = LayerMaskOf(CityLayers::Cars);
    officer->AddComponent<PlayerController>();
    // Starts switched off because the officer begins on foot.
    officer->AddComponent<BikeRider>()->SetEnabled(false);
    officer->AddComponent<ShooterWeapon>();
    officer->AddComponent<HurtMarker>();
    auto* health = officer->AddComponent<HealthController>();
    // The death handlers are bound to components on this same officer, so PlayerController has to
    // be added before this lookup. Both it and OfficerHealth hear the same onDead event.
    auto* controller = officer->GetComponent<PlayerController>();
    health->onDead.Add(controller, &PlayerController::OnPlayerDie);
    // The kit's health carries the death path (the respawn panel); hits reach it through this.
    auto* hits = officer->AddComponent<OfficerHealth>();
    health->onDead.Add(hits, &OfficerHealth::OnKitDeath);
    officer->AddComponent<vInfiniteAmmo>();
    BuildOfficerGun(w, officer);
    officer->AddComponent<vPlayerComponents>();
    AddOfficerInventory(w, officer, look.female);
    // The volume that notices vehicles next to the officer: a body of its own that moves with it.
    SceneObject* volume = Child(w, officer, "EntryVolume", {0, 1.0f, 0});
    volume->layer = CityLayers::Triggers;
    auto* kinematic = volume->AddComponent<Rigidbody>();
    // Kinematic and without gravity, so the volume stays with its parent instead of falling or
    // being pushed away.
    kinematic->isKinematic = true;
    kinematic->useGravity = false;
    auto* sphere = volume->AddComponent<SphereCollider>();
    // The centre is 1.0 above the ground, so the reach at ground level is a little shorter than
    // the radius: the root of 2.6 squared minus 1.0 squared is 2.4.
    sphere->radius = 2.6f;
    sphere->isTrigger = true;
    volume->AddComponent<EntryVolume>();
    return officer;
}

// Makes a panel that fills its parent: the anchors span corner to corner and a zero sizeDelta adds
// no margin. A child anchored to a corner of the panel therefore sits at the corner of the screen
// when the panel hangs on the HUD.
SceneObject* Panel(World& w, SceneObject* parent, const char* name, bool shown) {
    SceneObject* o = Child(w, parent, name);
    auto* widget = o->AddComponent<Widget>();
    widget->anchorMin = {0, 0};
    widget->anchorMax = {1, 1};
    widget->sizeDelta = {0, 0};
    o->SetActive(shown);
    return o;
}

}  // namespace

void BuildCombatHud(World& w, UIManager* ui) {
    // The health bar and crosshair hang on playerPanel and the fire button on moveJoystick, so
    // BuildHud must have run first.
    if (!ui || !ui->playerPanel || !ui->moveJoystick) return;
    const Vector2 middle{0.5f, 0.5f};
    // Two thin bars on the same centre, one 18 by 2 and one 2 by 18, form the cross.
    for (Vector2 size : {Vector2{18, 2}, Vector2{2, 18}}) {
        auto* bar = AddWidget<Image>(w, ui->playerPanel, "Crosshair", middle, {0, 0}, size);
        bar->color = {1, 1, 1, 0.85f};
        bar->raycastTarget = false;  // a tap through the middle of the screen is the city's
    }
    auto* frame = AddWidget<Image>(w, ui->playerPanel, "HealthBar", {0, 0}, {130, 40}, {220, 22});
    frame->color = {0, 0, 0, 0.55f};
    frame->raycastTarget = false;
    // Centred in the 220 by 22 frame, a fill of 214 by 16 leaves a border of 3 units on every
    // side.
    auto* fill = AddWidget<Image>(w, frame->gameObject(), "HealthFill", {0.5f, 0.5f}, {0, 0}, {214, 16});
    fill->raycastTarget = false;
    auto* label = AddWidget<Text>(w, frame->gameObject(), "HealthText", {0.5f, 0.5f}, {0, 0}, {214, 20});
    label->raycastTarget = false;
    auto* bar = ui->playerPanel->AddComponent<OfficerHealthBar>();
    bar->fill = fill;
    bar->label = label;
    // As a child of the touch stick's panel, the button shows and hides with it. It spans 205 to
    // 295 in height, which clears the enter button below, whose top edge is at 190.
    Button* fire = GreyButton(w, ui->moveJoystick, "FireButton", "Shoot", {1, 0}, {-120, 250}, {160, 90});
    // The officer is looked up at each press rather than captured, so a replaced officer still
    // gets the shot and a press with no officer does nothing. The world is held by reference and
    // must outlive the button.
    fire->onClick.Add([&w] {
        if (SceneObject* officer = w.FindWithTag("Player"))
            if (auto* gun = officer->GetComponent<PlayerShooting>()) gun->PressFire();
    });
}

namespace {

namespace {
// The caption lines at the top centre, between the corner buttons and the minimap (the bottom holds the
// driving buttons), dark boxes so the words read over the street.
Text* CaptionLine(World& w, SceneObject* hud, const char* name, float y, SceneObject*& panel) {
    auto* box = AddWidget<Image>(w, hud, name, {0.5f, 1}, {0, y}, {540, 38});
    box->color = {0, 0, 0, 0.65f};
    box->raycastTarget = false;
    // The box goes back through the reference and the text as the return value, so the caller can
    // switch the whole box and not only its words.
    panel = box->gameObject();
    Text* line = Words(w, panel, "Words", {0.5f, 0.5f}, {0, 0}, {530, 34}, "", 21);
    line->raycastTarget = false;
    return line;
}

void AddCaptions(UIManager* ui, SceneObject* hud) {
    // On the interface's own object: the lines are made on the first frame, and only with captions on.
    auto* captions = ui->gameObject()->AddComponent<Captions>();
    captions->uiMNG = ui;
    // The callback runs after the HUD is built, so it opens its own build scope, and the captured
    // hud must still exist then. The two boxes are 44 units apart and 38 high, leaving a gap of 6.
    captions->buildLines = [hud](Captions& c) {
        World::BuildScope scope(c.world());
        c.radioLine = CaptionLine(c.world(), hud, "RadioCaption", -40, c.radioPanel);
        c.sirenLine = CaptionLine(c.world(), hud, "SirenCaption", -84, c.sirenPanel);
    };
}
}  // namespace

// Creates the HUD tree and stores its parts in the UIManager. The panels come before the buttons
// because the exit, siren and horn buttons need vehicleButtons as their parent. Both ui and gm
// must be valid, since neither is checked.
void BuildHud(World& w, UIManager* ui, GameManager* gm, SceneObject*& helicopterPanel) {
    SceneObject* hud = Child(w, nullptr, "HUD");
    auto* canvas = hud->AddComponent<Canvas>();
    canvas->referenceResolution = {1280, 720};
    // Halfway between fitting the width and fitting the height, so neither side alone sets the
    // scale on a screen of another shape.
    canvas->matchWidthOrHeight = 0.5f;
    hud->AddComponent<Widget>();
    Child(w, nullptr, "EventSystem")->AddComponent<UIEventSystem>();

    ui->playerPanel = Panel(w, hud, "PlayerPanel", true);
    ui->carPanel = Panel(w, hud, "CarPanel", false);
    ui->motorcyclePanel = Panel(w, hud, "MotorcyclePanel", false);
    ui->helicopterPanel = Panel(w, hud, "HelicopterPanel", false);
    // This is a separate panel from ui->helicopterPanel above; it leaves through the reference
    // parameter and ends up in GameCore::helicopterControls.
    helicopterPanel = MarkShownAs(Panel(w, hud, "HelicopterControls", false), ScreenRole::FlyingControls);
    ui->moveJoystick = MarkShownAs(Panel(w, hud, "MoveJoystick", false), ScreenRole::TouchStick);

    const Vector2 bottomRight{1, 0};
    // The siren button blinks between its red and a darker red: the blink reads in brightness alone.
    constexpr Color kSirenBlinkDim{0.4f, 0.04f, 0.04f, 1.0f};
    // Sits on the HUD itself, not in vehicleButtons, because it is needed while that panel is
    // hidden. It has the same place and size as the exit button, so the two should not be shown
    // together.
    ui->enterCarButton = GreyButton(w, hud, "EnterCarButton", WithKey("Enter", GameAction::EnterExit).c_str(),
                                    bottomRight, {-120, 160}, {180, 60});
    ui->enterCarButton->gameObject()->SetActive(false);
    ui->vehicleButtons = MarkShownAs(Panel(w, hud, "VehicleButtons", false), ScreenRole::DrivingControls);
    ui->exitCarButton = GreyButton(w, ui->vehicleButtons, "ExitCarButton",
                                   WithKey("Exit", GameAction::EnterExit).c_str(), bottomRight, {-120, 160}, {180, 60});
    // Rows are 70 units apart for buttons 60 high, and the horn is 190 to the left of the siren
    // for buttons 180 wide, so the gap is 10 in both directions.
    ui->sirenButton = GreyButton(w, ui->vehicleButtons, "SirenButton", WithKey("Siren", GameAction::Siren).c_str(),
                                 bottomRight, {-120, 90}, {180, 60});
    ui->hornButton = GreyButton(w, ui->vehicleButtons, "HornButton", WithKey("Horn", GameAction::Horn).c_str(),
                                bottomRight, {-310, 90}, {180, 60});
    // Relies on GreyButton putting the Image on the button's own object; the result is used
    // unchecked on the next line.
    ui->sirenIMG = ui->sirenButton->GetComponent<Image>();
    auto* blink = ui->sirenIMG->gameObject()->AddComponent<SirenUIScript>();
    blink->toggleKey = Key::None;  // I opens the instrument wheel; the blink follows the siren instead
    blink->color1 = UIManager::kSirenOn;
    blink->color2 = kSirenBlinkDim;
    ui->teleportCarButton = GreyButton(w, hud, "TeleportCarButton", "Call car", {0, 1}, {110, -50}, {180, 50});

    // Entering and leaving go through the same method, and the flag tells which.
    ui->enterCarButton->onClick.Add([ui] { ui->EnterVehicle(true); });
    ui->exitCarButton->onClick.Add([ui] { ui->EnterVehicle(false); });
    ui->sirenButton->onClick.Add(ui, &UIManager::EnableSiren);
    AddCaptions(ui, hud);
    ui->teleportCarButton->onClick.Add(gm, &GameManager::TeleportPoliceCar);
    BuildResultPanels(w, ui, hud);
    BuildEnforcement(w, ui->gameObject(), ui, hud);
    AddStorageNotice(w, hud);
}

// Sets up three views, of which only the third-person one on the rig starts active. The follow
// camera and the CameraBrain start disabled and the bike camera's object inactive; GameManager
// gets pointers to the follow and bike cameras.
void BuildCameras(World& w, GameManager* gm) {
    SceneObject* rig = Child(w, nullptr, "CameraRig");
    // The chase camera comes in front of a building rather than into it.
    const uint32_t cameraObstacles = LayerMaskOf(CityLayers::Buildings) | LayerMaskOf(CityLayers::Cars);
    rig->AddComponent<ThirdPersonCamera>()->obstacleMask = cameraObstacles;
    SceneObject* view = Child(w, rig, "MainCamera");
    view->AddComponent<Camera>()->isMain = true;
    view->AddComponent<CameraBrain>()->SetEnabled(false);
    SceneObject* follow = Child(w, nullptr, "VehicleFollowCamera");
    auto* virtualCam = follow->AddComponent<FollowCamera>();
    // The mask leaves out the whole Cars layer, so other cars do not block this view either,
    // unlike the chase camera's.
    virtualCam->obstacleMask = LayerMaskOf(CityLayers::Buildings);  // the car's own hull is not a wall
    virtualCam->SetEnabled(false);
    gm->virtualCam = virtualCam;
    SceneObject* bikeView = Child(w, nullptr, "BikeCamera");
    bikeView->AddComponent<Camera>();
    bikeView->AddComponent<BikeCamera>()->obstacleMask = LayerMaskOf(CityLayers::Buildings);
    bikeView->SetActive(false);
    gm->bikeCamera = bikeView;
}
}  // namespace

void RegisterOfficerTemplates(World& world) {
    // Every look and uniform the customization can store has its city model.
    for (const OfficerLook& officer : OfficerLooks()) {
        // One template per pair of look and uniform set: 2 looks with 3 sets would give 6.
        for (int set = 0; set < UniformSetCount(); ++set) {
            const Look look{UniformAssetName(officer, set),
                            officer.white ? Color{0.93f, 0.78f, 0.66f, 1} : Color{0.42f, 0.28f, 0.2f, 1},
                            officer.female, UniformCloth(set)};
            // The look is captured by value because the loop variable is gone by the time the
            // template is built.
            world.RegisterTemplate("Officers Game/" + look.asset, [look](World& w) { return BuildOfficer(w, look); });
        }
    }
    RegisterOfficerLookTemplates(world);
    RegisterInstrumentTemplates(world);
}

// Assembles the core object and returns the pointers later building steps need. Managers that
// others refer to are created first, then the cameras and HUD, then the tables and the panels that
// read them.
GameCore BuildGameCore(World& w, const GameCoreSetup& setup) {
    GameCore core;
    SceneObject* object = MarkShownAs(w.CreateObject("GameCore"), ScreenRole::PlayScreen);
    object->tag = "GameController";  // where shots alert the enemies
    core.object = object;
    // Order matters little: every component here waits for the end of the scene build to wake,
    // except that the spawn manager must find its game manager on the same object.
    core.gameManager = object->AddComponent<GameManager>();
    core.ui = object->AddComponent<UIManager>();
    auto* loading = Child(w, nullptr, "LoadingScreen")->AddComponent<LoadingScreen>();
    object->AddComponent<SceneManagement>()->screenManager = loading;
    object->AddComponent<GameEvents>();
    auto* missions = object->AddComponent<MissionManager>();
    Child(w, nullptr, "MissionStats")->AddComponent<MissionStats>();
    core.carManager = Child(w, nullptr, "TrafficManager")->AddComponent<CarManagerOptimized>();
    core.gameManager->carManagerOptimized = core.carManager;
    Child(w, nullptr, "ControlSwitch")->AddComponent<TouchControlSwitch>();
    BuildCameras(w, core.gameManager);
    SceneObject* helicopterControls = nullptr;
    BuildHud(w, core.ui, core.gameManager, helicopterControls);
    // BuildHud does not return its root, so it is found by name here and twice below. If the name
    // "HUD" changes there, the wheel and the play screen panels are skipped without a message.
    if (SceneObject* hud = w.Find("HUD")) BuildInstrumentWheel(w, core.ui, hud);
    auto* feedback = object->AddComponent<PlayFeedback>();  // the GM and the interaction manager beside it
    feedback->hud = w.Find("HUD");
    core.ui->feedback = feedback;
    core.helicopterControls = helicopterControls;

    // The rank ladder and the vehicle catalogue are read once and outlive every scene that points at them.
    static RankScriptebleObject ranks;
    // The static flag exists to run the load a single time; building the core again reuses the
    // filled table. StatManager and MissionManager keep its address, so ranks cannot be an
    // ordinary local.
    static const bool loaded = LoadRankTable(LoadDataFile, ranks);
    (void)loaded;
    const CarsScriptebleObject& vehicles = ContentCarsCatalogue();
    auto* stats = object->AddComponent<StatManager>();
    stats->rankSO = &ranks;
    missions->rankTable = &ranks;
    stats->carsSO = &vehicles;
    // Comes after both tables are assigned, so the panels receive a StatManager that already
    // points at them.
    if (SceneObject* hud = w.Find("HUD")) BuildPlayScreenPanels(w, core.ui, stats, &ranks, hud);

    auto* spawn = object->AddComponent<SpawnManager>();
    spawn->spawnPoints = setup.spawnPoints;
    return core;
}

// Only stores a factory; the text is created when the UIManager calls it. That can be after the
// scene build, hence the build scope inside. The world is captured by reference and must live as
// long as the callback can be called.
void AddCarConditionLine(World& w, UIManager* ui) {
    if (!ui || !ui->vehicleButtons) return;
    ui->makeCarConditionText = [&w, ui]() -> Text* {
        World::BuildScope scope(w);
        return MakeCarConditionLine(w, ui);
    };
}

// Does not check ui or vehicleButtons; AddCarConditionLine does so before it registers the call.
Text* MakeCarConditionLine(World& w, UIManager* ui) {
    auto* condition = Child(w, ui->vehicleButtons, "CarConditionText")->AddComponent<Text>();
    condition->anchorMin = condition->anchorMax = {1, 0};
    // One 70-unit row above the exit button at 160. Centred at -215 with a width of 370, the line
    // runs from -400 to -30, matching the horn's left edge and the siren's right edge.
    condition->anchoredPosition = {-215, 230};
    condition->sizeDelta = {370, 36};
    condition->fontSize = 24;
    condition->text = "Condition 100%";
    condition->raycastTarget = false;
    return condition;
}
