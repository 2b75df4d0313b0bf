#include "core/timer_manager.h"

#include <cstdio>

#include "platform/ui/ui.h"

Event<> TimerManager::onTimerEnd;

void TimerManager::StartTimer(int minutes, int seconds) {
    if (timerOn) return;
    if (timerUI) timerUI->SetActive(true);
    currentTime = minutes * 60 + seconds;
    InvokeRepeating("UpdateTime", &TimerManager::UpdateTime, 0.0f, 1.0f);
    timerOn = true;
}

void TimerManager::StopTimer() {
    timerOn = false;
    CancelInvoke("UpdateTime");
    currentTime = 0;
    if (timerUI) timerUI->SetActive(false);
}

void TimerManager::UpdateTime() {
    // The end comes one tick after "00:00" was shown, so the last second is on screen for a whole second.
    if (currentTime < 0) {
        timerOn = false;
        CancelInvoke("UpdateTime");
        if (timerUI) timerUI->SetActive(false);
        TimerEnded();
        return;
    }
    if (timerText) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "Time left %02d:%02d", currentTime / 60, currentTime % 60);
        timerText->text = buffer;
    }
    --currentTime;
}
