#pragma once
// The helicopter ring course: a ring at each prepared point once the officer has boarded the helicopter,
// each counted the first time the helicopter touches it, in any order, and all removed on cancel.
// Checkpoint is a small trigger of its own that tells whoever listens that something entered it.
#include <string>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/base/event.h"

class GameManager;
class MissionHelper;

class RingForMission : public Component {
public:
    // Counts the ring and hides it, so it counts once.
    void RingReached();

private:
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;
};

class HelicopterRingMission : public Component {
public:
    std::string ringTemplate;             ///< template path of one ring (a RingForMission and a collider)
    std::vector<Transform*> points;       ///< the ring positions of the course
    std::vector<RingForMission*> rings;   ///< the rings of the running course
    Transform* player = nullptr;
    bool missionStarted = false;
    GameManager* GM = nullptr;
    MissionHelper* missionHelper = nullptr;

    void RingMissionTrigger();
    void DeleteAllRings();
    // The rings not taken yet.
    int ringsLeft() const;

private:
    void SpawnAllRings();
    void Awake() override;
    void Start() override;
};

class Checkpoint : public Component {
public:
    Event<> CheckpointActivated;

private:
    void OnTriggerEnter(Collider& other) override;
};
