/*
 * Holds one person's name and police record and runs that person's reactions to the officer. Awake
 * rolls the record, so name and wanted state exist before Start prepares the head angles and the
 * collider. StopCitizen and ReturPedestrian are a pair that halts or releases the walker and
 * switches the head following through LookAtPolice. ArrestPedestrian clears the record and rolls a
 * new one on the same object.
 */
#include "traffic/citizen_script.h"

#include "traffic/traffic_car.h"

#include "city/character_navigation_controller.h"
#include "city/pedestrian_spawner.h"
#include "platform/kits/crowd_kit.h"

#include "platform/base/random.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

std::string CitizenScript::defaultMaleName = "Thomas Brook";
std::string CitizenScript::defaultFemaleName = "Helen Brook";
std::function<Transform*(World&)> CitizenScript::findOfficer;

void CitizenScript::Awake() {
    if (!citizenCol) citizenCol = GetComponent<Collider>();
    if (!drivenCar) drivenCar = GetComponentInParent<TrafficCar>();
    RollRecord();
}

// Draws the name first and the wanted state second, both from the same source. It resets nothing
// itself, so a reused person must be cleared by the caller, as ArrestPedestrian does.
void CitizenScript::RollRecord() {
    // A pedestrian draws from the people's own source, a driver from the world's.
    RandomSource& random = isCitizen ? PeopleRandom(world()) : world().random;
    const Names* list = isMale ? nameListMale : nameListFemale;
    if (list && !list->names.empty())
        citizenName = list->names[static_cast<std::size_t>(random.Range(0, static_cast<int>(list->names.size())))];
    else
        citizenName = isMale ? defaultMaleName : defaultFemaleName;

    // Half the pedestrians are wanted. A driver stays clean until the car is reported or tapped.
    if (isCitizen && random.Range(0.0f, 100.0f) > 50.0f) {
        // Must be set before the next call, which returns at once for a person who is not wanted.
        isCriminal = true;
        SetLawAndTickets();
    }
}

void CitizenScript::Start() {
    if (!characterNavControl) characterNavControl = GetComponent<CharacterNavigationController>();
    if (head) {
        newRot = head->eulerAngles();
        startRot = head->localEulerAngles();
    }
    // A pedestrian can be tapped at any time; a driver only while the car stands pulled over.
    if (citizenCol) citizenCol->SetEnabled(isCitizen);
    isStopped = false;
}

void CitizenScript::SetLawAndTickets() {
    // The flag keeps a second tap from rolling new numbers, also after a ticket has brought the
    // violations down to zero.
    if (!isCriminal || violationsSet) return;
    violationsSet = true;
    RandomSource& random = isCitizen ? PeopleRandom(world()) : world().random;
    // The upper bound is exclusive, so both draws give 1 to 5.
    lawViolations = random.Range(1, 6);
    tickets = random.Range(1, 6);
}

void CitizenScript::LookAtPolice(bool look) {
    if (look) {
        if (isLooking) return;
        isLooking = true;
        // The officer is looked up once per look, not at each step; without one FollowPolice
        // returns early until the look ends.
        target = findOfficer ? findOfficer(world()) : nullptr;
        InvokeRepeating("FollowPolice", &CitizenScript::FollowPolice, 0.02f, 0.02f);
        return;
    }
    if (!isLooking) return;
    CancelInvoke("FollowPolice");
    // Puts back the rest pose that Start stored, since the following overwrites the head's angles.
    if (head) head->SetLocalEulerAngles(startRot);
    isLooking = false;
}

void CitizenScript::FollowPolice() {
    if (!head || !target) return;
    head->LookAt(*target);
    lookRot = head->eulerAngles();
    // The quarter turn is the character rig's head-bone orientation.
    head->SetEulerAngles({newRot.x, lookRot.y - 90.0f, newRot.z});
    // newRot carries over between steps: the x written here goes into the world angles of the next
    // one.
    newRot = {Mathf::Clamp(head->localEulerAngles().x, -360.0f, 360.0f), 0.0f, 0.0f};
    head->SetLocalEulerAngles(newRot);
}

void CitizenScript::StopCitizen() {
    if (CharacterNavigationController* walker = characterNavControl) {
        // A dead pedestrian keeps its state; every stopped one stands where it is.
        if (!walker->isDead) walker->ChangeStateTo(CharacterNavigationController::State::TalkState);
        walker->move = false;
        if (walker->walker) walker->walker->Halt();
    }
    isStopped = true;
    // Stopping the same person twice is harmless, as LookAtPolice ignores a repeated start and no
    // second repeat is added.
    LookAtPolice(true);
}

void CitizenScript::ReturPedestrian() {
    LookAtPolice(false);
    isStopped = false;
    if (characterNavControl) characterNavControl->MoveOn();
}

void CitizenScript::RemoveCitizen() { world().Destroy(gameObject()); }

void CitizenScript::ArrestPedestrian() {
    LookAtPolice(false);
    isStopped = false;
    isChecked = false;
    isCriminal = false;
    // Has to be cleared before RollRecord below, or SetLawAndTickets would refuse to roll and a
    // newly wanted person would have no violations.
    violationsSet = false;
    lawViolations = 0;
    tickets = 0;
    if (PedestrianOptimization* people = PedestrianOptimization::Of(gameObject())) {
        people->TakeIntoCustody(gameObject());
    } else {
        // Without a pedestrian pool the person simply disappears from the street.
        gameObject()->SetActive(false);
    }
    RollRecord();
}
