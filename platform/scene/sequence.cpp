#include "platform/scene/sequence.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/base/log.h"
#include "platform/scene/world.h"

namespace {
// Sequence frames by size class; a freed frame keeps its class's list head in its first bytes. Frames
// are never given back: the game's sequences are few and sized alike, so the lists stay small.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kFrameClasses = 32;  // frames up to 2 KiB are pooled; larger ones are rare
// An empty list grows by a slab of as many frames as its class already has (at least this many), so a
// new peak of sequences alive at once finds room made ahead instead of allocating frame by frame.
constexpr std::size_t kFirstSlabFrames = 32;
struct FreeFrame {
    FreeFrame* next;
};
// Heads each slab; the chain keeps every slab reachable for the leak checker.
struct alignas(std::max_align_t) Slab {
    Slab* next;
};
thread_local FreeFrame* t_freeFrames[kFrameClasses] = {};
thread_local std::size_t t_framesMade[kFrameClasses] = {};
thread_local std::size_t t_framesFree[kFrameClasses] = {};
thread_local Slab* t_slabs = nullptr;

std::size_t FrameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }

#if defined(__SANITIZE_ADDRESS__)
// A frame in a free list is poisoned, so a use after its sequence ended still stops the sanitized build.
void Poison(void* p, std::size_t n) { __asan_poison_memory_region(p, n); }
void Unpoison(void* p, std::size_t n) { __asan_unpoison_memory_region(p, n); }
#else
void Poison(void*, std::size_t) {}
void Unpoison(void*, std::size_t) {}
#endif

void PushFree(std::size_t k, void* frame) {
    auto* free = static_cast<FreeFrame*>(frame);
    free->next = t_freeFrames[k];
    t_freeFrames[k] = free;
    ++t_framesFree[k];
    Poison(static_cast<char*>(frame) + sizeof(FreeFrame), k * kFrameGrain - sizeof(FreeFrame));
}

void AddFrames(std::size_t k, std::size_t count) {
    const std::size_t bytes = k * kFrameGrain;
    auto* slab = static_cast<Slab*>(::operator new(sizeof(Slab) + count * bytes));
    slab->next = t_slabs;
    t_slabs = slab;
    char* first = reinterpret_cast<char*>(slab + 1);
    for (std::size_t i = count; i-- > 0;) PushFree(k, first + i * bytes);
    t_framesMade[k] += count;
}
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t k = FrameClass(size);
    if (k >= kFrameClasses) return ::operator new(size);
    if (!t_freeFrames[k]) AddFrames(k, std::max(kFirstSlabFrames, t_framesMade[k]));
    FreeFrame* frame = t_freeFrames[k];
    Unpoison(frame, k * kFrameGrain);
    t_freeFrames[k] = frame->next;
    --t_framesFree[k];
    return frame;
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    if (!frame) return;
    const std::size_t k = FrameClass(size);
    if (k >= kFrameClasses) {
        ::operator delete(frame);
        return;
    }
    PushFree(k, frame);
}

SequenceFramePool Sequence::FramePool(std::size_t frameBytes) {
    const std::size_t k = FrameClass(frameBytes);
    if (k == 0 || k >= kFrameClasses) return {};
    return {t_framesMade[k], t_framesFree[k]};
}

void Sequence::promise_type::unhandled_exception() {
    // A failing sequence ends; the game goes on.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Sequence stopped by an error: ") + e.what());
    } catch (...) {
        Log::Error("Sequence stopped by an unknown error");
    }
}

detail::WaitAwaiter WaitSeconds(float seconds) {
    SequenceWait w;
    w.kind = WaitKind::GameSeconds;
    w.until = World::Current().time.time + seconds;
    return {std::move(w)};
}

detail::WaitAwaiter WaitRealSeconds(float seconds) {
    SequenceWait w;
    w.kind = WaitKind::RealSeconds;
    w.until = World::Current().time.realTime + seconds;
    return {std::move(w)};
}

detail::WaitAwaiter WaitFrame() {
    SequenceWait w;
    w.kind = WaitKind::Frame;
    w.afterCount = World::Current().time.frameCount;
    return {std::move(w)};
}

detail::WaitAwaiter WaitPhysicsStep() {
    SequenceWait w;
    w.kind = WaitKind::PhysicsStep;
    w.afterCount = World::Current().time.physicsStepCount;
    return {std::move(w)};
}

detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    SequenceWait w;
    w.kind = WaitKind::Until;
    w.predicate = std::move(predicate);
    return {std::move(w)};
}
