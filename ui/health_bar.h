#pragma once
// The officer's health on the play screen: a bar that empties and turns red as he is hurt.
#include <cstdint>

#include "platform/scene/scene.h"

class Image;
class Text;

class OfficerHealthBar : public Component {
public:
    Image* fill = nullptr;  ///< its fillAmount is the share of health left
    Text* label = nullptr;  ///< the health as a number

private:
    void LateUpdate() override;
    int shown_ = -1;
    std::uint64_t officerId_ = 0;  // the officer found last
};
