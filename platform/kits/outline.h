#pragma once
// A highlight drawn around an object's renderers while the component is enabled and its object active.
// The logic switches it; presenters read it.
#include "platform/base/color.h"
#include "platform/scene/scene.h"

class Outline : public Component {
public:
    Color color{1.0f, 0.8f, 0.0f, 1.0f};
    float width = 4.0f;  ///< pixels on screen

    bool isShown() const { return isActiveAndEnabled(); }
};
