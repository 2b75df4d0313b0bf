/*
 * Creates the enforcement and status widgets of the play screen and hands their pointers to the
 * managers that will fill, show and hide them. BuildEnforcement adds the interaction and radar
 * components to the core and wires the option, record and radar panels to them.
 * BuildPlayScreenPanels then does the same for the pause screen, the rank-up pop-up, the health
 * bar and the map panel. Text fields start empty because the managers write them at run time.
 * Click handlers hold raw pointers to those managers, so the managers must live as long as the
 * buttons.
 */
#include "content/interaction_content.h"

#include "content/officer_and_core.h"
#include "content/widgets.h"
#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/presentation.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "traffic/citizen_script.h"
#include "traffic/interaction_manager.h"
#include "traffic/radar_script.h"
#include "traffic/traffic_car.h"
#include "ui/ui_manager.h"

namespace {
using Actions = InteractionManager::Actions;
// Equals the length of the longest list, the citizen's five options. A longer list would need more
// buttons here, and more room in the panel.
constexpr int kOptionButtons = 5;
constexpr Color kRadarLit{0.35f, 1.0f, 0.45f, 1};  // a fresh reading; it dims to white

template <class W>
W* Place(World& w, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size) {
    // Both anchors get the same point, so sizeDelta is the widget's real size and does not stretch
    // with the parent.
    SceneObject* o = w.CreateObject(name, &parent->transform);
    auto* widget = o->AddComponent<W>();
    widget->anchorMin = widget->anchorMax = anchor;
    widget->anchoredPosition = position;
    widget->sizeDelta = size;
    return widget;
}

Text* Label(World& w, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, const char* text) {
    auto* t = Place<Text>(w, parent, name, anchor, position, {320, 36});
    t->text = text;
    // Keeps the text from catching taps meant for what lies behind it.
    t->raycastTarget = false;
    return t;
}

Button* OptionButton(World& w, SceneObject* panel, int index) {
    // Rows are 60 apart around the panel's centre: index 0 sits at y = 120, index 2 at 0 and index
    // 4 at -120. With a height of 50 the outer rows reach 145, inside the panel's half height of
    // 160.
    return GreyButton(w, panel, ("Option" + std::to_string(index)).c_str(), "", {0.5f, 0.5f},
                      {0.0f, 120.0f - 60.0f * static_cast<float>(index)}, {260, 50});
}
}  // namespace

