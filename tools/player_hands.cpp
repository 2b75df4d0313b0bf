/*
 * Carries out a player's actions on behalf of code: aiming and teleporting write the camera and
 * the officer directly, firing and pointing go through the world's input, and buttons are found in
 * the scene and clicked. Direct changes and clicks are passed to RunRecorder as they happen,
 * because the input tap does not see them; a new direct action needs its own note, while input
 * presses need none.
 */
#include "tools/player_hands.h"

#include <cmath>
#include <vector>

#include "platform/base/device.h"
#include "platform/input/input.h"
#include "platform/kits/character_kit.h"
#include "platform/kits/key_bindings.h"
#include "platform/physics/physics.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/ui/ui.h"
#include "tools/replay.h"
#include "traffic/interaction_manager.h"

namespace {
Vector2 ScreenSize(World& w) {
    return {static_cast<float>(w.device().screenWidth()), static_cast<float>(w.device().screenHeight())};
}

// The option button showing the action, or null.
Button* OptionButton(World& world, std::string_view action, PlayerHands::Click& why) {
    // `why` is set on each way out, so callers can hand it on. A missing manager gives
    // UnknownAction just as an unreadable action name does.
    auto* manager = world.FindObjectOfType<InteractionManager>();
    InteractionManager::Actions wanted{};
    if (!manager || !InteractionManager::ParseAction(action, wanted)) {
        why = PlayerHands::Click::UnknownAction;
        return nullptr;
    }
    const auto* options = manager->CurrentOptions();
    if (!manager->optionsShown() || !options) {
        why = PlayerHands::Click::NothingShown;
        return nullptr;
    }
    // Option i is shown by button i, so the loop stops at the shorter list. A hidden button lets
    // the search go on to a later option with the same action, but a shown one that cannot be used
    // ends it with NotUsable.
    for (size_t i = 0; i < options->size() && i < manager->optionButtons.size(); ++i) {
        if ((*options)[i].optionAction != wanted) continue;
        Button* b = manager->optionButtons[i];
        if (!b || !b->isActiveAndEnabled()) continue;  // a stop or release button the state hides
        if (!b->IsInteractable()) {
            why = PlayerHands::Click::NotUsable;
            return nullptr;
        }
        why = PlayerHands::Click::Done;
        return b;
    }
    why = PlayerHands::Click::NotAmongOptions;
    return nullptr;
}
}  // namespace

Vector3 PlayerHands::AimPoint(const SceneObject& target) {
    // The collider's centre is in its own local space, so its transform takes it to the world.
    if (auto* col = target.GetComponentInChildren<Collider>()) return col->transform().TransformPoint(col->center);
    return target.transform.position() + Vector3::up();
}

std::optional<Vector2> PlayerHands::ScreenPointOf(World& world, Vector3 point) {
    Camera* cam = Camera::Main(world);
    if (!cam || !cam->IsVisible(point, ScreenSize(world))) return std::nullopt;
    return cam->WorldToScreenPoint(point, ScreenSize(world));
}

bool PlayerHands::TurnCameraTowards(World& world, Vector3 point) {
    return TurnCameraTowards(world.FindObjectOfType<ThirdPersonCamera>(), point);
}

bool PlayerHands::TurnCameraTowards(ThirdPersonCamera* orbit, Vector3 point) {
    if (!orbit || !orbit->target) return false;
    const Vector3 d = point - orbit->target->position();
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // A point straight above or below the orbit target has no heading, so the camera stays as it
    // is and nothing is recorded; the result is still true.
    if (flat < 1e-3f) return true;
    // Yaw is measured from +z towards +x: a point offset by (3, 0, 3) gives 45 degrees, with flat
    // about 4.24.
    orbit->yaw = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
    // The view line through the point, so it lies in the middle of the screen (a pointer's jump to a
    // tapped pixel reads as a drag and may have tipped the camera down to its limit).
    orbit->pitch = orbit->PitchThrough(flat, d.y);
    RunRecorder::NoteTurn(orbit->world(), orbit->yaw, orbit->pitch);
    return true;
}

bool PlayerHands::AimAt(World& world, const SceneObject& target) {
    return TurnCameraTowards(world, AimPoint(target));
}

void PlayerHands::PullTrigger(World& world) { world.input.PressKey(BindingOf(GameAction::Fire).keys[0]); }

void PlayerHands::PressPointer(World& world, Vector2 pixel) {
    world.input.SetMousePosition(pixel);
    world.input.ClickMouse(0);
}

bool PlayerHands::ClickButton(World& world, std::string_view nameOrLabel) {
    std::vector<Button*> buttons;
    world.FindObjectsOfType(buttons);
    for (Button* b : buttons) {
        if (b->gameObject()->name != nameOrLabel && ButtonLabel(*b) != nameOrLabel) continue;
        if (!b->IsInteractable()) continue;
        // Noted before the click: the note counts the buttons of that name as they stand now, and
        // a click may change them.
        RunRecorder::NotePress(world, *b);
        b->Click();
        return true;
    }
    return false;
}

PlayerHands::Click PlayerHands::ClickOption(World& world, std::string_view action) {
    Click why = Click::Done;
    if (Button* b = OptionButton(world, action, why)) {
        RunRecorder::NotePress(world, *b);
        b->Click();
    }
    return why;
}

bool PlayerHands::OptionUsable(World& world, std::string_view action) {
    Click why = Click::Done;
    return OptionButton(world, action, why) != nullptr;
}

bool PlayerHands::TeleportNear(World& world, const SceneObject& target) {
    SceneObject* player = world.FindWithTag("Player");
    if (!player) return false;
    const Vector3 at = target.transform.position() + target.transform.right() * 2.0f;
    player->transform.SetPosition(at);
    RunRecorder::NotePlace(world, at);
    // Equals minus twice the target's right direction, flattened so the officer stays upright.
    // When the target lies with its right side straight up or down, nothing is left to look along
    // and the old rotation stays.
    Vector3 look = target.transform.position() - at;
    look.y = 0;
    if (look.sqrMagnitude() > 1e-6f) {
        const Quaternion facing = Quaternion::LookRotation(look);
        player->transform.SetRotation(facing);
        RunRecorder::NoteFace(world, facing);
    }
    // The camera turns with the officer, so "forward" walks towards the object.
    if (auto* cam = world.FindObjectOfType<ThirdPersonCamera>()) {
        cam->yaw = player->transform.eulerAngles().y;
        RunRecorder::NoteTurn(world, cam->yaw, cam->pitch);
    }
    return true;
}
