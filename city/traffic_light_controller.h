#pragma once
// Light controllers: one per signalled junction. A controller only switches its lamp views; each step
// of its cycle starts the next, so exactly one timed sequence or the flicker phase runs at a time.
// All waits are in game time: a paused game freezes the lights. Every timing is scene data.
#include <string_view>
#include <vector>

#include "platform/scene/scene.h"

class ViewCarSemaphore;
class ViewPeopleSemaphore;
class WaypointContainer;

// Which lamps the flicker phase toggles.
enum class FlickType { CarGreen = 0, Arrow = 1, PeopleGreen = 2 };

class SemaphoreSystem : public Component {
public:
    FlickType flickType = FlickType::CarGreen;
    int currentFlickCount = 0;      ///< dark flashes completed in this flicker phase
    float currentFlickRate = 0.0f;  ///< seconds to the next flicker toggle
    bool greenFlicking = false;
    bool currentFlickerState = false;                   ///< the toggle; carried over from one phase to the next
    std::vector<ViewPeopleSemaphore*> allPeopleLights;  ///< scene data

    float greenTime = 0.0f;  ///< seconds of game time (scene data, as are the rest)
    float yellowTime = 0.0f;
    float redTime = 0.0f;
    float peopleTime = 0.0f;
    float flickRate = 0.0f;  ///< seconds between flicker toggles
    int maxFlickCount = 0;   ///< dark flashes before the flicker ends

    virtual void SetFlow() = 0;
    virtual void ChangeSemaphoreState() = 0;
    virtual void StartFlick();
    virtual void Flick() = 0;
    virtual void EndFlick() = 0;
    virtual Sequence YellowOn() = 0;
    virtual Sequence Green() = 0;
    virtual Sequence YellowOff() = 0;
    virtual Sequence Red() = 0;
    virtual Sequence PeopleLights();

    // The step of the cycle now running ("Green", "Flick", "Red", ...), for the state report.
    std::string_view phase() const { return phase_; }

protected:
    void Start() override { SetFlow(); }
    void Update() override;
    // The intersection box: driving agents of the crowd kit inside it are marked.
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    // Flips the toggle; returns the glow the flickering lamps get now, counting a dark flash.
    bool NextFlickGlow();
    void PeopleLightsRed();

    std::string_view phase_ = "Created";
};

// One car way plus pedestrians.
class OneWaySemaphoreSystem : public SemaphoreSystem {
public:
    std::vector<ViewCarSemaphore*> curCarLights;       ///< the way now served
    bool peopleSemaphoreState = false;                 ///< true while the pedestrian phase runs (scene data at start)
    std::vector<ViewCarSemaphore*> firstWayCarLights;  ///< scene data

    void SetFlow() override;
    void ChangeSemaphoreState() override;
    void Flick() override;
    void EndFlick() override;
    Sequence YellowOn() override;
    Sequence Green() override;
    Sequence YellowOff() override;
    Sequence Red() override;

protected:
    void Awake() override;
};

// Two car ways, each with a green and then a separate arrow phase, plus pedestrians.
class StandardSemaphoreSystem : public OneWaySemaphoreSystem {
public:
    int semState = 0;                                   ///< phase counter
    bool cachedWay = false;                             ///< blockFirstWay at creation
    std::vector<ViewCarSemaphore*> secondWayCarLights;  ///< scene data
    float arrowTime = 0.0f;                             ///< seconds of a green-arrow phase
    bool blockFirstWay = true;                          ///< true serves the first way, false the second

    void SetFlow() override;
    void ChangeSemaphoreState() override;
    void EndFlick() override;
    Sequence Arrow();

protected:
    void Awake() override;
    void ServeBlockedWay();
};

// Two car ways whose green always comes with the arrow, plus pedestrians.
class TogetherArrowSemaphoreSystem : public StandardSemaphoreSystem {
public:
    void SetFlow() override;
    void Flick() override;
    void EndFlick() override;
    Sequence Green() override;
};

// The T-junction: a through road with green and arrow, a side road with arrow only, two pedestrian groups.
class TSemaphoreSystem : public Component {
public:
    int semState = 0;  ///< 0 to 3
    int currentFlickCount = 0;
    float currentFlickRate = 0.0f;
    bool greenFlicking = false;
    bool currentFlickerState = false;
    std::vector<ViewCarSemaphore*> curCarLights;
    std::vector<ViewCarSemaphore*> firstWayCarLights;         ///< the through road (scene data)
    std::vector<ViewCarSemaphore*> secondWayCarLights;        ///< the side road (scene data)
    std::vector<ViewPeopleSemaphore*> firstWayPeopleLights;   ///< crossing the through road (scene data)
    std::vector<ViewPeopleSemaphore*> secondWayPeopleLights;  ///< crossing the side road (scene data)

    float greenTime = 0.0f;  ///< seconds of game time (scene data, as are the rest)
    float yellowTime = 0.0f;
    float redTime = 0.0f;
    float peopleTime = 0.0f;
    float flickRate = 0.0f;
    float arrowTime = 0.0f;
    int maxFlickCount = 0;

    void SetFlow();
    void ChangeSemaphoreState();
    void StartFlick();
    void Flick();
    void EndFlick();
    Sequence YellowOn();
    Sequence Green();
    Sequence YellowOff();
    Sequence Red();
    Sequence Arrow();
    Sequence PeopleLights();

    std::string_view phase() const { return phase_; }

protected:
    void Awake() override;
    void Start() override { SetFlow(); }
    void Update() override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    std::string_view phase_ = "Created";
};

// A walker's stop point: walkers may go on unless a body tagged "Stop" came in last.
class PedestrianTrafficLight : public Component {
public:
    bool canMove = false;
    std::vector<WaypointContainer*> waypoints;  ///< scene data

protected:
    void Start() override { canMove = true; }
    void OnTriggerEnter(Collider& other) override;
};
