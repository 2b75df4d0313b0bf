#pragma once
// Interface widgets. A widget is shown while its object is active in the hierarchy.
#include <string>

#include "platform/scene.h"

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// A line of text; colour tags such as <color=#ff0000>…</color> are kept in the text for the presenter.
class Text : public Component {
public:
    std::string text;
    Color color;
    int fontSize = 24;
    bool isShown() const { return isActiveAndEnabled(); }
};
