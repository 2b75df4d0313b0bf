/*
 * Builds the buttons, labels and notice line that scenes share, each as new objects with their
 * anchors, size and colours set. ColourButton starts from GreyButton and recolours the result,
 * while Words goes through the AddWidget template.
 */
#include "content/widgets.h"

#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "ui/storage_notice.h"
#include "ui/ui_manager.h"

Button* GreyButton(World& w, SceneObject* parent, const char* name, const char* label, Vector2 anchor, Vector2 position,
                   Vector2 size) {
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
    // Anchors at opposite corners with no extra size make the label follow the button's size.
    t->anchorMin = {0, 0};
    t->anchorMax = {1, 1};
    t->sizeDelta = {0, 0};
    // The label covers the whole button, so it must not take the pointer hits meant for the image
    // beneath.
    t->raycastTarget = false;
    t->color = {0.05f, 0.05f, 0.1f, 1};
    return button;
}

Text* Words(World& w, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
            const std::string& text, int fontSize) {
    auto* t = AddWidget<Text>(w, parent, name, anchor, position, size);
    t->text = text;
    t->fontSize = fontSize;
    t->color = {1, 1, 1, 1};
    t->raycastTarget = false;
    return t;
}

Button* ColourButton(World& w, SceneObject* parent, const char* name, const char* label, Vector2 anchor,
                     Vector2 position, Vector2 size, Color color, int fontSize, Key shortcut) {
    Button* b = GreyButton(w, parent, name, label, anchor, position, size);
    // GreyButton set both colours to grey; they change together so that the image and the button's
    // normal state agree.
    b->GetComponent<Image>()->color = b->normalColor = color;
    b->shortcut = shortcut;
    if (Text* t = b->GetComponentInChildren<Text>()) {
        t->color = {1, 1, 1, 1};
        t->fontSize = fontSize;
    }
    return b;
}

StorageNotice* AddStorageNotice(World& w, SceneObject* canvas) {
    auto* t = w.CreateObject("StorageNotice", &canvas->transform)->AddComponent<Text>();
    // Anchored to the middle of the top edge, so the negative y below moves the line down into the
    // screen.
    t->anchorMin = t->anchorMax = {0.5f, 1};
    t->anchoredPosition = {0, -24};
    t->sizeDelta = {1000, 32};
    t->fontSize = 22;
    t->color = {1, 0.85f, 0.35f, 1};
    t->raycastTarget = false;
    auto* notice = canvas->AddComponent<StorageNotice>();
    notice->noticeText = t;
    return notice;
}
