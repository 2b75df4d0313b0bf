#pragma once
// Scene objects, their transforms and components.
//
// An object has a name, a tag, a layer, an active flag, one transform (local position, rotation, scale;
// world values derived through the parents) and components. Components get their hooks called by the
// frame loop of the world (platform/scene/world.h; the order is in platform/scene/FRAME_ORDER.md).
// Objects and components are owned by the world; destruction is deferred to the end of the frame, and
// the memory of a destroyed object stays valid (isDestroyed() true) until the next scene load, so a
// stale pointer reads as destroyed instead of crashing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/sequence.h"

class World;
class SceneObject;
class Component;
class Collider;
struct Collision;

class Transform {
public:
    explicit Transform(SceneObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject* gameObject() const { return owner_; }

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        Touch();
    }
    void SetLocalRotation(const Quaternion& q) {
        localRotation_ = q.normalized();
        Touch();
    }
    void SetLocalScale(const Vector3& s) {
        localScale_ = s;
        Touch();
    }
    void SetLocalEulerAngles(const Vector3& e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetPosition(const Vector3& world);
    void SetRotation(const Quaternion& world);
    void SetEulerAngles(const Vector3& e) { SetRotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
        SetPosition(p);
        SetRotation(q);
    }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    // Local point or direction to world and back. Directions ignore scale; points use it.
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(const Vector3& world) const { return rotation().Inverse() * world; }

    void Translate(const Vector3& delta, bool inWorldSpace = false);
    void Rotate(const Vector3& eulerDegrees, bool inWorldSpace = false);
    // Turns forward towards the point, keeping up as close to worldUp as possible.
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::up());
    void LookAt(const Transform& target) { LookAt(target.position()); }

    Transform* parent() const { return parent_; }
    // Keeps the world pose when worldPositionStays, else keeps the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform* other) const;  // true for itself too

    // Changes every time this transform or one of its parents is moved by code.
    std::uint64_t version() const;
    // From now on moves of this transform and of its parents (present and future) count in
    // watchedMoveCount(): a system that mirrors a few transforms learns cheaply that none of them moved.
    void WatchMoves();
    // Moves and reparentings of watched transforms, of every world, since the program started.
    static std::uint64_t watchedMoveCount() { return watchedMoves_; }

private:
    friend class World;
    void Touch() {
        version_ = ++touchClock_;
        if (watched_) ++watchedMoves_;
    }
    // The world pose, computed once per version of the chain of parents.
    void UpdatePose() const;

    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_{1, 1, 1};
    std::uint64_t version_ = 0;  // the touch clock at its last move: a chain's newest is its version
    bool watched_ = false;       // this or one of its children is watched; a parent of a watched one is too
    mutable std::uint64_t poseVersion_ = ~std::uint64_t{0};  // of the cached pose; never a real version
    mutable Vector3 cachedPosition_;
    mutable Quaternion cachedRotation_;
    mutable Vector3 cachedScale_;
    static inline std::uint64_t watchedMoves_ = 0;
    static inline std::uint64_t touchClock_ = 0;
};

// An object's layer. It reads and assigns as an int; every write is counted, so a system that mirrors
// the layers of many objects can tell at a glance that none changed.
class Layer {
public:
    constexpr Layer(int value = 0) : value_(value) {}
    Layer(const Layer& other) : value_(other.value_) {}
    Layer& operator=(int value) {
        value_ = value;
        ++writes_;
        return *this;
    }
    Layer& operator=(const Layer& other) { return *this = other.value_; }
    operator int() const { return value_; }
    // Layer writes of every object of every world since the program started.
    static std::uint64_t writeCount() { return writes_; }

private:
    int value_;
    static inline std::uint64_t writes_ = 0;
};