void BuildEnforcement(World& w, SceneObject* core, UIManager* ui, SceneObject* hud) {
    auto* manager = core->AddComponent<InteractionManager>();
    auto* radar = core->AddComponent<RadarScript>();
    // The UI manager needs this link, since the option buttons below call it and not the
    // interaction manager.
    ui->interactionMNG = manager;
    // Taps see only what can be tapped: cars (traffic and parked) and people. A tap counts on exactly one
    // hit, so the ground and the buildings behind a car must not be on this mask.
    manager->clickLayer = LayerMaskOf(CityLayers::Cars) | LayerMaskOf(CityLayers::People);
    // Ticket and Arrest sit at the same places in the driver's and the citizen's lists.
    manager->optionsCar = {{"Pull Over", Actions::PullOver}, {"Return to Traffic", Actions::ReturnCar}};
    manager->optionsDriver = {
        {"Check Info", Actions::CheckInfo}, {"Ticket", Actions::Ticket}, {"Arrest", Actions::Arrest}};
    manager->optionsCitizen = {{"Check Info", Actions::CheckInfo},
                               {"Ticket", Actions::Ticket},
                               {"Arrest", Actions::Arrest},
                               {"Stop", Actions::StopPedestrian},
                               {"Release", Actions::ReturnPedestrian}};
    manager->optionsParkedCar = {{"Tow Away", Actions::Evacuate}};

    auto* panel = Place<Widget>(w, hud, "OptionsPanel", {0.5f, 0.5f}, {0, 0}, {300, 320});
    manager->optionsPanel = panel->gameObject();
    for (int i = 0; i < kOptionButtons; ++i) {
        Button* b = OptionButton(w, manager->optionsPanel, i);
        // The click carries the row number and not an action, as the four lists share these five
        // buttons: row 0 is Pull Over for a car but Check Info for a driver. The index is captured
        // by value so each button keeps its own.
        b->onClick.Add([ui, i] { ui->OptionsButton(i); });
        manager->optionButtons.push_back(b);
    }

    // Between the Map button above and the instrument wheel's slot below: over either it hid the name.
    auto* info = Place<Image>(w, hud, "InfoPanel", {0, 0.5f}, {200, -25}, {360, 136});
    info->color = {0.1f, 0.12f, 0.2f, 0.85f};
    ui->infoPanel = info->gameObject();
    ui->infoNameText = Label(w, ui->infoPanel, "NameText", {0.5f, 1}, {0, -24}, "");
    ui->infoLawText = Label(w, ui->infoPanel, "LawText", {0.5f, 1}, {0, -64}, "");
    ui->infoTicketText = Label(w, ui->infoPanel, "TicketText", {0.5f, 1}, {0, -104}, "");

    // The radar: a switch on the play screen shows its panel; the panel's aim button measures the car
    // under the aiming dot in the middle of the screen, and its unit buttons pick km/h or mph.
    manager->radarAimLayer = LayerMaskOf(CityLayers::Cars);
    auto* radarPanel = Place<Image>(w, hud, "RadarPanel", {0.5f, 1}, {0, -70}, {260, 90});
    radarPanel->color = {0.05f, 0.05f, 0.05f, 0.8f};
    manager->radarPanel = radarPanel->gameObject();
    radar->numbersText = Label(w, manager->radarPanel, "Numbers", {0.5f, 0.5f}, {0, 10}, "0");
    radar->numbersText->color = kRadarLit;
    // The unit buttons are made with an empty label, and the text is then set through the same
    // pointer that the radar keeps.
    Button* kmh = GreyButton(w, manager->radarPanel, "KmHButton", "", {0.25f, 0}, {0, 18}, {110, 28});
    Button* mph = GreyButton(w, manager->radarPanel, "MphButton", "", {0.75f, 0}, {0, 18}, {110, 28});
    radar->kmhText = kmh->GetComponentInChildren<Text>();
    radar->kmhText->text = "km/h";
    radar->mphText = mph->GetComponentInChildren<Text>();
    radar->mphText->text = "mph";
    // True picks km/h and false picks mph; both buttons go through the one ChangeMode call.
    kmh->onClick.Add([radar] { radar->ChangeMode(true); });
    mph->onClick.Add([radar] { radar->ChangeMode(false); });
    GreyButton(w, manager->radarPanel, "AimButton", "Measure", {0.5f, 0}, {0, -30}, {180, 46})
        ->onClick.Add(manager, &InteractionManager::UseRadarMobile);
    // The panel's state is read at the moment of the click, so the switch stays right even if
    // something else opened or closed the panel. With no panel the condition asks for the radar to
    // be enabled.
    GreyButton(w, hud, "RadarButton", "Radar", {0, 1}, {110, -110}, {180, 50})->onClick.Add([ui, manager] {
        ui->EnableRadar(!(manager->radarPanel && manager->radarPanel->activeSelf()));
    });
}

// ---------------------------------------------------------------- pause screen, rank-up pop-up, bars

#include "core/scene_management.h"
#include "progression/stat_manager.h"

namespace {
Button* PanelButton(World& w, SceneObject* parent, const char* name, const char* label, Vector2 anchor,
                    Vector2 position) {
    return GreyButton(w, parent, name, label, anchor, position, {220, 56});
}

Slider* Bar(World& w, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position) {
    auto* track = Place<Image>(w, parent, name, anchor, position, {360, 18});
    track->color = {0.2f, 0.2f, 0.25f, 1};
    auto* slider = track->gameObject()->AddComponent<Slider>();
    slider->interactable = false;  // a read-out, not a control
    return slider;
}
}  // namespace

