#pragma once
// Widget builders the scenes share.
#include "platform/base/math.h"
#include "platform/scene/scene.h"
#include "platform/scene/world.h"

class World;
class SceneObject;
class Button;
class StorageNotice;

// A grey button with its label filling it, anchored to one point of its parent.
Button* GreyButton(World& world, SceneObject* parent, const char* name, const char* label, Vector2 anchor,
                   Vector2 position, Vector2 size);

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
