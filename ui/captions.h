#pragma once
// Captions on the play screen for what the player hears: a radio line for a few seconds after it starts,
// and the siren for as long as it sounds. Only when the player turned captions on.
#include <functional>
#include <string>
#include <string_view>

#include "platform/scene/scene.h"

class Text;
class UIManager;

class Captions : public Component {
public:
    static constexpr double kRadioSeconds = 4.0;  ///< real seconds: the result panels stop game time
    static constexpr const char* kSirenCaption = "[Siren wailing]";

    UIManager* uiMNG = nullptr;  ///< whose siren the siren line follows
    bool captionsOn = false;     ///< the player's option, read when created
    Text* radioLine = nullptr;
    Text* sirenLine = nullptr;
    SceneObject* radioPanel = nullptr;  ///< shown with its line; the line's own object when unset
    SceneObject* sirenPanel = nullptr;
    // Makes the two lines on the first frame (objects made earlier would renumber the city's).
    std::function<void(Captions&)> buildLines;

    void ShowCaption(std::string_view words);

private:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    SceneObject* RadioShown() const;
    SceneObject* SirenShown() const;
    double hideRadioAt_ = 0.0;
};
