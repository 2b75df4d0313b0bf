/*
 * Runs rebinding as a two-state exchange held in action_: Count means idle, and another value is
 * the action waiting for a key. Listen sets it, and the capture's key event reaches Take, which
 * uses it up. An accepted key changes the binding table first, then the stored preferences, then
 * the labels that Refresh reads back from the table.
 */
#include "ui/controls_page.h"

#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"

void ControlsPage::Awake() {
    if (capture) capture->onKey.Add([this](Key key) { Take(key); });
    Refresh();
}

void ControlsPage::Open(bool open) {
    if (capture) capture->listening = false;
    action_ = GameAction::Count;
    if (page) page->SetActive(open);
    if (settingsPage) settingsPage->SetActive(!open);
    Say(open ? "Click an action, then press its new key" : "");
    Refresh();
}

void ControlsPage::Listen(GameAction action) {
    action_ = action;
    if (capture) capture->listening = true;
    Say("Press a key for " + std::string(BindingOf(action).name) + " (Esc keeps " +
        std::string(KeyName(BindingOf(action).keys[0])) + ")");
}

void ControlsPage::Take(Key key) {
    const GameAction action = action_;
    // Cleared before the early returns, so a refused key or Escape also ends the wait and the
    // action must be clicked again.
    action_ = GameAction::Count;
    if (action == GameAction::Count) return;
    if (key == Key::Escape) {
        Say(std::string(BindingOf(action).name) + " keeps " + std::string(KeyName(BindingOf(action).keys[0])));
        return;
    }
    const RebindResult result = RebindKey(action, key);
    // A refused key is not stored, but its message is still shown.
    if (result.accepted) SaveKeyBinding(world().prefs(), action);
    Say(result.message);
    Refresh();
}

void ControlsPage::RestoreDefaults() {
    if (capture) capture->listening = false;
    action_ = GameAction::Count;
    ResetKeyBindings(world().prefs());
    Say("Default keys restored");
    Refresh();
}

void ControlsPage::Refresh() {
    for (size_t i = 0; i < kActions; ++i)
        if (keyTexts[i]) keyTexts[i]->text = std::string(KeyName(BindingOf(static_cast<GameAction>(i)).keys[0]));
}

bool ControlsPage::listening() const { return capture && capture->listening && action_ != GameAction::Count; }

void ControlsPage::Say(std::string text) {
    message_ = std::move(text);
    if (message) message->text = message_;
}
