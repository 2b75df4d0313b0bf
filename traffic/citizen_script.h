#pragma once
// The person record the officer checks (every traffic car's driver and every pedestrian carries one),
// and the small behaviours of a person under police attention: watching the officer, standing still
// when stopped, walking on when released.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/vehicle_roles.h"
#include "platform/base/math.h"
#include "platform/scene/scene.h"

class TrafficCar;                     // the AI car a driver sits in
class CharacterNavigationController;  // the pedestrian's walker

// A list of first-and-last names a record draws from (content/data/names.json).
struct Names {
    std::vector<std::string> names;
};

class CitizenScript : public CarOccupant {
public:
    // Used when a person's name list is missing.
    static std::string defaultMaleName;
    static std::string defaultFemaleName;
    // Finds the officer the head turns to. The player controller is not in the game yet, so the city
    // sets this; while it is empty the head has nobody to follow.
    static std::function<Transform*(World&)> findOfficer;

    bool isMale = true;         ///< scene data: which name list to draw from
    bool isCriminal = false;    ///< wanted
    bool isCitizen = false;     ///< scene data: a pedestrian; false for a driver
    bool isChecked = false;     ///< the officer has looked at this pedestrian's papers
    Transform* head = nullptr;  ///< scene data: the head bone that turns towards the officer
    std::string citizenName;
    std::int32_t lawViolations = 0;  ///< open violations, 0 to 5
    std::int32_t tickets = 0;        ///< tickets received so far
    bool isStopped = false;
    bool isLooking = false;
    Vector3 startRot;             ///< the head's local Euler angles at rest, degrees
    bool violationsSet = false;   ///< the record is rolled at most once
    Transform* target = nullptr;  ///< whom the head follows
    Collider* citizenCol = nullptr;
    TrafficCar* drivenCar = nullptr;
    const Names* nameListMale = nullptr;    ///< scene data, may be missing
    const Names* nameListFemale = nullptr;  ///< scene data, may be missing
    CharacterNavigationController* characterNavControl = nullptr;
    Vector3 newRot, lookRot;  ///< working angles of the head turn, degrees

    // Rolls a wanted person's violations and tickets (1 to 5 each), once in the person's life.
    void SetLawAndTickets();
    // Starts (true) or stops (false) the head following the officer; repeated calls change nothing.
    void LookAtPolice(bool look);
    // One step of the head turn, repeated every 0.02 s while looking.
    void FollowPolice();
    void StopCitizen();
    void ReturPedestrian();
    void RemoveCitizen();
    // The officer took this pedestrian away: off the street into custody, and when the pool hands the
    // walker out again it is somebody else, with a record of its own.
    void ArrestPedestrian();

private:
    // The name and, for a pedestrian, the chance of being wanted.
    void RollRecord();
    void Awake() override;
    void Start() override;
};

// Marks the person a tap can arrest; no behaviour of its own.
class ArrestUI : public Component {};
