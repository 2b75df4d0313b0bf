#pragma once
// Builders the scenes' 3D templates share: a child placed in its parent, a drawn shape on an object.
#include "platform/base/color.h"
#include "platform/base/math.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

inline SceneObject* Child(World& w, SceneObject* parent, const char* name, Vector3 local = {}) {
    SceneObject* o = w.CreateObject(name, &parent->transform);
    o->transform.SetLocalPosition(local);
    return o;
}

inline Renderer* Shape(SceneObject* o, LookKind look, Vector3 size, Color color) {
    auto* r = o->AddComponent<Renderer>();
    r->look = look;
    r->size = size;
    r->material().color = color;
    return r;
}
