/*
 * Lets console scripts act on the world as a player would, through the pointer, touches and
 * buttons, and read back what the officer is dealing with. RegisterEnforcementConsole adds the
 * commands, the "interaction" report section and, through RegisterScriptSelectors, words such as
 * "reported" that stand for an object. A tap goes from those words to an object, then to a point
 * in the world, a pixel and a click. The commands run frames before they report success, so the
 * next script line sees a world that has already taken the input. A badly formed line gives Error,
 * which stops the script, while a well-formed one that finds nothing to press mostly gives Fail.
 */
#include "tools/enforcement_console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "city/character_navigation_controller.h"
#include "city/crosswalk.h"
#include "core/clickable_object.h"
#include "missions/main_map.h"
#include "missions/mission_manager.h"
#include "platform/base/device.h"
#include "platform/base/field_table.h"
#include "platform/kits/crowd_kit.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "tools/console.h"
#include "tools/pedestrian_report.h"
#include "tools/player_hands.h"
#include "tools/state_report.h"
#include "traffic/citizen_script.h"
#include "traffic/interaction_manager.h"
#include "traffic/parked_car.h"
#include "traffic/radar_script.h"
#include "traffic/traffic_car.h"
#include "ui/ui_manager.h"

// ---------------------------------------------------------------- tap and click

