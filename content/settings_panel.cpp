/*
 * Builds the settings panel and the accessibility page that opens from it, and ties their buttons
 * to the components that carry out each choice. AddSettings creates the manager first and stops
 * there without a canvas; otherwise it fills the panel, then adds the controls page and the
 * accessibility page. A press calls the manager or the page's component through a captured
 * pointer. Those components also receive the option buttons' images, in a fixed order per setting,
 * so that the chosen one can be coloured. Both panels are built active and hidden once they are
 * filled.
 */
#include "content/settings_panel.h"

#include <string>

#include "content/controls_panel.h"
#include "content/widgets.h"
#include "core/player_options.h"
#include "core/settings_manager.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "ui/controls_page.h"

namespace {
// Gives the button the shared 170 by 56 size; a caller that needs another one changes sizeDelta
// afterwards, as the accessibility rows do.
Button* Option(World& w, SceneObject* parent, const char* name, const char* label, Vector2 position) {
    Button* b = GreyButton(w, parent, name, label, {0.5f, 0.5f}, position, {170, 56});
    b->normalColor = {1, 1, 1, 1};  // the settings colour the image: the chosen option stands out
    if (Text* t = b->GetComponentInChildren<Text>()) {
        t->color = {1, 1, 1, 1};
        t->fontSize = 22;
    }
    return b;
}

// Lines ignore taps, so their 560-wide boxes cannot take a press meant for a button they overlap.
Text* Line(World& w, SceneObject* parent, const char* name, const char* text, Vector2 position, int fontSize) {
    auto* t = AddWidget<Text>(w, parent, name, {0.5f, 0.5f}, position, {560, 40});
    t->text = text;
    t->fontSize = fontSize;
    t->color = {1, 1, 1, 1};
    t->raycastTarget = false;
    return t;
}
// The sound and accessibility page: its own panel over the settings, opened by a button beside Close.
void AddAccessibilityPage(World& w, SceneObject* canvas, SettingsManager* settings, SceneObject* settingsPanel) {
    // At 760 by 420 the page covers the whole 640 by 380 settings panel beneath it.
    auto* box = AddWidget<Image>(w, canvas, "AccessibilityPanel", {0.5f, 0.5f}, {0, 0}, {760, 420});
    box->color = {0.08f, 0.1f, 0.18f, 0.97f};
    SceneObject* page = box->gameObject();
    auto* options = page->AddComponent<AccessibilitySettings>();
    options->page = page;
    options->back = settingsPanel;
    // The colours are copied while the page is built, so a later change to the manager's own does
    // not reach it.
    options->selected_Color = settings->selected_Color;
    options->nonSelected_Color = settings->nonSelected_Color;
    Line(w, page, "AccessibilityTitle", "Sound and accessibility", {0, 170}, 32);
    struct Row {
        const char* label;
        float y;
    };
    // The y values are repeated in the option calls below, and the two must be changed together.
    // Rows are 70 apart and buttons 52 high, which leaves 18 between them.
    constexpr Row kRows[4] = {{"City noises", 110}, {"Interface size", 40}, {"Colour-blind palette", -30},
                              {"Captions", -100}};
    for (const Row& row : kRows) {
        Text* t = Line(w, page, (std::string(row.label) + " Label").c_str(), row.label, {-225, row.y}, 22);
        // Narrowed from 560 so the label clears the buttons: centred at -225 it spans -355 to -95,
        // while the first column starts at -80.
        t->sizeDelta = {260, 40};
    }
    // Columns are centred at -10, 145 and 300. With buttons 140 wide that leaves gaps of 15, and
    // the last one ends at 370, just inside the page's edge at 380.
    const auto option = [&](const char* name, const char* label, int column, float y) {
        Button* b = Option(w, page, name, label, {-10.0f + 155.0f * static_cast<float>(column), y});
        b->GetComponent<Widget>()->sizeDelta = {140, 52};
        return b;
    };
    Button* noisesOn = option("CityNoisesOnButton", "On", 0, 110);
    Button* noisesOff = option("CityNoisesOffButton", "Off", 1, 110);
    noisesOn->onClick.Add([options] { options->ChooseCityNoises(true); });
    noisesOff->onClick.Add([options] { options->ChooseCityNoises(false); });
    // On comes first here, while the palette and caption pairs below put the button that passes
    // false first. The order has to match what the page's component expects.
    options->cityNoisesImages = {noisesOn->GetComponent<Image>(), noisesOff->GetComponent<Image>()};
    constexpr const char* kScaleNames[3] = {"InterfaceSmallButton", "InterfaceNormalButton", "InterfaceLargeButton"};
    constexpr const char* kScaleLabels[3] = {"Small", "Normal", "Large"};
    for (size_t i = 0; i < 3; ++i) {
        Button* b = option(kScaleNames[i], kScaleLabels[i], static_cast<int>(i), 40);
        // The value is copied into the handler, so each button keeps its own percentage. The
        // names, labels and kInterfaceScales share one index and must stay in the same order.
        const int percent = PlayerOptions::kInterfaceScales[i];
        b->onClick.Add([options, percent] { options->ChooseInterfaceScale(percent); });
        options->scaleImages[i] = b->GetComponent<Image>();
    }
    Button* usual = option("PaletteUsualButton", "Usual", 0, -30);
    Button* safe = option("PaletteColourBlindButton", "Colour-blind", 1, -30);
    usual->onClick.Add([options] { options->ChoosePalette(false); });
    safe->onClick.Add([options] { options->ChoosePalette(true); });
    options->paletteImages = {usual->GetComponent<Image>(), safe->GetComponent<Image>()};
    Button* captionsOff = option("CaptionsOffButton", "Off", 0, -100);
    Button* captionsOn = option("CaptionsOnButton", "On", 1, -100);
    captionsOff->onClick.Add([options] { options->ChooseCaptions(false); });
    captionsOn->onClick.Add([options] { options->ChooseCaptions(true); });
    options->captionsImages = {captionsOff->GetComponent<Image>(), captionsOn->GetComponent<Image>()};
    Button* back = Option(w, page, "AccessibilityBackButton", "Back", {0, -170});
    back->shortcut = Key::Escape;  // the settings' own Close is hidden while the page is open
    // Back is an action and not a choice, so it takes the unselected colour once and is not handed
    // over with the option images.
    back->GetComponent<Image>()->color = settings->nonSelected_Color;
    back->onClick.Add([options] { options->Open(false); });
    page->SetActive(false);

    // Sits left of Close in the panel's bottom row: this button spans -295 to -125, Close -85 to
    // 85 and Controls 125 to 295, all within the panel's half width of 320.
    Button* open = Option(w, settingsPanel, "AccessibilityButton", "Accessibility", {-210, -145});
    open->GetComponent<Image>()->color = settings->nonSelected_Color;
    open->onClick.Add([options] { options->Open(true); });
}
}  // namespace

