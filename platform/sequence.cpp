/*
 * Builds the waits a sequence suspends on and logs exceptions that escape from one. Each helper
 * fills a SequenceWait with a deadline, a counter or a predicate, which World::RunSequences tests
 * before resuming. Those based on time or counts read World::Current(), so a world must exist when
 * they are called.
 */
#include "platform/sequence.h"

#include <exception>
#include <string>

#include "platform/log.h"
#include "platform/world.h"

void Sequence::promise_type::unhandled_exception() {
    // A failing sequence ends; the game goes on.
    try {
        // Rethrows the exception in flight so that the handlers below can tell its type.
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
    // Stores the present count; the wait ends once the counter is greater.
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
