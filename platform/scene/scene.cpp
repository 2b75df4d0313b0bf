/*
 * Derives world poses and active state from the chain of parents, and delivers named messages to
 * components. Setters store local values and stamp the transform; a world pose is recomputed when
 * next read, if the newest stamp in its chain has changed. Active state is not cached: it is
 * walked on demand, and the world is told when a change really alters it. Sequences and scheduled
 * calls are handed to the world with the component as their owner.
 */
#include "platform/scene/scene.h"

#include <algorithm>

#include "platform/scene/world.h"

// ---------------------------------------------------------------- Transform

// A child's pose is its parent's pose applied to its local values; the chain is walked again only when
// one of its transforms moved (the chain's version changed).
void Transform::UpdatePose() const {
    // Needs a parent: the getters answer for a root from its local values and never come here.
    const std::uint64_t chain = version();
    if (chain == poseVersion_) return;
    const Vector3 parentPosition = parent_->position();
    const Quaternion parentRotation = parent_->rotation();
    const Vector3 parentScale = parent_->lossyScale();
    // Scale first, then turn, then move: under an unrotated parent at (10, 0, 0) with scale 2,
    // local (1, 0, 0) lands at (12, 0, 0).
    cachedPosition_ = parentPosition + parentRotation * Vector3::Scale(localPosition_, parentScale);
    cachedRotation_ = (parentRotation * localRotation_).normalized();
    cachedScale_ = Vector3::Scale(parentScale, localScale_);
    poseVersion_ = chain;
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    UpdatePose();
    return cachedPosition_;
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    UpdatePose();
    return cachedRotation_;
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    UpdatePose();
    return cachedScale_;
}

void Transform::SetPosition(const Vector3& world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Touch();
}

void Transform::SetRotation(const Quaternion& world) {
    // World rotation is parent times local, so the parent's inverse on the left leaves the local
    // part.
    localRotation_ = parent_ ? (parent_->rotation().Inverse() * world.normalized()).normalized() : world.normalized();
    Touch();
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    return position() + rotation() * Vector3::Scale(local, lossyScale());
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    Vector3 p = rotation().Inverse() * (world - position());
    Vector3 s = lossyScale();
    // An axis scaled to 0 has no inverse; it yields 0 rather than infinity, so SetPosition loses
    // that coordinate under a flattened parent.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(p.x, s.x), div(p.y, s.y), div(p.z, s.z)};
}

