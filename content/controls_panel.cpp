/*
 * Builds the settings' controls page as one panel: a title, a label and a key button for each
 * entry of the binding table, a message line and two buttons at the foot. A press on a key button
 * passes its action to the page, which holds pointers to the key texts and the message line made
 * here.
 */
#include "content/controls_panel.h"

#include <string>

#include "content/widgets.h"
#include "platform/kits/key_bindings.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "ui/controls_page.h"

namespace {
constexpr Color kPanel{0.08f, 0.1f, 0.18f, 0.98f};
constexpr Color kKey{0.16f, 0.35f, 0.75f, 1};
constexpr Color kGrey{0.3f, 0.3f, 0.35f, 1};
constexpr int kRowsPerColumn = 9;
}  // namespace

ControlsPage* AddControlsPage(World& w, SceneObject* canvas, SceneObject* settingsPage) {
    World::BuildScope scope(w);
    auto* box = AddWidget<Image>(w, canvas, "ControlsPanel", {0.5f, 0.5f}, {0, 0}, {1060, 620});
    box->color = kPanel;
    SceneObject* panel = box->gameObject();
    auto* page = panel->AddComponent<ControlsPage>();
    page->page = panel;
    page->settingsPage = settingsPage;
    page->capture = panel->AddComponent<KeyCapture>();
    Words(w, panel, "ControlsTitle", {0.5f, 0.5f}, {0, 268}, {600, 44}, "Controls", 34);
    for (const KeyBinding& b : KeyBindings()) {
        // The action's number, not the loop position, places the row and indexes keyTexts, so it
        // must count from 0 and stay inside that array.
        const auto i = static_cast<int>(b.action);
        // Numbers 0 to 8 go left, later ones right. Action 10 gives 10 % 9 = 1: right column, y =
        // 159. From 18 on, rows would overlap.
        const float column = i < kRowsPerColumn ? -260.0f : 260.0f;
        const float y = 205.0f - 46.0f * static_cast<float>(i % kRowsPerColumn);
        const std::string id(b.id);
        Words(w, panel, ("Controls" + id + "Text").c_str(), {0.5f, 0.5f}, {column - 70, y}, {300, 40},
              std::string(b.name), 20);
        Button* key = ColourButton(w, panel, ("Controls" + id + "Button").c_str(),
                                   std::string(KeyName(b.keys[0])).c_str(), {0.5f, 0.5f}, {column + 150, y}, {140, 40},
                                   kKey, 20);
        // A copy, so the handler keeps no reference to the loop's binding.
        const GameAction action = b.action;
        key->onClick.Add([page, action] { page->Listen(action); });
        page->keyTexts[static_cast<size_t>(i)] = key->GetComponentInChildren<Text>();
    }
    page->message = Words(w, panel, "ControlsMessage", {0.5f, 0.5f}, {0, -218}, {1000, 40}, "", 22);
    ColourButton(w, panel, "ControlsDefaultsButton", "Restore defaults", {0.5f, 0.5f}, {-120, -268}, {220, 48}, kGrey,
                 20)
        ->onClick.Add([page] { page->RestoreDefaults(); });
    ColourButton(w, panel, "ControlsBackButton", "Back", {0.5f, 0.5f}, {120, -268}, {220, 48}, kGrey, 20, Key::Escape)
        ->onClick.Add([page] { page->Open(false); });
    panel->SetActive(false);
    return page;
}
