#pragma once
// The panels of a menu-like screen (the main menu, the garage): one panel per state, the current one
// shown, the state before it kept for going back.
#include <string>
#include <vector>

#include "platform/scene/scene.h"

struct MenuPanel {
    std::string name;
    SceneObject* panel = nullptr;
    int state = 0;
};

// Hides the current state's panel and shows next's through show(state, shown). Moving to the state
// already current only shows its panel again and returns false; a real move returns true.
template <class Show>
bool MoveToPanel(int next, int& current, int& previous, Show&& show) {
    if (next == current) {
        show(next, true);
        return false;
    }
    show(current, false);
    previous = current;
    show(next, true);
    current = next;
    return true;
}

// The same by panel name: each panel of that name is shown, and the last one's state becomes current.
template <class Show>
void MoveToNamedPanel(const std::vector<MenuPanel>& panels, const std::string& name, int& current, int& previous,
                      Show&& show) {
    for (const MenuPanel& p : panels) {
        if (p.name != name) continue;
        if (p.state != current) {
            show(current, false);
            previous = current;
            current = p.state;
        }
        if (p.panel) p.panel->SetActive(true);
    }
}
