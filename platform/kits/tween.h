#pragma once
// Tweens: move and turn transforms and slide widgets over a few seconds of game time.
//
// World::GetOrCreateSystem<Tweens>() gives the world's one engine. Tweens advance in the engine systems'
// frame step (after the frame hooks), so a tween overrides what a frame hook set on the same property,
// and they stop while the time scale is 0. The start value is taken when the tween is made.
// The later one decides: a new tween of a property replaces the running one of the same property on the
// same target (position for Move and MoveLocal, rotation for Rotate and RotateLocal). A tween whose
// target is destroyed ends quietly, without its completion callback.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/base/math.h"
#include "platform/scene/world.h"

class Transform;
class Widget;

using TweenId = std::uint64_t;  ///< 0 is never a tween

enum class Ease {
    Linear,  ///< constant speed (the default)
    InOut,   ///< smoothstep: starts and ends at rest, fastest half way
};

class Tweens : public EngineSystem {
public:
    explicit Tweens(World& world);
    ~Tweens() override;

    // World position, local position, world Euler angles, local Euler angles (degrees, the shortest way
    // round), and a widget's anchoredPosition.x. A duration of 0 or less lands on the next frame step.
    TweenId Move(Transform& target, Vector3 worldTarget, float seconds, Ease ease = Ease::Linear);
    TweenId MoveLocal(Transform& target, Vector3 localTarget, float seconds, Ease ease = Ease::Linear);
    TweenId Rotate(Transform& target, Vector3 worldEuler, float seconds, Ease ease = Ease::Linear);
    TweenId RotateLocal(Transform& target, Vector3 localEuler, float seconds, Ease ease = Ease::Linear);
    TweenId SlideAnchoredX(Widget& target, float x, float seconds, Ease ease = Ease::Linear);

    // Runs once when the tween reaches its end (not when it is cancelled or replaced). False for an
    // id that is not running.
    bool OnComplete(TweenId id, std::function<void()> done);

    // Stops where it is; false when the id is not running.
    bool Cancel(TweenId id);
    // Stops every tween of the target; returns how many.
    int CancelAll(const Transform& target);
    int CancelAll(const Widget& target);
    bool IsTweening(const Transform& target) const;
    bool IsTweening(const Widget& target) const;
    bool IsRunning(TweenId id) const;
    int runningCount() const;

    void FrameStep(float dt) override;
    void OnSceneUnload() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