void Transform::Translate(const Vector3& delta, bool inWorldSpace) {
    // A local delta is turned but not scaled, so its length is in world units whatever the
    // object's scale.
    SetPosition(position() + (inWorldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(const Vector3& eulerDegrees, bool inWorldSpace) {
    Quaternion r = Quaternion::Euler(eulerDegrees);
    // Multiplying on the left turns about the world's axes, on the right about the object's own.
    if (inWorldSpace) SetRotation(r * rotation());
    else
        SetLocalRotation(localRotation_ * r);
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 dir = worldPoint - position();
    // Within a millionth of a unit there is no usable direction, so the rotation stays as it was.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(this)) return;  // would make a cycle
    // Activity and world pose both depend on the parents, so they must be read before the link
    // changes.
    const bool wasActive = owner_->activeInHierarchy();
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    poseVersion_ = ~std::uint64_t{0};  // the old parents' pose must not be taken for the new ones'
    if (parent_) parent_->children_.push_back(this);
    // Parents of a watched transform must be watched too. The climb can stop at the first watched
    // one, since its own parents are already marked.
    if (watched_)
        for (Transform* t = parent_; t && !t->watched_; t = t->parent_) t->watched_ = true;
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
        // World scale 2 under a parent of scale 4 becomes local 0.5.
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    // Covers the scale written directly above, and the case where local values stay but the world
    // pose changes.
    Touch();
    // Comes last, so the world sees the finished links and pose.
    if (wasActive != owner_->activeInHierarchy()) owner_->world().OnObjectActiveChanged(owner_);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    // Each level takes the first child of that name and never backtracks: if only the second of
    // two children "a" holds "b", "a/b" gives null. An empty path returns this transform.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_)
            if (c->owner_->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    // The index counts without this transform: moving a to 1 in a, b, c gives b, a, c. Too large
    // an index puts it last.
    std::erase(siblings, this);
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

void Transform::WatchMoves() {
    for (Transform* t = this; t && !t->watched_; t = t->parent_) t->watched_ = true;
}

std::uint64_t Transform::version() const {
    // Every move stamps the moved transform with a fresh clock value, so the newest stamp of the chain
    // grows with any move of it, and with a new parent (which stamps this one).
    std::uint64_t v = version_;
    // All stamps come from one shared clock, so the largest identifies the latest move: stamps 5
    // and 7 give 7, and the next move anywhere gives a higher one.
    for (const Transform* t = parent_; t; t = t->parent_) v = std::max(v, t->version_);
    return v;
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(World& world, std::uint64_t id, std::string name_)
    : name(std::move(name_)), world_(&world), id_(id) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
    // One inactive or destroyed object in the chain makes everything below it inactive.
    for (const Transform* t = &transform; t; t = t->parent())
        if (!t->gameObject()->activeSelf_ || t->gameObject()->destroyed_) return false;
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    // Under an inactive parent the flag changes without effect, so the world is not told.
    if (was != activeInHierarchy()) world_->OnObjectActiveChanged(this);
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The component reaches its world through its object, so the owner is set and the component
    // listed before the world hears of it.
    raw->object_ = this;
    components_.push_back(std::move(component));
    world_->OnComponentAdded(raw);
    return raw;
}

void SceneObject::SendMessage(std::string_view message) { Deliver(message, nullptr, nullptr, false); }

void SceneObject::SendMessageUpwards(std::string_view message) { Deliver(message, nullptr, nullptr, true); }

void SceneObject::Deliver(std::string_view message, const void* argument, const std::type_info* type, bool upwards) {
    for (SceneObject* o = this; o; o = o->transform.parent() ? o->transform.parent()->gameObject() : nullptr) {
        // Receivers on inactive objects or disabled components do not hear messages.
        if (o->activeInHierarchy()) {
            // Indexed, with the size read again each time, because a receiver may add components
            // and move the vector's storage.
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (!c->isActiveAndEnabled()) continue;
                for (size_t r = 0; r < c->receivers_.size(); ++r) {
                    const Component::Receiver& rec = c->receivers_[r];
                    if (rec.message != message) continue;
                    // A receiver without a parameter hears every send; one with a parameter only its type.
                    if (rec.argumentType && (!type || *rec.argumentType != *type)) continue;
                    // The receiver casts the untyped argument back to its registered type, which
                    // the exact type match above makes valid.
                    rec.call(c, rec, argument);
                }
            }
        }
        if (!upwards) break;
    }
}

// ---------------------------------------------------------------- Component

Component::~Component() = default;

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) return;
    enabled_ = enabled;
    world().OnComponentEnabledChanged(this, enabled);
}

SequenceHandle Component::StartSequence(Sequence sequence) { return world().StartSequence(this, std::move(sequence)); }

void Component::StopSequence(SequenceHandle handle) { world().StopSequence(handle); }

void Component::StopAllSequences() { world().StopSequencesOf(this); }

bool Component::IsRunning(SequenceHandle handle) const { return world().IsSequenceRunning(handle); }

void Component::CancelInvoke(std::string_view methodName) {
    // The world takes an empty name to mean all calls of the component, so an empty one passed
    // here is ignored instead of cancelling everything.
    if (!methodName.empty()) world().CancelCalls(this, methodName);
}

void Component::CancelInvoke() { world().CancelCalls(this, {}); }

bool Component::IsInvoking(std::string_view methodName) const {
    // Likewise, an empty name would ask about any call at all.
    return !methodName.empty() && world().IsScheduled(this, methodName);
}

bool Component::IsInvoking() const { return world().IsScheduled(this, {}); }

// A negative rate means the call runs once; Invoke passes -1.
void Component::ScheduleCall(std::string_view name, Method method, float delay, float rate) {
    world().ScheduleCall(this, name, method, delay, rate);
}
