#pragma once
// Colours as the logic sets them and the presenters draw them: linear 0..1 channels.

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};
