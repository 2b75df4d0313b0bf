#pragma once
// The officer's health on the play screen: a bar that empties and turns red as he is hurt.
#include "platform/scene/scene.h"

class Image;
class Text;

class OfficerHealthBar : public Component {
public:
    Image* fill = nullptr;  ///< its fillAmount is the share of health left
    Text* label = nullptr;  ///< the health as a number

private:
    void LateUpdate() override;
    SceneObject* Officer();
    SceneObject* officer_ = nullptr;  // kept while it stays the active "Player": the search walks every object
    int shown_ = -1;
};
