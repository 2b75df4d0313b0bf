#pragma once
// The settings' controls page: every action with its first key, moved by clicking its button and
// pressing the new key. A key another action already has where this one is read is refused, with the
// reason on the page; the keys are stored in the preference store and the defaults can come back.
#include <array>
#include <string>

#include "platform/kits/key_bindings.h"
#include "platform/scene/scene.h"

class Button;
class KeyCapture;
class Text;

class ControlsPage : public Component {
public:
    static constexpr size_t kActions = static_cast<size_t>(GameAction::Count);

    SceneObject* page = nullptr;          ///< the controls page
    SceneObject* settingsPage = nullptr;  ///< the page it opens from and goes back to
    Text* message = nullptr;
    KeyCapture* capture = nullptr;
    std::array<Text*, kActions> keyTexts{};  ///< each action's key, on its button

    void Open(bool open);
    // Waits for the next key for the action; Escape (or the pad's B) leaves it as it was.
    void Listen(GameAction action);
    // The key pressed while listening.
    void Take(Key key);
    void RestoreDefaults();
    // The buttons' labels from the table as it stands.
    void Refresh();

    bool listening() const;
    GameAction listeningFor() const { return action_; }
    const std::string& lastMessage() const { return message_; }

private:
    void Awake() override;
    void Say(std::string text);

    GameAction action_ = GameAction::Count;
    std::string message_;
};
