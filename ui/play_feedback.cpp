/*
 * Keeps the play screen's text lines in step with the game. Update builds the four texts on the
 * first frame that has a hud, then refreshes speed, heading and wallet, follows a car that was
 * told to pull over, and looks for a press on a greyed option button. OptionApplied and the
 * watchers speak through ShowHint, which has one text and one countdown, so the newest hint
 * replaces the one before. Shown values are cached, so unchanged texts are not rewritten.
 */
#include "ui/play_feedback.h"

#include <cmath>
#include <cstdio>

#include "core/game_manager.h"
#include "core/save_keys.h"
#include "platform/input/input.h"
#include "platform/kits/vehicle_kit.h"
#include "platform/scene/camera.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "traffic/citizen_script.h"
#include "traffic/traffic_car.h"

namespace {
using Actions = InteractionManager::Actions;

Text* Line(World& w, SceneObject* parent, const char* name, Vector2 anchor, Vector2 position, Vector2 size,
           int fontSize) {
    SceneObject* o = w.CreateObject(name, &parent->transform);
    auto* t = o->AddComponent<Text>();
    t->anchorMin = t->anchorMax = anchor;
    t->anchoredPosition = position;
    t->sizeDelta = size;
    t->fontSize = fontSize;
    t->color = {1, 1, 1, 1};
    t->raycastTarget = false;  // read-outs never take a click meant for the city
    return t;
}

// Callers may run this every frame: a null text is skipped, and SetActive is called just when the
// state really changes.
void SetShown(Text* t, bool shown) {
    if (t && t->gameObject()->activeSelf() != shown) t->gameObject()->SetActive(shown);
}
}  // namespace

std::string PlayFeedback::Heading(Vector3 forward) {
    // A view straight up or down has no heading, so it reads as north.
    if (std::fabs(forward.x) < 1e-4f && std::fabs(forward.z) < 1e-4f) return "N 0°";
    int degrees = static_cast<int>(std::lround(std::atan2(forward.x, forward.z) * Mathf::Rad2Deg));
    // In C++ the remainder keeps the sign, hence the added turn: -90 stays -90, then becomes 270.
    degrees = (degrees % 360 + 360) % 360;
    static constexpr const char* kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    // Adding 22 centres each 45 degree sector on its point: 22 gives 44 / 45 = 0, N; 23 gives 1,
    // NE; 338 gives 8, which wraps to N.
    const int sector = ((degrees + 22) / 45) % 8;
    char line[16];
    std::snprintf(line, sizeof line, "%s %d\u00b0", kPoints[sector], degrees);
    return line;
}

void PlayFeedback::Build() {
    if (!hud) return;
    World& w = world();
    speedText = Line(w, hud, "SpeedText", {1, 0}, {-215, 272}, {370, 44}, 34);
    compassText = Line(w, hud, "CompassText", {0.5f, 1}, {0, -26}, {200, 34}, 26);
    walletText = Line(w, hud, "WalletText", {0.5f, 1}, {0, -58}, {360, 30}, 22);
    walletText->color = {1.0f, 0.9f, 0.45f, 1};
    hintText = Line(w, hud, "HintText", {0.5f, 0}, {0, 150}, {760, 36}, 26);
    hintText->color = {1.0f, 0.95f, 0.6f, 1};
    SetShown(speedText, false);
    SetShown(hintText, false);
}

void PlayFeedback::Update() {
    // Made on the first frame, after the scene's own objects, so the city's objects keep their ids.
    if (!GM) GM = GetComponent<GameManager>();
    if (!interaction) interaction = GetComponent<InteractionManager>();
    // speedText doubles as the mark that Build has run; without a hud it stays null and the next
    // frame tries again.
    if (!speedText && hud) Build();
    if (!speedText) return;
    UpdateSpeed();
    UpdateWallet();
    WatchPullOver();
    // Must run before RememberGreyed, which overwrites the last frame's greyed buttons that this
    // press is judged by.
    AnswerGreyedPress();
    RememberGreyed();
    if (hintLeft_ > 0.0f) {
        // Real time, so a hint also runs out while a panel holds the time scale at 0.
        hintLeft_ -= world().time.unscaledDeltaTime;
        if (hintLeft_ <= 0.0f) SetShown(hintText, false);
    }
}

void PlayFeedback::UpdateSpeed() {
    // Stays -1 when no vehicle gives a speed, which hides the line. For a helicopter just the
    // horizontal velocity counts, times 3.6 from metres per second: 10 reads as 36 km/h.
    float kmh = -1.0f;
    if (GM) {
        if (GM->inCar && GM->carController) kmh = GM->carController->speed;
        if (GM->inMotorcycle && GM->bikeControlScript) kmh = GM->bikeControlScript->speed;
        if (GM->inHelicopter && GM->helicopterObj)
            if (const auto* flight = GM->helicopterObj->GetComponent<HelicopterController>())
                kmh = std::sqrt(flight->velocity.x * flight->velocity.x + flight->velocity.z * flight->velocity.z) *
                      3.6f;
    }
    SetShown(speedText, kmh >= 0.0f);
    if (kmh >= 0.0f) {
        const int whole = static_cast<int>(std::lround(std::fabs(kmh)));
        if (whole != shownSpeed_) {
            shownSpeed_ = whole;
            speedText->text = std::to_string(whole) + " km/h";
        }
    }
    if (const Camera* camera = Camera::Main(world())) {
        const Vector3 f = camera->transform().forward();
        // Serves just to notice a change, so it may be negative; Heading wraps its own copy: -45
        // is shown as NW 315°.
        const int degrees = static_cast<int>(std::lround(std::atan2(f.x, f.z) * Mathf::Rad2Deg));
        if (degrees != shownHeading_) {
            shownHeading_ = degrees;
            compassText->text = Heading(f);
        }
    }
}

