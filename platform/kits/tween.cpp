/*
 * Keeps a flat list of tweens and advances it once per frame step. Each start method records the
 * present value and the goal, and Add retires a running tween of the same property on the same
 * target. Retiring only sets a dead flag; entries leave the list in FrameStep and OnSceneUnload.
 * Completion callbacks are gathered during the step and run after the list is settled, which lets
 * them call back into this engine.
 */
#include "platform/kits/tween.h"

#include <algorithm>
#include <vector>

#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace {
enum class Property { Position, Rotation, AnchoredX };

// One of transform and widget is set, never both. The property selects which from/to pair is read
// and written, and the other pairs stay unused.
struct Tween {
    TweenId id = 0;
    Transform* transform = nullptr;
    Widget* widget = nullptr;
    Property property = Property::Position;
    bool local = false;
    Vector3 fromPosition, toPosition;
    Quaternion fromRotation, toRotation;
    float fromX = 0.0f, toX = 0.0f;
    float seconds = 0.0f;
    double elapsed = 0.0;  // a sum of frame steps; double keeps it from falling short of the duration
    Ease ease = Ease::Linear;
    std::function<void()> done;
    bool dead = false;

    // The address serves as the identity of the target, so transforms and widgets can be compared
    // through one type.
    const void* target() const { return transform ? static_cast<const void*>(transform) : widget; }
    // Destroyed objects keep their memory until the next scene load, and OnSceneUnload drops their
    // tweens before that, so this read is always safe.
    bool targetGone() const { return transform ? transform->gameObject()->isDestroyed() : widget->isDestroyed(); }
};

// InOut turns p = 0.25 into 0.0625 * 2.5 = 0.156 and leaves 0.5 at 0.5; both curves map 0 to 0 and
// 1 to 1.
float Eased(Ease ease, float p) { return ease == Ease::InOut ? p * p * (3.0f - 2.0f * p) : p; }
}  // namespace

struct Tweens::Impl {
    std::vector<Tween> tweens;
    TweenId lastId = 0;

    // A replaced tween's callback is dropped with it. Whether a move is local plays no part in the
    // match, so MoveLocal replaces a running Move.
    TweenId Add(Tween t) {
        // The later one decides.
        for (Tween& old : tweens)
            if (!old.dead && old.target() == t.target() && old.property == t.property) old.dead = true;
        // Incremented before use, so the first id is 1 and 0 stays free to mean that no tween was
        // made.
        t.id = ++lastId;
        tweens.push_back(std::move(t));
        return lastId;
    }
    // The pointer goes into the vector and is good only until the next Add or erase. Dead tweens
    // count as not found, even while they are still stored.
    Tween* Find(TweenId id) {
        for (Tween& t : tweens)
            if (t.id == id && !t.dead) return &t;
        return nullptr;
    }
    // Marks without erasing; the next FrameStep with a non-empty list removes the entries.
    int KillTarget(const void* target) {
        int n = 0;
        for (Tween& t : tweens)
            if (!t.dead && t.target() == target) {
                t.dead = true;
                ++n;
            }
        return n;
    }
    bool HasTarget(const void* target) const {
        return std::any_of(tweens.begin(), tweens.end(),
                           [&](const Tween& t) { return !t.dead && t.target() == target; });
    }
};

Tweens::Tweens(World&) : impl_(std::make_unique<Impl>()) {}

Tweens::~Tweens() = default;

// A destroyed target gives 0, which OnComplete, Cancel and IsRunning then treat like any id that
// is not running. The property keeps its default, Position.
TweenId Tweens::Move(Transform& target, Vector3 worldTarget, float seconds, Ease ease) {
    if (target.gameObject()->isDestroyed()) return 0;
    Tween t;
    t.transform = &target;
    t.fromPosition = target.position();
    t.toPosition = worldTarget;
    t.seconds = seconds;
    t.ease = ease;
    return impl_->Add(std::move(t));
}

TweenId Tweens::MoveLocal(Transform& target, Vector3 localTarget, float seconds, Ease ease) {
    if (target.gameObject()->isDestroyed()) return 0;
    Tween t;
    t.transform = &target;
    t.local = true;
    t.fromPosition = target.localPosition();
    t.toPosition = localTarget;
    t.seconds = seconds;
    t.ease = ease;
    return impl_->Add(std::move(t));
}

