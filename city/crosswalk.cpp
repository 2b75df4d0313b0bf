#include "city/crosswalk.h"

#include "city/traffic_light_view.h"

void SemaphoreMovementSide::Awake() {
    for (ViewCarSemaphore* v : carSemaphores) {
        if (!v) continue;
        v->OnCarGreenChanged.Add(this, &SemaphoreMovementSide::ChangeForwardMoveState);
        v->OnArrowChanged.Add(this, &SemaphoreMovementSide::ChangeArrowMoveState);
    }
    for (ViewPeopleSemaphore* v : peopleSemaphores)
        if (v) v->OnPeopleGreenChanged.Add(this, &SemaphoreMovementSide::ChangePeopleMoveState);
}

void SemaphoreMovementSide::OnDestroy() {
    // Views outliving the side must not call into it.
    for (ViewCarSemaphore* v : carSemaphores) {
        if (!v || v->isDestroyed()) continue;
        v->OnCarGreenChanged.RemoveObject(this);
        v->OnArrowChanged.RemoveObject(this);
    }
    for (ViewPeopleSemaphore* v : peopleSemaphores)
        if (v && !v->isDestroyed()) v->OnPeopleGreenChanged.RemoveObject(this);
}
