#pragma once
// The notice the player sees while progress does not reach the disk: its text is shown while the
// preference store's writes fail and hidden once they succeed again. Each time it appears it logs one
// line, so a failing disk is in the log once per episode, not once a frame.
#include <string_view>

#include "platform/scene/scene.h"

class PreferenceStore;
class Text;

class StorageNotice : public Component {
public:
    static constexpr std::string_view kMessage =
        "Progress can't be saved right now - it will be saved when the disk is writable again.";

    Text* noticeText = nullptr;  ///< scene data: the widget that shows kMessage; its object is shown and hidden

    bool shown() const;

private:
    void Awake() override;
    void OnDestroy() override;
    void OnWritesFailingChanged(bool failing);
    void Show(bool failing);

    PreferenceStore* store_ = nullptr;  // the store listened to, until destroyed
};
