#pragma once
// The play screen's read-outs and answers: the speed while driving or flying, the heading the view
// faces, the wallet and experience, and one short hint line that answers the player's last action
// (a car pulling over, a ticket written, a greyed option button pressed and why it is greyed).
#include <array>
#include <cstdint>
#include <string>

#include "platform/scene/scene.h"
#include "traffic/interaction_manager.h"

class GameManager;
class Text;
class TrafficCar;
class CitizenScript;

class PlayFeedback : public Component {
public:
    SceneObject* hud = nullptr;  ///< the play screen's canvas; the read-outs are made under it on the first frame
    GameManager* GM = nullptr;
    InteractionManager* interaction = nullptr;
    float hintSeconds = 4.0f;  ///< real seconds a hint stays up

    Text* speedText = nullptr;    ///< "42 km/h", shown in a vehicle
    Text* compassText = nullptr;  ///< "NE 45°", where the view faces
    Text* walletText = nullptr;   ///< "$1250   XP 340"
    Text* hintText = nullptr;     ///< the hint line, shown while a hint is up

    // The option button of buttonID was pressed on this car and person (read before the action ran).
    void OptionApplied(InteractionManager::Actions action, TrafficCar* car, CitizenScript* person);
    // Shows a hint line for hintSeconds.
    void ShowHint(const std::string& line);
    // Why the option of this action cannot be used now, in a few words.
    std::string WhyUnusable(InteractionManager::Actions action) const;
    bool hintShown() const;

    // Compass point and whole degrees clockwise from north (+z, east +x) of a view's forward.
    static std::string Heading(Vector3 forward);

protected:
    void Update() override;

private:
    void Build();
    void UpdateSpeed();
    void UpdateWallet();
    void WatchPullOver();
    void AnswerGreyedPress();
    void RememberGreyed();
    std::array<InteractionManager::Actions, 8> greyed_{};  // the option buttons greyed at the end of last frame
    float hintLeft_ = 0.0f;
    std::uint64_t pullingCar_ = 0;  // the object of the car told to pull over, until it stands
    float pullWait_ = 0.0f;
    int shownSpeed_ = -1, shownHeading_ = -1;
    int shownMoney_ = -1, shownExperience_ = -1;
    int walletFrames_ = 0;
};