class SceneObject {
public:
    SceneObject(World& world, std::uint64_t id, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    Layer layer = 0;
    Transform transform{this};

    World& world() const { return *world_; }
    std::uint64_t id() const { return id_; }  ///< unique, in creation order
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool isDestroyed() const { return destroyed_; }
    bool isPersistent() const { return persistent_; }

    template <class T, class... A>
    T* AddComponent(A&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    // This object first, then its parents.
    template <class T>
    T* GetComponentInParent() const;
    // This object first, then its children depth first; inactive children only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls the receivers registered under this name on this object (and with Upwards its parents);
    // no receiver is required.
    void SendMessage(std::string_view message);
    void SendMessageUpwards(std::string_view message);
    template <class A>
    void SendMessage(std::string_view message, const A& argument);
    template <class A>
    void SendMessageUpwards(std::string_view message, const A& argument);

private:
    friend class World;
    friend class Component;
    Component* Attach(std::unique_ptr<Component> component);
    void Deliver(std::string_view message, const void* argument, const std::type_info* type, bool upwards);

    World* world_;
    std::uint64_t id_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool pendingDestroy_ = false;
    bool persistent_ = false;
    std::vector<std::unique_ptr<Component>> components_;
};

class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject* gameObject() const { return object_; }
    Transform& transform() const { return object_->transform; }
    World& world() const { return object_->world(); }
    const std::string& name() const { return object_->name; }
    bool CompareTag(std::string_view t) const { return object_->CompareTag(t); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && !destroyed_ && object_->activeInHierarchy(); }
    bool isDestroyed() const { return destroyed_; }

    template <class T>
    T* GetComponent() const {
        return object_->GetComponent<T>();
    }
    template <class T>
    T* GetComponentInParent() const {
        return object_->GetComponentInParent<T>();
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return object_->GetComponentInChildren<T>(includeInactive);
    }

    // Timed sequences owned by this component (see platform/sequence.h).
    SequenceHandle StartSequence(Sequence sequence);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    bool IsRunning(SequenceHandle handle) const;

    // Calls scheduled by method name, on game time. A repeating call first runs after delay, then every rate.
    template <class C>
    void Invoke(std::string_view methodName, void (C::*method)(), float delay);
    template <class C>
    void InvokeRepeating(std::string_view methodName, void (C::*method)(), float delay, float rate);
    void CancelInvoke(std::string_view methodName);
    void CancelInvoke();
    bool IsInvoking(std::string_view methodName) const;
    bool IsInvoking() const;

    // Registers a receiver for messages sent by name to this object.
    template <class C>
    void ReceiveMessage(std::string_view message, void (C::*method)());
    template <class C, class A>
    void ReceiveMessage(std::string_view message, void (C::*method)(const A&));

protected:
    // Hooks, in the order of a component's life; see platform/scene/FRAME_ORDER.md.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { skipHooks_ |= kFixedUpdate; }
    virtual void Update() { skipHooks_ |= kUpdate; }
    virtual void LateUpdate() { skipHooks_ |= kLateUpdate; }
    virtual void OnGUI() { skipHooks_ |= kOnGUI; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}

private:
    friend class World;
    friend class SceneObject;
    friend class PhysicsComponents;

    // The base versions of the per-frame hooks mark themselves, so the world stops visiting
    // components that do not override them.
    enum : unsigned { kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kOnGUI = 8 };

    using Method = void (Component::*)();
    using ArgMethod = void (Component::*)(const void*);
    struct Receiver {
        std::string message;
        Method method = nullptr;
        void (*call)(Component*, const Receiver&, const void*) = nullptr;
        const std::type_info* argumentType = nullptr;
        unsigned char argMethod[sizeof(Method)] = {};
    };

    void ScheduleCall(std::string_view name, Method method, float delay, float rate);

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable yet
    unsigned skipHooks_ = 0;
    std::uint64_t creationOrder_ = 0;
    std::vector<Receiver> receivers_;
};

// ---- templates ----

template <class T, class... A>
T* SceneObject::AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    return static_cast<T*>(Attach(std::make_unique<T>(std::forward<A>(args)...)));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->isDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (!c->isDestroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* c = GetComponent<T>()) return c;
    for (Transform* child : transform.children())
        if (T* c = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
    return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    GetComponents(out);
    for (Transform* child : transform.children()) child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <class A>
void SceneObject::SendMessage(std::string_view message, const A& argument) {
    Deliver(message, &argument, &typeid(A), false);
}

template <class A>
void SceneObject::SendMessageUpwards(std::string_view message, const A& argument) {
    Deliver(message, &argument, &typeid(A), true);
}

template <class C>
void Component::Invoke(std::string_view methodName, void (C::*method)(), float delay) {
    static_assert(std::is_base_of_v<Component, C>);
    ScheduleCall(methodName, static_cast<Method>(method), delay, -1.0f);
}

template <class C>
void Component::InvokeRepeating(std::string_view methodName, void (C::*method)(), float delay, float rate) {
    static_assert(std::is_base_of_v<Component, C>);
    ScheduleCall(methodName, static_cast<Method>(method), delay, rate);
}

template <class C>
void Component::ReceiveMessage(std::string_view message, void (C::*method)()) {
    Receiver r;
    r.message = std::string(message);
    r.method = static_cast<Method>(method);
    r.call = [](Component* self, const Receiver& rec, const void*) { (self->*rec.method)(); };
    receivers_.push_back(std::move(r));
}

template <class C, class A>
void Component::ReceiveMessage(std::string_view message, void (C::*method)(const A&)) {
    Receiver r;
    r.message = std::string(message);
    r.argumentType = &typeid(A);
    static_assert(sizeof(method) <= sizeof(r.argMethod));
    __builtin_memcpy(r.argMethod, &method, sizeof(method));
    r.call = [](Component* self, const Receiver& rec, const void* arg) {
        void (C::*m)(const A&);
        __builtin_memcpy(&m, rec.argMethod, sizeof(m));
        (static_cast<C*>(self)->*m)(*static_cast<const A*>(arg));
    };
    receivers_.push_back(std::move(r));
}
