#include "content/widgets.h"

#include "platform/ui/ui.h"
#include "platform/scene/world.h"
#include "ui/ui_manager.h"

Button* GreyButton(World& w, SceneObject* parent, const char* name, const char* label, Vector2 anchor,
                   Vector2 position, Vector2 size) {
    SceneObject* o = w.CreateObject(name, parent ? &parent->transform : nullptr);
    auto* image = o->AddComponent<Image>();
    image->anchorMin = image->anchorMax = anchor;
    image->anchoredPosition = position;
    image->sizeDelta = size;
    image->color = UIManager::kButtonGrey;
    auto* button = o->AddComponent<Button>();
    button->normalColor = UIManager::kButtonGrey;
    auto* t = w.CreateObject("Label", &o->transform)->AddComponent<Text>();
    t->text = label;
    t->anchorMin = {0, 0};
    t->anchorMax = {1, 1};
    t->sizeDelta = {0, 0};
    t->raycastTarget = false;
    t->color = {0.05f, 0.05f, 0.1f, 1};
    return button;
}
