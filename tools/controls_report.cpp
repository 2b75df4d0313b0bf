/*
 * Lets a console script work a game controller and read back what the controls look like
 * afterwards. RegisterControlsTools puts both halves in place: the pad command writes button state
 * into the world's input, and DescribeControls builds the "controls" section afresh from the
 * bindings, the preferences, the input and the controls page. The two meet only in the world they
 * are given.
 */
#include "tools/controls_report.h"

#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/kits/key_bindings.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "platform/ui/ui.h"
#include "tools/console.h"
#include "tools/state_report.h"
#include "ui/controls_page.h"

namespace {
using Result = Console::Result;

// Changes input state and runs no frame itself, so a script has to let frames pass before it
// checks an effect. PadButton::Count is refused even when the word parses, since it is no button.
Console::Result PadCommand(Console::Context& c, const std::vector<std::string>& a) {
    PadButton b{};
    if (a.size() != 2 || !ParsePadButton(a[0], b) || b == PadButton::Count ||
        (a[1] != "down" && a[1] != "up" && a[1] != "press"))
        return c.console.Error(c, "usage: pad BUTTON down|up|press (BUTTON like A, B, Start, LB, RT, Up, StickUp)");
    if (a[1] == "press") c.world.input.PressPadButton(b);
    else
        c.world.input.SetPadButton(b, a[1] == "down");
    return Result::Ok;
}
}  // namespace

Value DescribeControls(World& w) {
    Value v = Value::MakeObject();
    Value actions = Value::MakeObject();
    for (const KeyBinding& b : KeyBindings()) {
        Value row = Value::MakeObject();
        Value keys = Value::MakeArray(), pads = Value::MakeArray();
        for (Key k : b.keys)
            if (k != Key::None) keys.Append(std::string(KeyName(k)));
        for (PadButton p : b.pads)
            if (p != kNoPad) pads.Append(std::string(PadButtonName(p)));
        row.Set("keys", std::move(keys));
        row.Set("pad", std::move(pads));
        // The preference text as stored, set beside the keys and buttons in use so that a script
        // can compare the two.
        row.Set("stored", w.prefs().GetString(BindingPreferenceKey(b.action)));
        actions.Set(std::string(b.id), std::move(row));
    }
    v.Set("actions", std::move(actions));
    v.Set("padUsedLast", w.input.padUsedLast());
    v.Set("padNavigates", PadNavigates(w));
    const Button* focus = FocusedButton(w);
    v.Set("padFocus", focus ? Value(focus->gameObject()->name) : Value());
    // Without a ControlsPage in the world these three keys are left out, so a path to them is
    // absent, not null.
    if (auto* page = w.FindObjectOfType<ControlsPage>(true)) {
        v.Set("pageShown", page->page && page->page->activeInHierarchy());
        // BindingOf is asked only while the page listens; otherwise the value is null.
        v.Set("listening", page->listening() ? Value(std::string(BindingOf(page->listeningFor()).id)) : Value());
        v.Set("message", page->lastMessage());
    }
    return v;
}

void RegisterControlsTools() {
    StateReport::AddSection("controls", DescribeControls);
    Console::AddCommand("pad", "pad BUTTON down|up|press",
                        "holds, releases or taps a game controller button (A B X Y Back Start LB RB LT RT L3 R3, "
                        "the d-pad Up Down Left Right, the left stick StickUp StickDown StickLeft StickRight)",
                        PadCommand);
}
