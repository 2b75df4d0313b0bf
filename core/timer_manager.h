#pragma once
// The mission countdown, on game time: it stops under the pause screen and during a rewarded video.
#include "platform/base/event.h"
#include "platform/scene/scene.h"

class Text;

class TimerManager : public Component {
public:
    static Event<> onTimerEnd;  ///< shared by every countdown

    bool timerOn = false;
    SceneObject* timerUI = nullptr;  ///< scene data: shown while a countdown runs
    Text* timerText = nullptr;       ///< scene data
    int currentTime = 0;             ///< seconds left

    // Ignored while a countdown runs.
    void StartTimer(int minutes, int seconds);
    // Ends the countdown silently.
    void StopTimer();
    void UpdateTime();
    void TimerEnded() { onTimerEnd.Raise(); }
};
