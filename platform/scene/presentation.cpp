/*
 * Keeps one program-wide list of enabled marks, which marks join and leave through their enable
 * and disable hooks. Role lookups scan it, comparing the world too because marks of every world
 * share the list.
 */
#include "platform/scene/presentation.h"

#include <algorithm>
#include <vector>

namespace {
// Enabled marks, in the order they were enabled: a handful, so a HUD can look them up every frame.
std::vector<ShownAs*> g_marks;
}  // namespace

void ShownAs::OnEnable() { g_marks.push_back(this); }

void ShownAs::OnDisable() { std::erase(g_marks, this); }

SceneObject* MarkShownAs(SceneObject* object, ScreenRole role) {
    if (object) object->AddComponent<ShownAs>()->role = role;
    return object;
}

SceneObject* FindShown(const World& world, ScreenRole role) {
    for (ShownAs* m : g_marks)
        if (m->role == role && &m->world() == &world && !m->isDestroyed() && m->isActiveAndEnabled())
            return m->gameObject();
    return nullptr;
}

void FindAllShown(const World& world, ScreenRole role, std::vector<SceneObject*>& out) {
    out.clear();
    for (ShownAs* m : g_marks)
        if (m->role == role && &m->world() == &world && !m->isDestroyed() && m->isActiveAndEnabled())
            out.push_back(m->gameObject());
}

// Reads the object's own components instead of the list, so an enabled mark counts even while the
// object is inactive, unlike in FindShown.
bool IsShownAs(const SceneObject& object, ScreenRole role) {
    for (const auto& c : object.components())
        if (const auto* m = dynamic_cast<const ShownAs*>(c.get());
            m && m->role == role && m->enabled() && !m->isDestroyed())
            return true;
    return false;
}
