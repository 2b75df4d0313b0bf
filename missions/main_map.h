#pragma once
// The mission map: a panel of the HUD whose points each offer a different catalogue entry, drawn at
// random whenever the map is refilled. Tapping a point opens the side panel; its start button starts
// the mission and closes the map; while a mission runs the map shows a cancel button instead.
#include <cstdint>
#include <vector>

#include "missions/mission_catalogue.h"
#include "platform/base/random.h"
#include "platform/scene/scene.h"

class Animator;
class GameManager;
class MainMap;
class MissionManager;
class Text;
class Widget;

class MissionMapPoint : public Component {
public:
    MainMap* mainMap = nullptr;
    int id = 0;                        ///< index of the point
    int missionID = 0;                 ///< no behaviour
    SceneObject* firstAnim = nullptr;  ///< idle looks, looping
    SceneObject* secondAnim = nullptr;
    SceneObject* selectedAnim = nullptr;  ///< the selected look, looping

    void SelectPoint();
    void ActivateAnimations();
    void DeactivateAnimations();
    void DeactivatePoint();
    // "idle", "selected" or "off", for the report.
    const char* look() const { return look_; }

private:
    const char* look_ = "off";
};

class MainMap : public Component {
public:
    Widget* mapBox = nullptr;  ///< no behaviour
    SceneObject* rightPanel = nullptr;
    MissionManager* missionMNG = nullptr;
    GameManager* GM = nullptr;  ///< whether the officer rides the motorcycle
    SceneObject* startMissionButton = nullptr;
    SceneObject* cancelMissionButton = nullptr;
    std::vector<MissionMapPoint*> missionMapPoints;
    MissionMapPoint* currentPoint = nullptr;
    MissionMapPoint* previousPoint = nullptr;
    Text* missionName = nullptr;
    Text* missionDescription = nullptr;
    Text* rewardAmount = nullptr;
    Text* expAmount = nullptr;
    Animator* anim = nullptr;
    std::vector<Mission> missionList;  ///< the entries on the points, by point id
    std::vector<int> missionsId;       ///< their catalogue indices
    bool missionIsStarted = false;

    void SelectPoint(MissionMapPoint* point);
    void StartNewMission();
    void CancelMission();
    void MissionDone();
    void OpenFirstMission();
    void SetRandomMissions();
    void ClearMissionsList();
    void UpdateMissionsUI();
    void OnAllPoints();
    void OffAllPoints();

    // The stolen police car missions, never offered while the officer rides the motorcycle.
    static bool NeedsPoliceCar(int index) { return index == 7 || index == 10 || index == 13; }
    bool RidesBike() const;
    // The catalogue index of the selected point; -1 without one.
    int SelectedMission() const;
    // The tutorial task the first point offers now (0, 1, 2), or -1 once the tutorial is done.
    static constexpr int kTutorialTasks = 3;
    static int NextTutorialTask();

private:
    int Draw(int count, bool bike);
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // The draws of the map have their own stream: refilling the map must not shift what the city draws.
    void Seed();
    RandomSource random_;
    bool seeded_ = false;
};