TweenId Tweens::Rotate(Transform& target, Vector3 worldEuler, float seconds, Ease ease) {
    if (target.gameObject()->isDestroyed()) return 0;
    Tween t;
    t.transform = &target;
    t.property = Property::Rotation;
    t.fromRotation = target.rotation();
    // The Euler goal is converted once here; the frame step blends quaternions, not angles.
    t.toRotation = Quaternion::Euler(worldEuler);
    t.seconds = seconds;
    t.ease = ease;
    return impl_->Add(std::move(t));
}

TweenId Tweens::RotateLocal(Transform& target, Vector3 localEuler, float seconds, Ease ease) {
    if (target.gameObject()->isDestroyed()) return 0;
    Tween t;
    t.transform = &target;
    t.property = Property::Rotation;
    t.local = true;
    t.fromRotation = target.localRotation();
    t.toRotation = Quaternion::Euler(localEuler);
    t.seconds = seconds;
    t.ease = ease;
    return impl_->Add(std::move(t));
}

TweenId Tweens::SlideAnchoredX(Widget& target, float x, float seconds, Ease ease) {
    if (target.isDestroyed()) return 0;
    Tween t;
    t.widget = &target;
    t.property = Property::AnchoredX;
    t.fromX = target.anchoredPosition.x;
    t.toX = x;
    t.seconds = seconds;
    t.ease = ease;
    return impl_->Add(std::move(t));
}

// Each tween holds one callback, so a second call replaces the first.
bool Tweens::OnComplete(TweenId id, std::function<void()> done) {
    Tween* t = impl_->Find(id);
    if (!t) return false;
    t->done = std::move(done);
    return true;
}

bool Tweens::Cancel(TweenId id) {
    Tween* t = impl_->Find(id);
    if (!t) return false;
    t->dead = true;
    return true;
}

int Tweens::CancelAll(const Transform& target) { return impl_->KillTarget(&target); }
int Tweens::CancelAll(const Widget& target) { return impl_->KillTarget(&target); }
bool Tweens::IsTweening(const Transform& target) const { return impl_->HasTarget(&target); }
bool Tweens::IsTweening(const Widget& target) const { return impl_->HasTarget(&target); }
bool Tweens::IsRunning(TweenId id) const { return impl_->Find(id) != nullptr; }

int Tweens::runningCount() const {
    return static_cast<int>(
        std::count_if(impl_->tweens.begin(), impl_->tweens.end(), [](const Tween& t) { return !t.dead; }));
}

void Tweens::FrameStep(float dt) {
    auto& tweens = impl_->tweens;
    if (tweens.empty()) return;
    // The callbacks are moved out of their tweens because the entries are erased before they run,
    // and a callback that starts a tween may reallocate the vector.
    std::vector<std::function<void()>> finished;
    for (Tween& t : tweens) {
        if (t.dead) continue;
        // Must come before the switch, which writes through the target pointer.
        if (t.targetGone()) {
            t.dead = true;
            continue;
        }
        t.elapsed += dt;
        // Frame steps that add up to the duration end the tween on that frame, rounding or not.
        const float p = t.elapsed + 1e-6 >= t.seconds ? 1.0f : static_cast<float>(t.elapsed / t.seconds);
        // For a tween of 2 seconds with 0.5 elapsed, p is 0.25. A duration of 0 or less has
        // already given p = 1 above, without reaching the division.
        const float e = Eased(t.ease, p);
        const bool end = p >= 1.0f;  // lands exactly, free of rounding
        switch (t.property) {
            case Property::Position: {
                const Vector3 v = end ? t.toPosition : Vector3::Lerp(t.fromPosition, t.toPosition, e);
                if (t.local) t.transform->SetLocalPosition(v);
                else
                    t.transform->SetPosition(v);
                break;
            }
            case Property::Rotation: {
                const Quaternion q = end ? t.toRotation : Quaternion::Slerp(t.fromRotation, t.toRotation, e);
                if (t.local) t.transform->SetLocalRotation(q);
                else
                    t.transform->SetRotation(q);
                break;
            }
            case Property::AnchoredX:
                t.widget->anchoredPosition.x = end ? t.toX : Mathf::Lerp(t.fromX, t.toX, e);
                break;
        }
        if (end) {
            t.dead = true;
            if (t.done) finished.push_back(std::move(t.done));
        }
    }
    // Erased after the loop, since removing entries inside it would invalidate the iteration.
    std::erase_if(tweens, [](const Tween& t) { return t.dead; });
    // Callbacks run last: they may start, replace or cancel tweens.
    for (auto& done : finished) done();
}

// Tweens whose targets are not destroyed go on running after the unload; the dropped ones end
// without their callbacks.
void Tweens::OnSceneUnload() {
    std::erase_if(impl_->tweens, [](const Tween& t) { return t.dead || t.targetGone(); });
}
