#pragma once
// Widget builders the scenes share.
#include "platform/base/math.h"

class World;
class SceneObject;
class Button;
class StorageNotice;

// A grey button with its label filling it, anchored to one point of its parent.
Button* GreyButton(World& world, SceneObject* parent, const char* name, const char* label, Vector2 anchor,
                   Vector2 position, Vector2 size);

// The line at the top of a screen that tells the player while progress cannot be saved; canvas holds it.
StorageNotice* AddStorageNotice(World& world, SceneObject* canvas);