void PlayFeedback::UpdateWallet() {
    // The store is read a few times a second, not every frame.
    if (walletFrames_-- > 0 && shownMoney_ >= 0) return;
    // After a read, fifteen calls return early and the sixteenth reads again, as long as the money
    // shown is not negative.
    walletFrames_ = 15;
    const int money = PlayerPrefs::GetInt(SaveKeys::TotalMoney);
    const int experience = PlayerPrefs::GetInt(SaveKeys::TotalExperience);
    if (money == shownMoney_ && experience == shownExperience_) return;
    shownMoney_ = money;
    shownExperience_ = experience;
    char line[48];
    std::snprintf(line, sizeof line, "$%d   XP %d", money, experience);
    walletText->text = line;
}

void PlayFeedback::ShowHint(const std::string& line) {
    if (!hintText) return;
    hintText->text = line;
    SetShown(hintText, true);
    hintLeft_ = hintSeconds;
}

bool PlayFeedback::hintShown() const { return hintText && hintText->gameObject()->activeInHierarchy(); }

void PlayFeedback::OptionApplied(Actions action, TrafficCar* car, CitizenScript* person) {
    switch (action) {
        case Actions::PullOver:
            if (!car) return;
            // The id is kept, not the pointer, so a car destroyed on its way is found missing by
            // WatchPullOver instead of being touched. A second order replaces the first: one car
            // is watched at a time.
            pullingCar_ = car->gameObject()->id();
            pullWait_ = 0.0f;
            ShowHint("The car is pulling over");
            break;
        case Actions::ReturnCar: ShowHint("The car drives back into traffic"); break;
        case Actions::Ticket:
            if (person)
                ShowHint("Ticket written: " + std::to_string(person->tickets) + " tickets on the record");
            break;
        default: break;
    }
}

void PlayFeedback::WatchPullOver() {
    if (!pullingCar_) return;
    SceneObject* o = world().FindById(pullingCar_);
    TrafficCar* car = o ? o->GetComponent<TrafficCar>() : nullptr;
    if (!car || !o->activeInHierarchy()) {
        pullingCar_ = 0;
        return;
    }
    if (car->isPulledOver) {
        pullingCar_ = 0;
        ShowHint("The car stands at the kerb: click its driver");
        return;
    }
    // Still on its way to the kerb: the line stays up, until a long search gives it up.
    pullWait_ += world().time.unscaledDeltaTime;
    // After 40 real seconds the watch ends and the hint runs out by itself. Until then hintLeft_
    // is lifted back to 1 whenever it drops below, but just while the text is still this one, so
    // another hint keeps its own time.
    if (pullWait_ > 40.0f) pullingCar_ = 0;
    else if (hintLeft_ < 1.0f && hintText && hintText->text == "The car is pulling over")
        hintLeft_ = 1.0f;
}

std::string PlayFeedback::WhyUnusable(Actions action) const {
    switch (action) {
        case Actions::PullOver: return "The car is already pulled over";
        case Actions::ReturnCar: return "Pull the car over first";
        case Actions::Ticket: return "No law violations to ticket";
        case Actions::Arrest: {
            const int needed = interaction ? interaction->maxAdmissibleViolations : 3;
            return "Arrest needs " + std::to_string(needed) + " law violations";
        }
        default: return "Not possible now";
    }
}

void PlayFeedback::AnswerGreyedPress() {
    if (!interaction) return;
    const Input& in = world().input;
    Vector2 pointer;
    if (in.GetMouseButtonDown(0)) pointer = in.mousePosition();
    else if (in.touchCount() > 0 && in.GetTouch(0).phase == TouchPhase::Began) pointer = in.GetTouch(0).position;
    else
        return;
    Widget* hit = UIHitTest(world(), pointer);
    // The pointer may hit a label or picture inside the button, so the search goes up through the
    // parents.
    const Button* pressed = hit ? hit->GetComponentInParent<Button>() : nullptr;
    if (!pressed || pressed->IsInteractable()) return;
    // Only a button that was already greyed on screen: a tap that opened the panel this frame lands on
    // whatever button the panel put under the pointer.
    for (size_t i = 0; i < greyed_.size() && i < interaction->optionButtons.size(); ++i)
        if (interaction->optionButtons[i] == pressed && greyed_[i] != Actions::Nothing) {
            ShowHint(WhyUnusable(greyed_[i]));
            return;
        }
}

void PlayFeedback::RememberGreyed() {
    greyed_.fill(Actions::Nothing);
    const auto* options = interaction ? interaction->CurrentOptions() : nullptr;
    if (!options || !interaction->optionsShown()) return;
    // The shortest of the three lists sets the limit: 5 options on 6 buttons can fill slots 0 to
    // 4, and the rest stay Nothing.
    for (size_t i = 0; i < options->size() && i < interaction->optionButtons.size() && i < greyed_.size(); ++i)
        if (const Button* b = interaction->optionButtons[i]; b && b->isActiveAndEnabled() && !b->IsInteractable())
            greyed_[i] = (*options)[i].optionAction;
}
