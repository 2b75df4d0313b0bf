#pragma once
// An officer with no one at the keyboard: it patrols the city through the same hands a player has
// (pointer taps through the camera, the option and panel buttons, the keys) and keeps a tally. It reads
// the world to decide, as a player reads the screen, but never calls the game to make things happen.
// Call BeforeFrame() before every World::Frame().
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/math.h"
#include "platform/input/input.h"

class GameManager;
class InteractionManager;
class RadarScript;
class ThirdPersonCamera;
class CarManagerOptimized;
class SceneObject;
class UIManager;
class World;

class Autopilot {
public:
    enum class Verdict { Release, Ticket, Arrest };
    struct Tally {
        int stops = 0;  ///< cars that stood at the kerb for the officer
        int tickets = 0;
        int arrests = 0;   ///< drivers and pedestrians
        int returned = 0;  ///< cars sent back into traffic after a stop
        int walkers = 0;   ///< pedestrians stopped on foot
        int tows = 0;
        int radar = 0;              ///< speed measurements
        int teleports = 0;          ///< jumps next to a target the walk did not reach in time
        int warnings = 0;           ///< steps abandoned after their timeout
        int missionsDone = 0;       ///< result panels of missions taken from the map
        int missionsFailed = 0;     ///< failed panels
        int missionsCancelled = 0;  ///< given up from the map
    };

    // What the record on the info panel calls for: an arrest from three violations when the button
    // allows it, a ticket for any violation, else the driver goes.
    static Verdict Decide(int violations, bool arrestUsable);
    // The count in the info panel's law text ("3 law violations", "No law violations").
    static std::optional<int> ViolationsFromLawText(std::string_view text);

    explicit Autopilot(World& world);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    void BeforeFrame();

    const Tally& tally() const { return tally_; }
    // Money and experience since the city opened; 0 before it has.
    int moneyGained() const;
    int experienceGained() const;
    std::string rankName() const;
    // The end-of-run lines: game minutes, real seconds, the tally, money, experience, rank, errors.
    std::string Summary(double realSeconds) const;

private:
    enum class Step { EnterCity, Choose, Approach, AwaitOptions, AwaitPullOver, ReadInfo, Panel, Map };
    enum class Job { None, Stop, Tow, Pedestrian };

    void LookUp();
    SceneObject* Officer() const;
    float DistanceToOfficer(const SceneObject& o) const;
    void Go(Step step, double timeout);
    void Abandon(const std::string& why);
    void ReleaseKeys();
    void Walk(const Vector3& towards, bool backwards = false);
    // Taps the point when the camera sees it, else turns the camera to it for the next frame.
    bool TapAt(const Vector3& aim);
    bool PanelOpen() const;
    void ChooseJob();
    SceneObject* TargetObject() const;
    SceneObject* PersonObject() const;
    void StepEnterCity();
    void StepPanel();
    void StepApproach();
    void StepAwaitOptions();
    void StepAwaitPullOver();
    void StepReadInfo();
    // The mission map between jobs: takes a mission it can play, or gives up one that ran too long.
    bool WantsMap();
    void StepMap();
    static bool CanPlay(int mission);
    void ActOnOptions();
    void Done();
    // Measures the target's speed on the way to it, once per target; true while the radar has the hands.
    bool UseRadar(const SceneObject& target, float distance);
    void CountRadarReading();

    World& world_;
    Tally tally_;
    Step step_ = Step::EnterCity;
    Job job_ = Job::None;
    double stepStart_ = 0, stepDeadline_ = 0;  // real seconds: panels stop game time
    std::uint64_t target_ = 0;                 // the car, parked car or pedestrian of the job
    bool towardsPerson_ = false;               // approaching the driver rather than the car
    bool infoChecked_ = false;
    bool returning_ = false;  // the verdict is out: back to the car to send it on
    int violations_ = 0;
    int taps_ = 0;
    bool walking_ = false;
    Key walkKey_ = Key::W;
    int startMoney_ = 0, startExp_ = 0;
    bool started_ = false;
    int jobsDone_ = 0;
    int mapLookedAt_ = -1;     // jobsDone_ when the map was last looked at
    double missionStart_ = 0;  // real seconds when the running mission was taken
    int missionTaken_ = -1;    // the catalogue index taken, -1 during free patrol
    bool resultSeen_ = false, failedSeen_ = false;
    int legalInARow_ = 0;
    std::map<std::uint64_t, double> tried_;  // object id -> when it was last a target
    // Cars told to pull over whose stop was given up: each is finished once it stands, so no car is
    // left at the kerb for good. Id -> tries left.
    std::map<std::uint64_t, int> unfinished_;
    // Found once per scene: a search of every object each frame would cost more than the frame.
    int sceneLoads_ = -1;
    GameManager* gm_ = nullptr;
    UIManager* ui_ = nullptr;
    InteractionManager* interaction_ = nullptr;
    RadarScript* radar_ = nullptr;
    ThirdPersonCamera* orbit_ = nullptr;
    CarManagerOptimized* cars_ = nullptr;
    std::uint64_t radarTarget_ = 0;  // the last car measured
    std::uint64_t radarAiming_ = 0;  // the car the camera was turned to
    std::string radarBefore_;        // the reading before the press; a new one counts
    bool radarPending_ = false;
    double radarPressed_ = 0;
};
