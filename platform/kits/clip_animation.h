#pragma once
// A clip animation on one object: named clips that move the object's local pose between two keys over
// their length. A clip plays forwards at a positive speed and backwards at a negative one; the object
// takes the pose of the clip's time every frame while it plays. Enough for doors, swings and sliders.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/scene.h"

class ClipAnimation : public Component {
public:
    enum class Wrap {
        Once,      ///< stops at an end
        Loop,      ///< starts over
        PingPong,  ///< turns round at each end
    };
    struct Clip {
        std::string name;
        float length = 1.0f;  ///< seconds at speed 1
        Vector3 fromPosition, toPosition;
        Quaternion fromRotation = Quaternion::identity(), toRotation = Quaternion::identity();
        Wrap wrap = Wrap::Once;
    };

    std::vector<Clip> clips;  ///< the first is the default clip
    float speed = 1.0f;       ///< of the clip in use; negative plays it backwards
    // Called when a clip that does not wrap reaches its end (forwards) or its start (backwards).
    std::function<void(const std::string& clip, bool atEnd)> onEnd;

    const Clip* Find(std::string_view name) const;
    const std::string& defaultClip() const;
    const std::string& current() const { return current_; }

    // Plays the named clip from its current time; false (and nothing changes) for a clip not on it.
    bool Play(std::string_view name);
    void Stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    // Seconds into the clip in use, 0..length.
    float time() const { return time_; }
    void SetTime(float seconds);
    float length() const;

protected:
    void Update() override;

private:
    void Pose();

    std::string current_;
    float time_ = 0.0f;
    float direction_ = 1.0f;  // a ping-pong clip on its way back runs against its speed
    bool playing_ = false;
};
