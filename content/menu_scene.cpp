/*
 * Assembles the main menu: a stand with a showcase camera, a canvas with the start, officer and
 * rank panels, the rating prompt and the settings. BuildMenuScreen creates the money, customize
 * and menu components, links them to each other and passes them to the panel builders, which store
 * widget pointers in them and attach the clicks. Page changes go through MenuManager, which finds
 * each panel in menuPanels, while choosing or buying a uniform goes through CustomizeManager.
 * Creation order matters on the canvas, since later children are drawn over earlier ones.
 */
#include "content/menu_scene.h"

#include <string>

#include "content/officer_looks.h"
#include "content/settings_panel.h"
#include "content/shapes.h"
#include "content/widgets.h"
#include "core/scene_management.h"
#include "core/settings_manager.h"
#include "platform/scene/camera.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "progression/customize_manager.h"
#include "progression/menu_manager.h"
#include "progression/money_manager.h"
#include "progression/rank_table.h"

namespace {
constexpr Color kBlue{0.16f, 0.35f, 0.75f, 1}, kGrey{0.3f, 0.3f, 0.35f, 1}, kGreen{0.2f, 0.6f, 0.3f, 1},
    kPanel{0.05f, 0.07f, 0.12f, 0.85f};

// Gives the menu's buttons one font size, 22, and lets a caller leave out colour and shortcut when
// the defaults, blue and no key, will do.
Button* Pressable(World& w, SceneObject* parent, const char* name, const char* label, Vector2 anchor, Vector2 position,
                  Vector2 size, Color color = kBlue, Key shortcut = Key::None) {
    return ColourButton(w, parent, name, label, anchor, position, size, color, 22, shortcut);
}

SceneObject* FullPanel(World& w, SceneObject* canvas, const char* name) {
    auto* panel = AddWidget<Widget>(w, canvas, name, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Spreading the anchors from corner to corner, with a size of zero, makes the panel exactly as
    // large as the canvas at any resolution. Its children can then anchor to the screen's edges.
    panel->anchorMin = {0, 0};
    panel->anchorMax = {1, 1};
    return panel->gameObject();
}

Image* Picture(World& w, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
               Color c) {
    auto* image = AddWidget<Image>(w, parent, name, anchor, position, size);
    image->color = c;
    // Pictures let clicks through, so a decoration lying over a button does not block it. The
    // rating prompt turns this back on for its box.
    image->raycastTarget = false;
    return image;
}

// A look option (man, woman, light, dark): its button and the frame, big and small rectangles that show
// which one is chosen.
struct LookOption {
    // The button takes the click; the three pictures are handed to MenuManager as the marks of the
    // choice.
    Button* button;
    Image *frame, *bigRect, *smallRect;
};
LookOption AddLookOption(World& w, SceneObject* parent, const char* name, const char* label, Vector2 position,
                         Color swatch) {
    // The layers are made from back to front: a frame of 124 by 64, a rectangle of 116 by 56 and a
    // button of 110 by 50. That leaves a rim of 4 units of frame and 3 of rectangle on each side.
    // Made in another order, the larger pictures would cover the button.
    LookOption o{};
    o.frame = Picture(w, parent, (std::string(name) + "Frame").c_str(), {0, 1}, position, {124, 64},
                      {1, 0.85f, 0.2f, 1});
    o.bigRect = Picture(w, parent, (std::string(name) + "BigRect").c_str(), {0, 1}, position, {116, 56}, swatch);
    o.button = Pressable(w, parent, name, label, {0, 1}, position, {110, 50}, swatch);
    // A child of the button, so it is drawn on top and moves with it as a thin strip near the
    // lower edge.
    o.smallRect = Picture(w, o.button->gameObject(), "SmallRect", {0.5f, 0}, {0, 4}, {60, 6}, {1, 0.85f, 0.2f, 1});
    return o;
}

// One stats bar: name, a slider without pointer and its value text.
void AddStatBar(World& w, SceneObject* parent, const char* name, float y, Slider*& bar, Text*& text) {
    // Bar and text are references to the caller's pointers, so this function fills the manager's
    // fields directly. The given name also prefixes the three widget names.
    Words(w, parent, (std::string(name) + "Name").c_str(), {0, 1}, {70, y}, {120, 28}, name, 20);
    auto* track = AddWidget<Image>(w, parent, (std::string(name) + "Bar").c_str(), {0, 1}, {210, y}, {160, 14});
    track->color = {0.2f, 0.22f, 0.28f, 1};
    track->raycastTarget = false;
    bar = track->gameObject()->AddComponent<Slider>();
    bar->interactable = false;
    text = Words(w, parent, (std::string(name) + "Text").c_str(), {0, 1}, {320, y}, {60, 28}, "0", 20);
}

// Fills the start page. Its buttons ask MenuManager for a state, except Settings, which opens its
// own panel and leaves the menu's state alone.
void AddStartPanel(World& w, SceneObject* panel, MenuManager* menu, SettingsManager* settings) {
    Words(w, panel, "Title", {0.5f, 0.5f}, {0, 190}, {900, 90}, "Police Patrol", 64);
    Words(w, panel, "Tagline", {0.5f, 0.5f}, {0, 120}, {900, 40},
          "Patrol the city, stop cars, write tickets, make arrests.", 26);
    Button* play = Pressable(w, panel, "PlayButton", "Start Patrol", {0.5f, 0.5f}, {0, 20}, {320, 72});
    // Marks the button for the Enter key, as the hint at the bottom of the page tells the player.
    play->primaryAction = true;
    if (Text* label = play->GetComponentInChildren<Text>()) label->fontSize = 32;
    play->onClick.Add([menu] { menu->GoTo(static_cast<int>(MenuManager::MenuState::Play)); });
    Pressable(w, panel, "GarageButton", "Garage", {0.5f, 0.5f}, {-170, -80}, {160, 56}, kGrey, Key::G)
        ->onClick.Add([menu] { menu->GoTo(static_cast<int>(MenuManager::MenuState::Garage)); });
    Pressable(w, panel, "OfficerButton", "Officer", {0.5f, 0.5f}, {0, -80}, {160, 56}, kGrey, Key::O)
        ->onClick.Add([menu] { menu->GoTo(static_cast<int>(MenuManager::MenuState::SelectOfficer)); });
    Pressable(w, panel, "RanksButton", "Ranks", {0.5f, 0.5f}, {170, -80}, {160, 56}, kGrey, Key::R)
        ->onClick.Add([menu] { menu->GoTo(static_cast<int>(MenuManager::MenuState::Rank)); });
    Pressable(w, panel, "SettingsButton", "Settings", {0.5f, 0.5f}, {0, -150}, {160, 56}, kGrey, Key::S)
        ->onClick.Add([settings] { settings->SettingsPanel(true); });
    Words(w, panel, "Hint", {0.5f, 0.5f}, {0, -220}, {900, 30},
          "Enter: Start Patrol   G: Garage   O: Officer   R: Ranks   S: Settings", 20);
}

// Fills the officer page, which has two forms: the normal one with stats and a back button, and
// the first choice with a prompt instead. Both are built here, and CustomizeManager receives the
// pointers it needs to switch between them.
void AddSelectOfficerPanel(World& w, SceneObject* panel, MenuManager* menu, CustomizeManager* customize) {
    Words(w, panel, "Title", {0.5f, 1}, {0, -40}, {700, 50}, "Choose your officer", 40);
    auto* looks = Picture(w, panel, "LookPanel", {0, 1}, {160, -220}, {280, 220}, kPanel)->gameObject();
    // Two columns at x = 75 and 205 lie 65 units either side of the middle of the 280 wide panel,
    // with the gender row above the skin row.
    const LookOption man = AddLookOption(w, looks, "MaleButton", "Man", {75, -50}, kGrey);
    const LookOption woman = AddLookOption(w, looks, "FemaleButton", "Woman", {205, -50}, kGrey);
    const LookOption light = AddLookOption(w, looks, "LightSkinButton", "Light", {75, -150}, {0.93f, 0.78f, 0.66f, 1});
    const LookOption dark = AddLookOption(w, looks, "DarkSkinButton", "Dark", {205, -150}, {0.42f, 0.28f, 0.2f, 1});
    // The flag is true for the left button of each row, man or light, and false for the right one.
    // Swapping the arguments would select the opposite look while the labels stayed the same.
    man.button->onClick.Add([menu] { menu->SelectGender(true); });
    woman.button->onClick.Add([menu] { menu->SelectGender(false); });
    light.button->onClick.Add([menu] { menu->SelectSkinColor(true); });
    dark.button->onClick.Add([menu] { menu->SelectSkinColor(false); });
    // The frames and rectangles are handed over one by one, so each option must go to its own set
    // of fields or the marks would show on the wrong button.
    menu->genderM_frame = man.frame, menu->genderM_bigRect = man.bigRect, menu->genderM_smallRect = man.smallRect;
    menu->genderF_frame = woman.frame, menu->genderF_bigRect = woman.bigRect, menu->genderF_smallRect = woman.smallRect;
    menu->skinW_frame = light.frame, menu->skinW_bigRect = light.bigRect, menu->skinW_smallRect = light.smallRect;
    menu->skinB_frame = dark.frame, menu->skinB_bigRect = dark.bigRect, menu->skinB_smallRect = dark.smallRect;

    Pressable(w, panel, "PreviousOfficerButton", "<", {0.5f, 0.5f}, {-170, 20}, {64, 64}, kBlue, Key::LeftArrow)
        ->onClick.Add([menu] { menu->SelectPrevious(); });
    Pressable(w, panel, "NextOfficerButton", ">", {0.5f, 0.5f}, {170, 20}, {64, 64}, kBlue, Key::RightArrow)
        ->onClick.Add([menu] { menu->SelectNext(); });

    Button* select = Pressable(w, panel, "SelectButton", "Select", {0.5f, 0}, {0, 110}, {260, 64}, kGreen);
    select->primaryAction = true;
    // One button serves both selecting and buying, so it makes one call. The manager holds the
    // button's text and image to show which of the two applies.
    select->onClick.Add([customize] { customize->BuyNewSkin(); });
    customize->selectText = select->GetComponentInChildren<Text>();
    customize->selectImage = select->GetComponent<Image>();
    // The same green the button is created with, so returning to the simple colour restores its
    // first look.
    customize->colorSimple = kGreen;

    // The stats of the shown uniform, and its bonus when premium.
    auto* stats = Picture(w, panel, "OfficerStatsPanel", {1, 0.5f}, {-220, 40}, {400, 220}, kPanel)->gameObject();
    Words(w, stats, "StatsTitle", {0.5f, 1}, {0, -24}, {360, 30}, "Officer stats", 24);
    AddStatBar(w, stats, "Health", -70, customize->healthBarStats, customize->healtTextStats);
    AddStatBar(w, stats, "Armor", -115, customize->armorBarStats, customize->armorTextStats);
    AddStatBar(w, stats, "Agility", -160, customize->agilityBarStats, customize->agilityTextStats);
    customize->officerStatsPanel = stats;

    // The first choice: no back button and no stats, only this line.
    auto* first = Picture(w, panel, "CustomSet", {1, 0.5f}, {-220, 40}, {400, 220}, kPanel)->gameObject();
    Words(w, first, "FirstChoiceText", {0.5f, 0}, {0, 45}, {380, 70}, "Pick a look and a uniform,\nthen press Select.",
          22);
    // A second set of bars with its own fields, because widgets belong to one panel and cannot be
    // shared with the stats panel.
    AddStatBar(w, first, "Health", -35, customize->healthBar, customize->healtText);
    AddStatBar(w, first, "Armor", -75, customize->armorBar, customize->armorText);
    AddStatBar(w, first, "Agility", -115, customize->agilityBar, customize->agilityText);
    customize->customSet = first;

    // Sits just under the stats panel: that one ends at y = 40 - 110 = -70 and this one begins at
    // -100 + 22 = -78.
    auto* bonus = Picture(w, panel, "BonusInfoPanel", {1, 0.5f}, {-220, -100}, {400, 44}, kPanel);
    customize->bonusEXPText = Words(w, bonus->gameObject(), "BonusEXPText", {0.5f, 0.5f}, {0, 0}, {380, 36}, "", 24);
    customize->bonusInfoPanel = bonus->gameObject();
    bonus->gameObject()->SetActive(false);

    Button* back = Pressable(w, panel, "BackButton", "Back", {0, 0}, {100, 60}, {140, 56}, kGrey, Key::Escape);
    back->onClick.Add([menu] { menu->GoBack(); });
    // The object is kept, and not the button, so the whole thing can be hidden during the first
    // choice.
    customize->backButton = back->gameObject();
    Words(w, panel, "Hint", {0.5f, 0}, {0, 40}, {900, 30}, "Left/Right: uniform   Enter: Select or Buy   Esc: Back",
          20);
}

void AddRankPanel(World& w, SceneObject* panel, MenuManager* menu) {
    Words(w, panel, "Title", {0.5f, 1}, {0, -40}, {700, 50}, "Ranks", 40);
    // Eight pictures centred on the page, 120 apart: the first at x = -420, the last at -420 + 840
    // = 420. The list index is the rank counted from 0, while the object names count from 1.
    for (int i = 0; i < 8; ++i) {
        auto* picture = Picture(w, panel, ("RankOfficer" + std::to_string(i + 1)).c_str(), {0.5f, 0.5f},
                                {-420.0f + 120.0f * static_cast<float>(i), -60}, {100, 200}, {0.2f, 0.25f, 0.4f, 1});
        menu->officersInRankMenu.push_back(picture);
    }
    Pressable(w, panel, "RankBackButton", "Back", {0, 0}, {100, 60}, {140, 56}, kGrey, Key::Escape)
        ->onClick.Add([menu] { menu->GoBack(); });
}

// Hangs the prompt on the canvas itself, so it can appear over whichever menu page is open.
void AddRateUsPanel(World& w, SceneObject* canvas, MenuManager* menu) {
    auto* box = Picture(w, canvas, "RateUsPanel", {0.5f, 0.5f}, {0, 0}, {620, 320}, {0.08f, 0.1f, 0.18f, 0.97f});
    box->raycastTarget = true;  // the menu below does not take clicks through the prompt
    SceneObject* panel = box->gameObject();
    auto* rate = panel->AddComponent<RateUsMenu>();
    rate->googlePlayLink = kStorePageAddress;
    Words(w, panel, "RateUsText", {0.5f, 1}, {0, -50}, {560, 60}, "Enjoying Police Patrol?\nRate us!", 28);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Star" + std::to_string(i + 1);
        Button* star = Pressable(w, panel, name.c_str(), std::to_string(i + 1).c_str(), {0.5f, 0.5f},
                                 {-180.0f + 90.0f * static_cast<float>(i), 10}, {72, 72}, {0.85f, 0.7f, 0.15f, 1});
        star->GetComponent<Image>()->sprite = rate->star_null;
        // Stars report a rating from 1 to 5, while their place in the list runs from 0 to 4. The
        // third star, i = 2, calls Highlight(3).
        star->onClick.Add([rate, i] { rate->Highlight(i + 1); });
        rate->stars.push_back(star);
    }
    rate->yesButton = Pressable(w, panel, "RateYesButton", "Rate", {0.5f, 0}, {-100, 50}, {170, 56}, kGreen);
    rate->yesButton->onClick.Add([rate] { rate->RateUsYes(); });
    rate->noButton = Pressable(w, panel, "RateNoButton", "Not now", {0.5f, 0}, {100, 50}, {170, 56}, kGrey);
    rate->noButton->onClick.Add([rate] { rate->RateUsNo(); });
    menu->rateUsPanel = panel;
    // Hidden last, after the manager has its pointer, since later code can reach the prompt only
    // through that field or the object tree.
    panel->SetActive(false);
}
}  // namespace

