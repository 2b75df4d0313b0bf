#include "content/settings_panel.h"

#include <string>

#include "content/controls_panel.h"
#include "content/widgets.h"
#include "core/settings_manager.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "ui/controls_page.h"

namespace {
Button* Option(World& w, SceneObject* parent, const char* name, const char* label, Vector2 position) {
    Button* b = GreyButton(w, parent, name, label, {0.5f, 0.5f}, position, {170, 56});
    b->normalColor = {1, 1, 1, 1};  // the settings colour the image: the chosen option stands out
    if (Text* t = b->GetComponentInChildren<Text>()) {
        t->color = {1, 1, 1, 1};
        t->fontSize = 22;
    }
    return b;
}

Text* Line(World& w, SceneObject* parent, const char* name, const char* text, Vector2 position, int fontSize) {
    auto* t = AddWidget<Text>(w, parent, name, {0.5f, 0.5f}, position, {560, 40});
    t->text = text;
    t->fontSize = fontSize;
    t->color = {1, 1, 1, 1};
    t->raycastTarget = false;
    return t;
}
}  // namespace

SettingsManager* AddSettings(World& w, SceneObject* canvas, SceneObject* host) {
    World::BuildScope scope(w);
    auto* settings = (host ? host : w.CreateObject("SettingsManager"))->AddComponent<SettingsManager>();
    if (!canvas) return settings;
    auto* box = AddWidget<Image>(w, canvas, "SettingsPanel", {0.5f, 0.5f}, {0, 0}, {640, 380});
    box->color = {0.08f, 0.1f, 0.18f, 0.97f};
    SceneObject* panel = box->gameObject();
    Line(w, panel, "SettingsTitle", "Settings", {0, 150}, 34);
    Line(w, panel, "QualityText", "Quality", {0, 95}, 24);
    constexpr const char* kQualityNames[3] = {"QualityLowButton", "QualityMediumButton", "QualityHighButton"};
    constexpr const char* kQualityLabels[3] = {"Low", "Medium", "High"};
    for (int i = 0; i < 3; ++i) {
        Button* b = Option(w, panel, kQualityNames[i], kQualityLabels[i],
                           {-190.0f + 190.0f * static_cast<float>(i), 45});
        b->onClick.Add([settings, i] { settings->SetQualityLevel(i); });
        settings->qualityImages[static_cast<size_t>(i)] = b->GetComponent<Image>();
    }
    Line(w, panel, "FrameRateText", "Frame rate", {0, -15}, 24);
    constexpr const char* kRateNames[3] = {"FrameRate30Button", "FrameRate60Button", "FrameRateDeviceButton"};
    constexpr const char* kRateLabels[3] = {"30 FPS", "60 FPS", "Display rate"};
    for (size_t i = 0; i < 3; ++i) {
        Button* b = Option(w, panel, kRateNames[i], kRateLabels[i], {-190.0f + 190.0f * static_cast<float>(i), -65});
        const int rate = SettingsManager::kFrameRates[i];
        b->onClick.Add([settings, rate] { settings->SetTargetFrame(rate); });
        settings->frameRateImages[i] = b->GetComponent<Image>();
    }
    Button* close = Option(w, panel, "SettingsCloseButton", "Close", {-95, -145});
    close->shortcut = Key::Escape;
    close->GetComponent<Image>()->color = settings->nonSelected_Color;
    close->onClick.Add([settings] { settings->SettingsPanel(false); });
    ControlsPage* controls = AddControlsPage(w, canvas, panel);
    Button* keys = Option(w, panel, "ControlsButton", "Controls", {95, -145});
    keys->GetComponent<Image>()->color = settings->nonSelected_Color;
    keys->onClick.Add([controls] { controls->Open(true); });
    settings->settingsPanel = panel;
    panel->SetActive(false);
    return settings;
}
