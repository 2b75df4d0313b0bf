#pragma once
// Builders the scenes' 3D templates share: a child placed in its parent, a drawn shape on an object.
#include "platform/base/color.h"
#include "platform/base/math.h"
#include "platform/scene/camera.h"
#include "platform/scene/render.h"
#include "platform/scene/world.h"

inline SceneObject* Child(World& w, SceneObject* parent, const char* name, Vector3 local = {}) {
    SceneObject* o = w.CreateObject(name, &parent->transform);
    o->transform.SetLocalPosition(local);
    return o;
}

// A showcase: a grey floor plate side metres across under stand, and a camera at eye looking at target.
inline SceneObject* Showcase(World& w, SceneObject* stand, float side, const char* cameraName, Vector3 eye,
                             Vector3 target) {
    auto* floor = w.CreateObject("Floor", &stand->transform)->AddComponent<Renderer>();
    floor->look = LookKind::Plain;
    floor->size = {side, 0.1f, side};
    floor->material().color = {0.3f, 0.3f, 0.34f, 1};
    SceneObject* camera = w.CreateObject(cameraName);
    camera->AddComponent<Camera>();
    camera->transform.SetPosition(eye);
    camera->transform.SetRotation(Quaternion::LookRotation(target - eye, Vector3::up()));
    return camera;
}

inline Renderer* Shape(SceneObject* o, LookKind look, Vector3 size, Color color) {
    auto* r = o->AddComponent<Renderer>();
    r->look = look;
    r->size = size;
    r->material().color = color;
    return r;
}
