#pragma once
// Widget builders the scenes share.
#include <string>

#include "platform/base/color.h"
#include "platform/base/math.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

class World;
class SceneObject;
class Button;
class Text;
class StorageNotice;

// A grey button with its label filling it, anchored to one point of its parent.
Button* GreyButton(World& world, SceneObject* parent, const char* name, const char* label, Vector2 anchor,
                   Vector2 position, Vector2 size);

// A white label that lets clicks through.
Text* Words(World& world, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
            const std::string& text, int fontSize = 22);

// A button in a colour, its label white at that size; shortcut presses it from the keyboard.
Button* ColourButton(World& world, SceneObject* parent, const char* name, const char* label, Vector2 anchor,
                     Vector2 position, Vector2 size, Color color, int fontSize, Key shortcut = Key::None);

// The line at the top of a screen that tells the player while progress cannot be saved; canvas holds it.
StorageNotice* AddStorageNotice(World& world, SceneObject* canvas);

// A widget of kind W on a new object under parent, anchored to one point of it, at position and of size.
template <class W>
W* AddWidget(World& w, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size) {
    SceneObject* o = w.CreateObject(name, parent ? &parent->transform : nullptr);
    auto* widget = o->AddComponent<W>();
    widget->anchorMin = widget->anchorMax = anchor;
    widget->anchoredPosition = position;
    widget->sizeDelta = size;
    return widget;
}
