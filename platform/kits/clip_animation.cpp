/*
 * Moves one object's local pose through named clips. Play picks the clip, Update advances its
 * clock and applies the wrap rule at either end, and Pose turns time over length into a blend of
 * the clip's two keys. SetTime poses too, playing or not.
 */
#include "platform/kits/clip_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_time.h"

const ClipAnimation::Clip* ClipAnimation::Find(std::string_view name) const {
    for (const Clip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

const std::string& ClipAnimation::defaultClip() const {
    static const std::string none;
    return clips.empty() ? none : clips.front().name;
}

float ClipAnimation::length() const {
    const Clip* c = Find(current_);
    return c ? c->length : 0.0f;
}

bool ClipAnimation::Play(std::string_view name) {
    const Clip* c = Find(name);
    if (!c) return false;
    if (current_ != name) {
        current_ = std::string(name);
        direction_ = 1.0f;
        // The clock carries over between clips, cut to the new length: 0.8 s into one clip becomes
        // 0.5 s in a clip 0.5 s long.
        time_ = std::clamp(time_, 0.0f, c->length);
    }
    playing_ = true;
    return true;
}

void ClipAnimation::SetTime(float seconds) {
    time_ = std::clamp(seconds, 0.0f, std::max(length(), 0.0f));
    Pose();
}

void ClipAnimation::Update() {
    if (!playing_) return;
    const Clip* c = Find(current_);
    if (!c || c->length <= 0.0f) {
        playing_ = false;
        return;
    }
    time_ += speed * direction_ * Time::deltaTime();
    bool ended = false;
    bool atEnd = false;
    if (time_ > c->length || time_ < 0.0f) {
        switch (c->wrap) {
            case Wrap::Once:
                atEnd = time_ > c->length;
                time_ = atEnd ? c->length : 0.0f;
                playing_ = false;
                ended = true;
                break;
            // fmod keeps the sign of its input, so four lengths are added first: with length 2,
            // -0.5 becomes 7.5 and then 1.5.
            case Wrap::Loop: time_ = std::fmod(time_ + c->length * 4.0f, c->length); break;
            case Wrap::PingPong:
                // Reflects the overshoot: with length 2, 2.3 becomes 1.7 and -0.3 becomes 0.3.
                time_ = time_ > c->length ? 2.0f * c->length - time_ : -time_;
                time_ = std::clamp(time_, 0.0f, c->length);
                direction_ = -direction_;
                break;
        }
    }
    Pose();
    // Comes last, so the handler finds the final pose in place and playing_ already false.
    if (ended && onEnd) onEnd(current_, atEnd);
}

void ClipAnimation::Pose() {
    const Clip* c = Find(current_);
    if (!c) return;
    const float t = c->length > 0.0f ? time_ / c->length : 1.0f;
    transform().SetLocalPosition(Vector3::Lerp(c->fromPosition, c->toPosition, t));
    transform().SetLocalRotation(Quaternion::Slerp(c->fromRotation, c->toRotation, t));
}