SettingsManager* AddSettings(World& w, SceneObject* canvas, SceneObject* host) {
    World::BuildScope scope(w);
    auto* settings = (host ? host : w.CreateObject("SettingsManager"))->AddComponent<SettingsManager>();
    // A scene without a canvas still gets a working manager, but its panel pointer and image lists
    // are not filled in here.
    if (!canvas) return settings;
    auto* box = AddWidget<Image>(w, canvas, "SettingsPanel", {0.5f, 0.5f}, {0, 0}, {640, 380});
    box->color = {0.08f, 0.1f, 0.18f, 0.97f};
    SceneObject* panel = box->gameObject();
    Line(w, panel, "SettingsTitle", "Settings", {0, 150}, 34);
    Line(w, panel, "QualityText", "Quality", {0, 95}, 24);
    constexpr const char* kQualityNames[3] = {"QualityLowButton", "QualityMediumButton", "QualityHighButton"};
    constexpr const char* kQualityLabels[3] = {"Low", "Medium", "High"};
    for (int i = 0; i < 3; ++i) {
        // Centres fall at -190, 0 and 190, so buttons 170 wide stand 20 apart.
        Button* b = Option(w, panel, kQualityNames[i], kQualityLabels[i],
                           {-190.0f + 190.0f * static_cast<float>(i), 45});
        b->onClick.Add([settings, i] { settings->SetQualityLevel(i); });
        // The index is also the level passed to SetQualityLevel, so image 0 belongs to Low and
        // image 2 to High.
        settings->qualityImages[static_cast<size_t>(i)] = b->GetComponent<Image>();
    }
    Line(w, panel, "FrameRateText", "Frame rate", {0, -15}, 24);
    constexpr const char* kRateNames[3] = {"FrameRate30Button", "FrameRate60Button", "FrameRateDeviceButton"};
    constexpr const char* kRateLabels[3] = {"30 FPS", "60 FPS", "Display rate"};
    for (size_t i = 0; i < 3; ++i) {
        Button* b = Option(w, panel, kRateNames[i], kRateLabels[i], {-190.0f + 190.0f * static_cast<float>(i), -65});
        // The rate comes from the manager's own table, whose order the names and labels above must
        // follow.
        const int rate = SettingsManager::kFrameRates[i];
        b->onClick.Add([settings, rate] { settings->SetTargetFrame(rate); });
        settings->frameRateImages[i] = b->GetComponent<Image>();
    }
    Button* close = Option(w, panel, "SettingsCloseButton", "Close", {0, -145});
    close->shortcut = Key::Escape;
    close->GetComponent<Image>()->color = settings->nonSelected_Color;
    close->onClick.Add([settings] { settings->SettingsPanel(false); });
    ControlsPage* controls = AddControlsPage(w, canvas, panel);
    Button* keys = Option(w, panel, "ControlsButton", "Controls", {210, -145});
    keys->GetComponent<Image>()->color = settings->nonSelected_Color;
    keys->onClick.Add([controls] { controls->Open(true); });
    settings->settingsPanel = panel;
    AddAccessibilityPage(w, canvas, settings, panel);
    panel->SetActive(false);
    return settings;
}