namespace {
using Result = Console::Result;
using Args = std::vector<std::string>;

// A left click at a pixel, as a player's, seen by the next frames.
void ClickAt(World& w, Vector2 pixel) {
    PlayerHands::PressPointer(w, pixel);
    w.RunFrames(2);
}

// ResolveObject reports how many words it took, and the tap is refused unless that is the whole
// line: if it takes two words of three, the third makes it a usage error. An object that cannot be
// found is an Error too, not a Fail, so it ends the script.
Result Tap(Console::Context& c, const Args& a) {
    size_t used = 0;
    SceneObject* target = c.console.ResolveObject(a, 0, &used);
    if (!target || used != a.size()) return c.console.Error(c, "usage: tap OBJECT (an id, a name or nearest TAG)");
    if (!Camera::Main(c.world)) return c.console.Error(c, "there is no camera to tap through");
    const Vector3 aim = PlayerHands::AimPoint(*target);
    std::optional<Vector2> pixel = PlayerHands::ScreenPointOf(c.world, aim);
    if (!pixel) {
        // Turn the officer's camera towards the target first, as a player would.
        if (PlayerHands::TurnCameraTowards(c.world, aim)) c.world.Frame();
        // The pixel has to be worked out again, because the turn and the frame after it have
        // changed the view. If the point is still off screen, the tap fails without clicking.
        pixel = PlayerHands::ScreenPointOf(c.world, aim);
        if (!pixel) return c.console.Fail(c, "tap: " + target->name + " is not on screen");
    }
    ClickAt(c.world, *pixel);
    return Result::Ok;
}

Result TapScreen(Console::Context& c, const Args& a) {
    if (a.size() != 2) return c.console.Error(c, "usage: tap-screen X Y (pixels, origin bottom left)");
    // ParseLiteral turns a bare word into a string, so "tap-screen left 10" is caught by the
    // isNumber test. The range test is written as "within the limit", which a NaN would fail as
    // well.
    const Value x = Console::ParseLiteral(a[0]), y = Console::ParseLiteral(a[1]);
    // A pixel past a float's range would turn infinite in the cast; no screen is a million pixels wide.
    auto pixel = [](const Value& v) { return v.isNumber() && std::fabs(v.AsReal()) <= 1e6; };
    if (!pixel(x) || !pixel(y)) return c.console.Error(c, "usage: tap-screen X Y (pixels, origin bottom left)");
    ClickAt(c.world, {static_cast<float>(x.AsReal()), static_cast<float>(y.AsReal())});
    return Result::Ok;
}

// A press on a shown widget's centre, moved by (dx, dy) pixels over ten frames and let go, by the mouse or
// a finger: the way a player turns the instrument wheel.
Result DragWidget(Console::Context& c, const Args& a) {
    const char* usage = "usage: drag WIDGET DX DY [touch] (pixels, up and right positive)";
    if (a.size() != 3 && !(a.size() == 4 && a[3] == "touch")) return c.console.Error(c, usage);
    const Value dx = Console::ParseLiteral(a[1]), dy = Console::ParseLiteral(a[2]);
    auto pixels = [](const Value& v) { return v.isNumber() && std::fabs(v.AsReal()) <= 1e5; };
    if (!pixels(dx) || !pixels(dy)) return c.console.Error(c, usage);
    std::vector<Widget*> widgets;
    c.world.FindObjectsOfType(widgets);
    const Widget* widget = nullptr;
    // The search does not stop at the first match: when several shown widgets share the name, the
    // last one in the list is dragged.
    for (const Widget* w : widgets)
        if (w->gameObject()->name == a[0] && w->isShown()) widget = w;
    if (!widget) return c.console.Fail(c, "drag: " + a[0] + " is not shown");
    // The start is taken once, before the first frame, so a widget that moves or turns under the
    // drag does not bend the path.
    const Vector2 from =
        widget->ScreenRect(c.world.device().screenWidth(), c.world.device().screenHeight()).center();
    const Vector2 by{static_cast<float>(dx.AsReal()), static_cast<float>(dy.AsReal())};
    const bool touch = a.size() == 4;
    constexpr int kSteps = 10;
    Vector2 last = from;
    // Twelve frames in all: step 0 presses at the centre, steps 1 to 10 move, and step 11 lets go.
    // The clamp keeps step 11 at the end point. With DX 50 the pointer advances 5 pixels a step,
    // reaches 50 at step 10 and is released there without a further move.
    for (int i = 0; i <= kSteps + 1; ++i) {
        const float t = static_cast<float>(std::min(i, kSteps)) / kSteps;
        const Vector2 at{from.x + by.x * t, from.y + by.y * t};
        if (touch) {
            const TouchPhase phase = i == 0 ? TouchPhase::Began : i > kSteps ? TouchPhase::Ended : TouchPhase::Moved;
            // The touch carries its movement since the previous frame, which is why last is
            // updated at the end of the loop. It is zero on the first step, where last is still
            // the start, and on the release.
            c.world.input.SetTouches({Touch{0, at, {at.x - last.x, at.y - last.y}, phase}});
        } else {
            c.world.input.SetMousePosition(at);
            // The button is down for steps 0 to 10 and goes up at step 11, matching the Ended
            // phase of the touch.
            c.world.input.SetMouseButton(0, i <= kSteps);
        }
        last = at;
        c.world.Frame();
    }
    // Empties the touch list after the frame that showed the Ended phase, so the closing frame
    // runs with no finger set.
    if (touch) c.world.input.SetTouches({});
    c.world.Frame();
    return Result::Ok;
}

// The forms are tried in order: an option, a map point or mission, then a plain button. Only
// two-word lines reach the first two, so "click option" on its own looks for a button called
// "option", and other two-word lines end in the usage error.
Result Click(Console::Context& c, const Args& a) {
    if (a.size() == 2 && a[0] == "option") {
        // An unknown action name is a mistake in the script and gives Error. The other refusals
        // depend on what is on screen at that moment and give Fail. A click that went through gets
        // one frame to take effect.
        switch (PlayerHands::ClickOption(c.world, a[1])) {
            case PlayerHands::Click::Done: c.world.Frame(); return Result::Ok;
            case PlayerHands::Click::UnknownAction:
                return c.console.Error(
                    c, "usage: click option ACTION (PullOver, ReturnCar, CheckInfo, Ticket, Arrest, ...)");
            case PlayerHands::Click::NothingShown: return c.console.Fail(c, "click option: no options are shown");
            case PlayerHands::Click::NotUsable:
                return c.console.Fail(c, "click option: " + a[1] + " is shown but not usable");
            case PlayerHands::Click::NotAmongOptions:
                return c.console.Fail(c, "click option: " + a[1] + " is not among the options shown");
        }
    }
    if (a.size() == 2 && (a[0] == "map-point" || a[0] == "map-mission")) {
        const Value n = Console::ParseLiteral(a[1]);
        if (!n.isNumber()) return c.console.Error(c, "usage: click map-point N | click map-mission INDEX");
        long long point = n.AsInt();
        if (a[0] == "map-mission") {
            // The point whose marker offers that catalogue entry, as a player reads it off the map.
            point = -1;
            // With no mission manager or no map the loop does not run, point stays -1 and the
            // command fails. Otherwise the index of the matching entry is the point: if missionsId
            // holds 4, 7, 2, then "map-mission 7" gives point 1. When an entry appears twice, the
            // later point is taken.
            const MainMap* map = MissionManager::instance ? MissionManager::instance->mainMap : nullptr;
            for (size_t i = 0; map && i < map->missionsId.size(); ++i)
                if (map->missionsId[i] == n.AsInt()) point = static_cast<long long>(i);
            if (point < 0) return c.console.Fail(c, "click map-mission: no map point offers mission " + a[1]);
        }
        // Both map forms end here with a button name built from the point, such as "MapPoint1".
        // The buttons in the scene must keep this naming for the command to find them.
        const std::string name = "MapPoint" + std::to_string(point);
        if (!PlayerHands::ClickButton(c.world, name))
            return c.console.Fail(c, "click map-point: " + name + " is not shown");
        c.world.Frame();
        return Result::Ok;
    }
    if (a.size() != 1) return c.console.Error(c, "usage: click WIDGET | click option ACTION | click map-point N");
    // A label of several words comes in quotes ("60 FPS").
    std::string_view widget = a[0];
    // Strips one pair of quotes, so "60 FPS" goes from eight characters to six. The size test
    // comes first because front and back need a non-empty text, and because a lone quote mark
    // would otherwise count as both ends of a pair. The failure message below still shows the word
    // as it was given.
    if (widget.size() >= 2 && widget.front() == '"' && widget.back() == '"')
        widget = widget.substr(1, widget.size() - 2);
    if (!PlayerHands::ClickButton(c.world, widget))
        return c.console.Fail(c, "click: no shown, usable button named or labelled " + a[0]);
    c.world.Frame();
    return Result::Ok;
}

// An option on screen: the manager's entry and the button showing it.
struct ShownOption {
    // Both pointers are borrowed from the manager for the length of one report. The field rows
    // below follow them without a test, so both must be set before the fields are written.
    const InteractionManager::Option* option = nullptr;
    const Button* button = nullptr;
};

constexpr FieldRow<ShownOption> kShownOptionFields[] = {
    Derived<ShownOption>("name", [](const ShownOption& o) -> Value { return o.option->optionName; }),
    Derived<ShownOption>(
        "action", [](const ShownOption& o) -> Value { return InteractionManager::ActionName(o.option->optionAction); }),
    Derived<ShownOption>("usable", [](const ShownOption& o) -> Value { return o.button->IsInteractable(); }),
};

// A missing panel counts as not shown.
bool Shown(const SceneObject* o) { return o && o->activeInHierarchy(); }
// A missing label gives null, which a script can tell apart from a label that is there but empty.
Value TextOf(const Text* t) { return t ? Value(t->text) : Value(); }

// What the officer is dealing with and the options on screen for it.
constexpr FieldRow<InteractionManager> kInteractionFields[] = {
    Derived<InteractionManager>(
        "target", [](const InteractionManager& m) -> Value { return InteractionManager::TypeName(m.interactsWith); }),
    Derived<InteractionManager>("selected",
                                [](const InteractionManager& m) -> Value {
                                    // The id of the selected object, or null when nothing is
                                    // selected. It is a report id, so a script can hand it to a
                                    // command that takes an object.
                                    const SceneObject* selected = m.selectedClickable
                                                                      ? m.selectedClickable->gameObject()
                                                                      : nullptr;
                                    return selected ? Value(static_cast<long long>(selected->id())) : Value();
                                }),
    Derived<InteractionManager>("optionsShown", [](const InteractionManager& m) -> Value { return m.optionsShown(); }),
    Derived<InteractionManager>(
        "options",
        [](const InteractionManager& m) -> Value {
            Value options = Value::MakeArray();
            if (const auto* list = m.CurrentOptions(); list && m.optionsShown()) {
                // Option i is shown by button i, so the loop stops at the end of the shorter list.
                for (size_t i = 0; i < list->size() && i < m.optionButtons.size(); ++i) {
                    const Button* b = m.optionButtons[i];
                    // Options whose button is off are skipped and the rest move up, so a report
                    // index is not always the manager's index. With three options and the second
                    // button off, "options.1" is the third option.
                    if (!b->isActiveAndEnabled()) continue;
                    options.Append(WriteFields(ShownOption{&(*list)[i], b}, kShownOptionFields));
                }
            }
            return options;
        }),
};

// The radar gun's panel: the reading a player sees, as a number while it is one.
constexpr FieldRow<InteractionManager> kRadarFields[] = {
    Derived<InteractionManager>("shown", [](const InteractionManager& m) -> Value { return Shown(m.radarPanel); }),
    Derived<InteractionManager>(
        "reading",
        [](const InteractionManager& m) -> Value {
            // These rows use radarScript without a test; DescribeInteraction writes them only when
            // it is set. A missing text reads as an empty string.
            const std::string shown = m.radarScript->numbersText ? m.radarScript->numbersText->text : std::string();
            long long reading = 0;
            const auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), reading);
            // It is a number only if the whole text was read as one: "57" gives 57, while "57 x"
            // stops early and an empty text does not parse, so both stay text. A script should
            // expect either type here.
            return ec == std::errc() && end == shown.data() + shown.size() ? Value(reading) : Value(shown);
        }),
    Derived<InteractionManager>(
        "unit", [](const InteractionManager& m) -> Value { return m.radarScript->KM_Mode ? "km/h" : "mph"; }),
    Derived<InteractionManager>("lit",
                                [](const InteractionManager& m) -> Value {
                                    const Text* numbers = m.radarScript->numbersText;
                                    // Lit means any colour other than exactly opaque white. A
                                    // missing text counts as not lit.
                                    return numbers && !(numbers->color == Color{1, 1, 1, 1});
                                }),
};

