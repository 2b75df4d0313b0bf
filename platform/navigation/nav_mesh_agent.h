#pragma once
// A scene object that walks the scene's navigation mesh: it moves its own transform each frame
// along the path corners, on the mesh's ground height, and turns towards the next corner.
#include <cstdint>
#include <vector>

#include "platform/navigation/navigation.h"
#include "platform/scene/scene.h"

class NavigationSystem;

class NavMeshAgent : public Component {
public:
    float speed = 3.5f;             /// m/s, top speed along the path
    float angularSpeed = 120.0f;    /// degrees/s, turning towards the next corner
    float acceleration = 8.0f;      /// m/s², speeding up and braking
    float stoppingDistance = 0.0f;  /// m along the path; the agent stops this far before its end
    bool autoBraking = true;        /// slows down so it halts at the stopping distance
    bool updateRotation = true;     /// turn the transform towards the next corner
    bool isStopped = false;         /// hold still; the path is kept

    // Asks for a path, planned at the next frame: pathPending() is true until then. False when
    // there is no mesh (and none being built) or the point is farther than the mesh's
    // maxEndOffset from it. A point off the mesh but within reach gets a Partial path to the
    // nearest mesh point.
    bool SetDestination(Vector3 target);
    // Drops the path; the agent stands still.
    void ResetPath();
    // Puts the object at the mesh point nearest to `position` (within the mesh's maxStartOffset);
    // a path it has goes on from there. False, and nothing moves, when there is no such point.
    bool Warp(Vector3 position);

    Vector3 destination() const;
    bool pathPending() const;
    bool hasPath() const;
    NavPathStatus pathStatus() const { return motion_.pathStatus(); }
    // See NavAgentMotion::remainingDistance.
    float remainingDistance() const { return motion_.remainingDistance(); }
    // From the agent's position to the path's end, as of the last frame.
    const std::vector<Vector3>& pathCorners() const { return motion_.corners(); }
    Vector3 steeringTarget() const { return motion_.steeringTarget(); }
    Vector3 velocity() const { return motion_.velocity(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    // One frame of movement, from the navigation system.
    void Move(float dt);
    // Follows the system's current mesh; a destination survives a mesh replaced under it.
    void Bind();

    NavigationSystem* system_ = nullptr;
    NavAgentMotion motion_;
    std::uint64_t boundVersion_ = 0;
    bool bound_ = false;
    bool hasDestination_ = false;
    bool waitingForMesh_ = false;  // a destination asked for while the mesh is still being built
    Vector3 destination_;
};