// The caller supplies the object that carries the menu components and the scene manager; the
// returned struct holds plain pointers and owns nothing.
MenuScreen BuildMenuScreen(World& w, SceneObject* menuObject, SceneManagement* scenes) {
    MenuScreen screen;
    // The stand under a showcase camera; the shown officer stands on it.
    SceneObject* stand = w.CreateObject("OfficerStand");
    Showcase(w, stand, 3.0f, "MenuCamera", {0, 1.6f, -4.2f}, {0, 1.0f, 0});
    stand->transform.SetRotation(Quaternion::Euler(0, 180, 0));  // facing the camera

    SceneObject* canvasObject = w.CreateObject("MenuCanvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 0.5f;
    w.CreateObject("EventSystem")->AddComponent<UIEventSystem>();
    auto* wallet = canvasObject->AddComponent<MoneyManager>();
    wallet->moneyText = Words(w, canvasObject, "MoneyText", {1, 1}, {-120, -36}, {220, 40}, "0", 28);

    // Lives until the function returns, so the components added below and the pointers set on them
    // all fall within one build scope.
    World::BuildScope scope(w);
    auto* customize = menuObject->AddComponent<CustomizeManager>();
    FillOfficerCatalogue(*customize);
    customize->spawnTransform = &stand->transform;
    customize->loadStats = LoadOfficerStats;
    customize->moneyMNG = wallet;
    customize->moneyText = wallet->moneyText;
    auto* menu = menuObject->AddComponent<MenuManager>();
    menu->sceneMNG = scenes;
    menu->customizeMNG = customize;
    // The two managers point at each other, so both must exist before the links are complete and
    // before the panels attach their clicks.
    customize->menuMNG = menu;
    for (const OfficerLook& look : OfficerLooks()) {
        // A reference to one of four lists, picked by skin and then by gender. It must stay a
        // reference, or the names would be added to a copy and lost.
        auto& pictures = look.white ? (look.female ? menu->whiteWomanRenderSprite : menu->whiteManRenderSprite)
                                    : (look.female ? menu->blackWomanRenderSprite : menu->blackManRenderSprite);
        // A picture's index equals its uniform set number, so the lists must be filled in set
        // order without gaps.
        for (int set = 0; set < UniformSetCount(); ++set) pictures.push_back(UniformAssetName(look, set) + "_sprite");
    }

    SceneObject* start = FullPanel(w, canvasObject, "StartPanel");
    SceneObject* select = FullPanel(w, canvasObject, "SelectOfficerPanel");
    AddSelectOfficerPanel(w, select, menu, customize);
    SceneObject* rank = FullPanel(w, canvasObject, "RankPanel");
    AddRankPanel(w, rank, menu);
    // Each number equals the entry's place in the list. States with a null panel, such as Play and
    // Garage, have no page on this canvas but keep their entry so the numbering holds.
    menu->menuPanels = {{"Start", start, 0},  {"SelectOfficer", select, 1}, {"Play", nullptr, 2},
                        {"None", nullptr, 3}, {"Customize", nullptr, 4},    {"Upgrade", nullptr, 5},
                        {"Rank", rank, 6},    {"Garage", nullptr, 7}};
    AddRateUsPanel(w, canvasObject, menu);
    // The settings panel comes last, over every menu panel.
    AddStartPanel(w, start, menu, AddSettings(w, canvasObject));
    // Added after the settings panel, so it lies above even that.
    AddStorageNotice(w, canvasObject);
    screen.menu = menu;
    screen.customize = customize;
    screen.rankPanel = rank;
    return screen;
}