// The driver's papers, as the info panel shows them.
constexpr FieldRow<UIManager> kInfoFields[] = {
    Derived<UIManager>("shown", [](const UIManager& ui) -> Value { return Shown(ui.infoPanel); }),
    Derived<UIManager>("name", [](const UIManager& ui) -> Value { return TextOf(ui.infoNameText); }),
    Derived<UIManager>("law", [](const UIManager& ui) -> Value { return TextOf(ui.infoLawText); }),
    Derived<UIManager>("tickets", [](const UIManager& ui) -> Value { return TextOf(ui.infoTicketText); }),
};

// Without an InteractionManager the section is an empty object, so the paths below it are absent
// and ReadPath returns false for them.
Value DescribeInteraction(World& w) {
    Value v = Value::MakeObject();
    auto* manager = w.FindObjectOfType<InteractionManager>();
    if (!manager) return v;
    WriteFieldsInto(*manager, v, kInteractionFields);
    // The radar and the info panel are written only where the scene has them.
    if (manager->radarScript) v.Set("radar", WriteFields(*manager, kRadarFields));
    // The cast gives null both when uiMNG is null and when it is some other type; either way
    // "info" is left out.
    if (auto* ui = dynamic_cast<UIManager*>(manager->uiMNG)) v.Set("info", WriteFields(*ui, kInfoFields));
    return v;
}
}  // namespace