void BuildPlayScreenPanels(World& w, UIManager* ui, StatManager* stats, const RankScriptebleObject* ranks,
                           SceneObject* hud) {
    ui->rankScriptebleObject = ranks;
    // The names count from 1 but the list from 0, so rank_badge_1 is at index 0 and rank_badge_8
    // at index 7.
    for (int i = 1; i <= 8; ++i) ui->rankSprites.push_back("rank_badge_" + std::to_string(i));

    // The pause screen: money, experience and the rank, over a dimmed city.
    auto* pause = Place<Image>(w, hud, "PausePanel", {0.5f, 0.5f}, {0, 0}, {520, 420});
    pause->color = {0.05f, 0.07f, 0.12f, 0.92f};
    ui->pausePanel = pause->gameObject();
    Label(w, ui->pausePanel, "Title", {0.5f, 1}, {0, -36}, "PAUSED");
    ui->pauseCashtext = Label(w, ui->pausePanel, "CashText", {0.5f, 1}, {0, -90}, "");
    ui->pauseExpText = Label(w, ui->pausePanel, "ExpText", {0.5f, 1}, {0, -130}, "");
    ui->pauseRankImage = Place<Image>(w, ui->pausePanel, "RankImage", {0.5f, 1}, {-150, -190}, {64, 64});
    ui->pauseRankText = Label(w, ui->pausePanel, "RankText", {0.5f, 1}, {40, -190}, "");
    ui->sliderExpOnPause = Bar(w, ui->pausePanel, "ExpBar", {0.5f, 1}, {0, -250});
    ui->expOnPauseText = Label(w, ui->pausePanel, "ExpProgress", {0.5f, 1}, {0, -280}, "");
    PanelButton(w, ui->pausePanel, "ResumeButton", WithKey("RESUME", GameAction::Pause).c_str(), {0.5f, 0}, {-120, 50})
        ->onClick.Add([ui] { ui->UpdatePauseStats(false); });
    // The pause is ended before the scene change is asked for, so leaving for the menu does not
    // carry the paused state along. Without a scene manager the button just closes the pause
    // screen.
    PanelButton(w, ui->pausePanel, "MenuButton", "MAIN MENU", {0.5f, 0}, {120, 50})->onClick.Add([ui] {
        ui->UpdatePauseStats(false);
        if (ui->sceneManagement) ui->sceneManagement->GoMenu();
    });
    ui->pausePanel->SetActive(false);
    PanelButton(w, hud, "PauseButton", "PAUSE", {1, 1}, {-120, -40})->onClick.Add([ui] { ui->UpdatePauseStats(true); });

    // The rank-up pop-up, opened by the rank watcher when the total reaches a new rank.
    auto* popup = Place<Image>(w, hud, "RankUpPanel", {0.5f, 0.5f}, {0, 0}, {520, 420});
    popup->color = {0.08f, 0.1f, 0.2f, 0.95f};
    ui->suitOnNextRankPanel = popup->gameObject();
    Label(w, ui->suitOnNextRankPanel, "Title", {0.5f, 1}, {0, -36}, "RANK UP!");
    ui->currentRangText = Label(w, ui->suitOnNextRankPanel, "RankName", {0.5f, 1}, {0, -80}, "");
    ui->policemanNextSuitImage = Place<Image>(w, ui->suitOnNextRankPanel, "SuitImage", {0.5f, 1}, {0, -170},
                                              {110, 130});
    ui->sliderExpOnSuit = Bar(w, ui->suitOnNextRankPanel, "ExpBar", {0.5f, 0}, {0, 150});
    ui->expOnSuit = Label(w, ui->suitOnNextRankPanel, "ExpProgress", {0.5f, 0}, {0, 125}, "");
    ui->expNeedToRankUpSuit = Label(w, ui->suitOnNextRankPanel, "ExpNeeded", {0.5f, 0}, {0, 95}, "");
    // Closes the pop-up first and then tells the stat manager. Both pointers are captured by
    // value, and stats may be null, in which case only the panel closes.
    PanelButton(w, ui->suitOnNextRankPanel, "RankUpOkButton", "GREAT!", {0.5f, 0}, {0, 40})->onClick.Add([ui, stats] {
        ui->CongratulationPanelActivate(false);
        if (stats) stats->CloseRankUp();
    });
    ui->suitOnNextRankPanel->SetActive(false);
    // Without a stat manager the pop-up is still built, but nothing here opens it.
    if (stats) {
        stats->rankUpPanel = ui->suitOnNextRankPanel;
        stats->unlockedUniformSprite = ui->policemanNextSuitImage;
        // The event's number is ignored: the handler just asks the UI manager to open the pop-up.
        stats->rankUp.Add([ui](int) { ui->CongratulationPanelActivate(true); });
    }

    // The vehicle health bar (missions that damage the car) and the map panel, both hidden at first.
    ui->hpSlider = Bar(w, hud, "HpSlider", {0.5f, 1}, {0, -130});
    ui->hpSlider->gameObject()->SetActive(false);
    auto* map = Place<Image>(w, hud, "MapPanel", {0, 0}, {170, 170}, {300, 300});
    map->color = {0.1f, 0.15f, 0.1f, 0.85f};
    // Keeps the object that MarkShownAs returns as the map panel. The mission code later finds it
    // through this pointer, so this must run before the mission map is built.
    ui->mapPanel = MarkShownAs(map->gameObject(), ScreenRole::Minimap);
    ui->mapPanel->SetActive(false);
}
