#pragma once
// An effect that plays when the officer walks into it, and the height aid of the parking columns.
#include <string>

#include "platform/scene/scene.h"

class ParticleSystem;
class SphereCollider;

class QA_ParticleSystemPlay : public Component {
public:
    std::string playerTag = "Player";
    float triggerRadius = 1.2f;  ///< metres
    ParticleSystem* particleFX = nullptr;
    SphereCollider* trigger = nullptr;

protected:
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

// A parking column whose upper part ("Column_Up") is raised to a height, its box collider with it.
class ColumnControllerParking : public Component {
public:
    SceneObject* ColumnUpObject = nullptr;  ///< the child named "Column_Up", found on first use

    void newHeight(float y);
    float TakeHeight();

private:
    SceneObject* Up();
};