// Declared here because RegisterEnforcementConsole calls it, while its definition comes after the
// helpers further down.
void RegisterScriptSelectors();

// Commands and selector words go into tables that Console keeps as static, not per console, so
// this has to run before a script uses them.
void RegisterEnforcementConsole() {
    Console::AddCommand("tap", "tap OBJECT",
                        "taps an object through the camera and the pointer, as a player would (the camera turns to "
                        "it first when it is off screen)",
                        Tap);
    Console::AddCommand("tap-screen", "tap-screen X Y", "taps the screen at a pixel (origin bottom left)", TapScreen);
    Console::AddCommand("drag", "drag WIDGET DX DY [touch]",
                        "presses a shown widget's centre with the mouse (or a finger), moves it by DX DY pixels "
                        "over ten frames and lets go",
                        DragWidget);
    Console::AddCommand("click", "click WIDGET | click option ACTION | click map-point N | click map-mission INDEX",
                        "clicks a shown, usable button by its object name or label, the option button that now "
                        "shows that action, the mission map's point N (from 0), or the point offering that "
                        "catalogue entry",
                        Click);
    StateReport::AddSection("interaction", DescribeInteraction);
    RegisterScriptSelectors();
}

// ---------------------------------------------------------------- object words for scripts

namespace {
// The nearest car to the object tagged Player that passes pick, or null when none does. Without a
// player the distance is measured from a default Vector3. Callers must test for null before they
// ask for the gameObject.
template <class Pick>
TrafficCar* NearestCar(World& w, Pick&& pick) {
    SceneObject* player = w.FindWithTag("Player");
    const Vector3 from = player ? player->transform.position() : Vector3{};
    std::vector<TrafficCar*> cars;
    w.FindObjectsOfType(cars);
    TrafficCar* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (TrafficCar* car : cars) {
        // The test comes before the distance, so a closer car that fails it cannot hide a farther
        // one that passes.
        if (!pick(*car)) continue;
        const float d = Vector3::Distance(car->transform().position(), from);
        // Strictly less, so of two cars at the same distance the one found first is kept.
        if (d < bestDistance) {
            bestDistance = d;
            best = car;
        }
    }
    return best;
}

// The nearest pedestrian to the officer that passes the test; null when none does.
template <class Pick>
SceneObject* NearestPedestrian(World& w, Pick pick) {
    Vector3 from;
    if (SceneObject* player = w.FindWithTag("Player")) from = player->transform.position();
    std::vector<CitizenScript*> people;
    w.FindObjectsOfType(people);
    SceneObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (CitizenScript* p : people) {
        // People without isCitizen are dropped here, so the selectors below need not test for it.
        // That holds for the stopped and crosswalk words as well.
        if (!p->isCitizen || !pick(*p)) continue;
        const float d = Vector3::Distance(p->transform().position(), from);
        if (d < bestDistance) {
            bestDistance = d;
            best = p->gameObject();
        }
    }
    return best;
}

// Walking on the sidewalk: a walker on the road or already knocked down makes a poor first tap.
bool Walking(const CitizenScript& p) {
    // Someone without a navigation controller counts as not walking, so the selectors that use
    // this test pass them over.
    const auto* walker = p.characterNavControl;
    return walker && !walker->isDead && walker->currentState == CharacterNavigationController::State::MoveState;
}
}  // namespace

