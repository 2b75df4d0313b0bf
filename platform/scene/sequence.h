#pragma once
// Timed sequences: C++20 coroutines owned by a component. A sequence reads top to bottom like the numbered
// steps it implements and suspends on one of six waits:
//   co_await WaitSeconds(s)        game seconds (stops while the time scale is 0)
//   co_await WaitRealSeconds(s)    real seconds (goes on under time scale 0)
//   co_await WaitFrame()           the next frame
//   co_await WaitPhysicsStep()     the next physics step
//   co_await WaitUntil(predicate)  checked once a frame
//   co_await otherHandle           another started sequence to end
// A sequence ends when its owner is disabled or destroyed.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>

class Component;

// Identifies a started sequence; stays valid (and reports not running) after the sequence ended.
struct SequenceHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

enum class WaitKind { None, GameSeconds, RealSeconds, Frame, PhysicsStep, Until, Sequence };

struct SequenceWait {
    WaitKind kind = WaitKind::None;
    double until = 0.0;           // game or real time to resume at
    std::int64_t afterCount = 0;  // frame or physics step count to pass
    std::function<bool()> predicate;
    std::uint64_t sequence = 0;
};

// The frames of one size class: made so far, and of those free now.
struct SequenceFramePool {
    std::size_t made = 0;
    std::size_t free = 0;
};

class Sequence {
public:
    // The pool that holds frames of this many bytes (this thread's).
    static SequenceFramePool FramePool(std::size_t frameBytes);

    struct promise_type {
        SequenceWait wait;
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from free lists by size, so a steady game that starts sequences allocates nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };

    Sequence() = default;
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    // Hands the coroutine to the runner.
    std::coroutine_handle<promise_type> Release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    explicit Sequence(std::coroutine_handle<promise_type> h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    std::coroutine_handle<promise_type> handle_;
};

namespace detail {
// Fills the wait of the suspending coroutine; the runner resumes it when the wait is over.
struct WaitAwaiter {
    SequenceWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Sequence::promise_type> h) { h.promise().wait = std::move(wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

detail::WaitAwaiter WaitSeconds(float seconds);
detail::WaitAwaiter WaitRealSeconds(float seconds);
detail::WaitAwaiter WaitFrame();
detail::WaitAwaiter WaitPhysicsStep();
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate);
inline detail::WaitAwaiter operator co_await(SequenceHandle other) {
    SequenceWait w;
    w.kind = WaitKind::Sequence;
    w.sequence = other.id;
    return {std::move(w)};
}
