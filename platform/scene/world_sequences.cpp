// Sequences: starting, stopping and resuming them when what they wait for is ready.
#include "platform/scene/world.h"

#include <algorithm>
#include <vector>

#include "platform/base/log.h"
#include "platform/scene/detail/world_impl.h"

// ---------------------------------------------------------------- sequences

SequenceHandle World::StartSequence(Component* owner, Sequence sequence) {
    if (!owner || !sequence.valid()) return {};
    if (!owner->isActiveAndEnabled()) {
        Log::Warning("Sequence not started: '" + owner->name() + "' is inactive");
        return {};
    }
    std::unique_ptr<SequenceRecord> rec;
    if (impl_->spareRecords.empty()) {
        rec = std::make_unique<SequenceRecord>();
    } else {
        rec = std::move(impl_->spareRecords.back());
        impl_->spareRecords.pop_back();
        *rec = SequenceRecord{};
    }
    // A reused record gets a new id too, so a handle to the sequence that held it before matches
    // nothing.
    rec->id = impl_->nextSequenceId++;
    rec->owner = owner;
    // The record owns the coroutine from here on, so each way of ending it has to call destroy().
    rec->handle = sequence.Release();
    // The sequence may start others while it runs and so reallocate the list; the record itself
    // does not move, so this pointer holds.
    SequenceRecord* raw = rec.get();
    impl_->sequences.push_back(std::move(rec));
    // A sequence runs at once up to its first wait.
    raw->running = true;
    raw->handle.resume();
    raw->running = false;
    // stopRequested means the sequence was stopped during its own first run, when it could not be
    // destroyed yet.
    if (raw->handle.done() || raw->stopRequested) {
        raw->handle.destroy();
        raw->handle = {};
        raw->finished = true;
        impl_->sequencesDirty = true;
    }
    return {raw->id};
}

// Destroys a waiting sequence at once. A handle that matches nothing, or a sequence already ended,
// is ignored.
void World::StopSequence(SequenceHandle handle) {
    for (auto& rec : impl_->sequences) {
        if (rec->id != handle.id || rec->finished) continue;
        if (rec->running) {
            // A coroutine must not be destroyed while it executes, so whoever resumed it does that
            // once it has suspended.
            rec->stopRequested = true;
            return;
        }
        rec->handle.destroy();
        rec->handle = {};
        rec->finished = true;
        impl_->sequencesDirty = true;
    }
}

// Used when a component is disabled, deactivated or destroyed. Records are marked, not erased,
// since RunSequences may be walking the list.
void World::StopSequencesOf(const Component* owner) {
    for (auto& rec : impl_->sequences) {
        if (rec->owner != owner || rec->finished) continue;
        if (rec->running) {
            rec->stopRequested = true;
            continue;
        }
        rec->handle.destroy();
        rec->handle = {};
        rec->finished = true;
        impl_->sequencesDirty = true;
    }
}

// A sequence asked to stop counts as ended although it has yet to suspend; so does an unknown id.
bool World::IsSequenceRunning(SequenceHandle handle) const {
    for (const auto& rec : impl_->sequences)
        if (rec->id == handle.id) return !rec->finished && !rec->stopRequested;
    return false;
}

int World::runningSequenceCount() const {
    int n = 0;
    for (const auto& rec : impl_->sequences) n += rec->finished ? 0 : 1;
    return n;
}

// Resumes the sequences whose wait is over, called with true after each physics step and with
// false once a frame. A physics wait is served by the first kind of pass and all others by the
// second.
void World::RunSequences(bool physicsOnly) {
    auto& list = impl_->sequences;
    const size_t count = list.size();  // sequences started now wait for the next pass
    for (size_t i = 0; i < count; ++i) {
        SequenceRecord* rec = list[i].get();
        if (rec->finished || rec->running) continue;
        SequenceWait& w = rec->handle.promise().wait;
        bool ready = false;
        if (physicsOnly) {
            ready = w.kind == WaitKind::PhysicsStep && time.physicsStepCount > w.afterCount;
        } else {
            switch (w.kind) {
                case WaitKind::None: ready = true; break;
                // Game time stands still while timeScale is 0, so this wait does too; RealSeconds
                // goes on.
                case WaitKind::GameSeconds: ready = time.time + kTimeEpsilon >= w.until; break;
                case WaitKind::RealSeconds: ready = time.realTime + kTimeEpsilon >= w.until; break;
                // A wait begun in Update of frame 10 stores 10, fails 10 > 10 in that frame's pass
                // and resumes in frame 11.
                case WaitKind::Frame: ready = time.frameCount > w.afterCount; break;
                case WaitKind::PhysicsStep: ready = false; break;
                // An empty predicate counts as fulfilled.
                case WaitKind::Until: ready = !w.predicate || w.predicate(); break;
                // If the other sequence ended earlier in this pass, this one resumes in the same
                // pass.
                case WaitKind::Sequence: ready = !IsSequenceRunning({w.sequence}); break;
            }
        }
        if (!ready || rec->finished) continue;  // a predicate may have stopped it
        // Cleared before the resume, because the next wait is stored in this same place while the
        // sequence runs.
        w = SequenceWait{};
        rec->running = true;
        rec->handle.resume();
        rec->running = false;
        if (rec->handle.done() || rec->stopRequested) {
            rec->handle.destroy();
            rec->handle = {};
            rec->finished = true;
            impl_->sequencesDirty = true;
        }
    }
    if (impl_->sequencesDirty) {
        // The running ones keep their order; ended records become spares for the next sequences.
        size_t kept = 0;
        // Safe in place because kept cannot pass i. From A, an ended B and C, the list becomes A,
        // C and B's record goes to the spares.
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->finished) impl_->spareRecords.push_back(std::move(list[i]));
            else
                list[kept++] = std::move(list[i]);
        }
        list.resize(kept);
        impl_->sequencesDirty = false;
    }
}