// Selectors search the world anew when they are called, so the same word can name another object a
// line later. Once isStopped is set on a pedestrian, "wanted-pedestrian" moves on to someone else
// and "stopped-pedestrian" starts to match. A script that must stay with one object should keep
// its id.
void RegisterScriptSelectors() {
    Console::AddObjectSelector("wanted-pedestrian", [](World& w) {
        return NearestPedestrian(w, [](const CitizenScript& p) { return p.isCriminal && !p.isStopped && Walking(p); });
    });
    // Three violations are enough and two are not. isCriminal is not looked at, so one pedestrian
    // can answer to this word and to "wanted-pedestrian".
    Console::AddObjectSelector("arrestable-pedestrian", [](World& w) {
        return NearestPedestrian(
            w, [](const CitizenScript& p) { return p.lawViolations >= 3 && !p.isStopped && Walking(p); });
    });
    // By the crosswalks: one waiting at the kerb of a red one, one walking over a crossing.
    Console::AddObjectSelector("waiting-pedestrian", [](World& w) {
        return NearestPedestrian(w, [](const CitizenScript& p) {
            const auto* agent = p.GetComponent<CrowdWalker>();
            return agent && agent->waitingAtRed() && !p.isStopped;
        });
    });
    // Only a crosswalk that cars drive over on a green of their own.
    Console::AddObjectSelector("crossing-pedestrian", [](World& w) {
        return NearestPedestrian(w, [&w](const CitizenScript& p) {
            const auto* agent = p.GetComponent<CrowdWalker>();
            // A negative crossing means the walker is on none. It is tested first so that
            // CarsDriveOverCrossing gets a real index.
            return agent && agent->crossing() >= 0 && !p.isStopped && Walking(p) &&
                   CarsDriveOverCrossing(w, agent->crossing());
        });
    });
    Console::AddObjectSelector("stopped-pedestrian", [](World& w) {
        return NearestPedestrian(w, [](const CitizenScript& p) { return p.isStopped; });
    });
    // Repeats the search of NearestCar because that one handles TrafficCar, and parked cars are
    // another type. The distance rule and the null result are the same.
    Console::AddObjectSelector("illegally-parked", [](World& w) -> SceneObject* {
        SceneObject* player = w.FindWithTag("Player");
        const Vector3 from = player ? player->transform.position() : Vector3{};
        std::vector<ParkedCar*> cars;
        w.FindObjectsOfType(cars);
        SceneObject* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        for (ParkedCar* car : cars) {
            // What makes a car count as illegally parked is just that regularCar is not set.
            if (car->regularCar) continue;
            const float d = Vector3::Distance(car->transform().position(), from);
            if (d < bestDistance) {
                bestDistance = d;
                best = car->gameObject();
            }
        }
        return best;
    });
    Console::AddObjectSelector("reported", [](World& w) -> SceneObject* {
        // A wanted car on the move: one standing in a jam would keep a script waiting.
        TrafficCar* car = NearestCar(w, [](const TrafficCar& c) {
            // The speed must be above 10, so a car at exactly 10 is passed over. Police cars are
            // excluded by tag even if enemyCar is set on them.
            return c.enemyCar && !c.CompareTag("PoliceCar") && c.moveCar && c.speed > 10.0f;
        });
        return car ? car->gameObject() : nullptr;
    });
    // enemyCar is not tested, so a wanted car can be picked here too. A script that needs an
    // ordinary driver has to check for itself.
    Console::AddObjectSelector("moving-car", [](World& w) -> SceneObject* {
        TrafficCar* car = NearestCar(w, [](const TrafficCar& c) {
            // Driving in traffic: a car already told to pull over is not the next one a player picks.
            return !c.CompareTag("PoliceCar") && c.moveCar && c.enabled() && c.speed > 10.0f && !c.isPullingNow &&
                   !c.isPulledOver;
        });
        return car ? car->gameObject() : nullptr;
    });
    // Takes the nearest car with isPulledOver, whether or not it has a driver script. Cars still
    // on their way to the kerb, with just isPullingNow set, do not match.
    Console::AddObjectSelector("pulled-over", [](World& w) -> SceneObject* {
        TrafficCar* car = NearestCar(w, [](const TrafficCar& c) { return c.isPulledOver; });
        return car ? car->gameObject() : nullptr;
    });
    // The driver test is part of the pick, so this need not be the driver of the car that
    // "pulled-over" names. If the nearest stopped car, at 5, has no driverScript and another at 12
    // has one, "pulled-over" gives the first car and this word the second car's driver. The
    // distance is measured to the car, not to the driver.
    Console::AddObjectSelector("pulled-over-driver", [](World& w) -> SceneObject* {
        TrafficCar* car = NearestCar(w, [](const TrafficCar& c) { return c.isPulledOver && c.driverScript; });
        return car ? car->driverScript->gameObject() : nullptr;
    });
}
