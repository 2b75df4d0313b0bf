#pragma once
// The street football pitch: a goal sends the ball back to the middle with confetti.
#include "platform/scene/scene.h"

class MiniFootball : public Component {
public:
    static constexpr float kConfettiSeconds = 3.0f;

    SceneObject* ball = nullptr;
    SceneObject* confetti_1 = nullptr;
    SceneObject* confetti_2 = nullptr;

    // Confetti where the ball is, the ball 2 m above the pitch; both grow by one unit on every axis.
    void RespawnBall();
    int goals() const { return goals_; }

private:
    Sequence Confetti();
    int goals_ = 0;
};

// A goal's trigger volume: the ball entering it scores.
class GatesScript : public Component {
public:
    MiniFootball* footballScript = nullptr;

protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
};
