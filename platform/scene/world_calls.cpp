// Scheduled calls (Invoke, InvokeRepeating): earliest first, exact in game time.
#include "platform/scene/world.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/scene/detail/world_impl.h"

// ---------------------------------------------------------------- scheduled calls

void World::ScheduleCall(Component* owner, std::string_view name, void (Component::*method)(), float delay,
                         float rate) {
    if (!owner || owner->destroyed_ || !method) return;
    ScheduledCall c;
    c.owner = owner;
    c.name = std::string(name);
    c.method = method;
    c.due = time.time + std::max(delay, 0.0f);
    c.rate = rate;
    c.order = impl_->nextCallOrder++;
    impl_->calls.push_back(std::move(c));
}

void World::CancelCalls(const Component* owner, std::string_view name) {
    for (ScheduledCall& c : impl_->calls) {
        if (c.dead || c.owner != owner) continue;
        if (name.empty() || c.name == name) {
            c.dead = true;
            impl_->callsDirty = true;
        }
    }
}

bool World::IsScheduled(const Component* owner, std::string_view name) const {
    for (const ScheduledCall& c : impl_->calls)
        if (!c.dead && c.owner == owner && (name.empty() || c.name == name)) return true;
    return false;
}

int World::scheduledCallCount() const {
    int n = 0;
    for (const ScheduledCall& c : impl_->calls) n += c.dead ? 0 : 1;
    return n;
}

void World::RunScheduledCalls() {
    auto& calls = impl_->calls;
    auto& due = impl_->dueScratch;
    const double now = time.time + kTimeEpsilon;
    // Every call that is due runs, earliest first; a call whose rate is shorter than the frame runs again
    // in a further pass, as often as game time allows.
    for (int pass = 0; pass < 1000; ++pass) {
        due.clear();
        for (size_t i = 0; i < calls.size(); ++i)
            if (!calls[i].dead && calls[i].due <= now) due.push_back(i);
        if (due.empty()) break;
        std::sort(due.begin(), due.end(), [&](size_t a, size_t b) {
            return calls[a].due != calls[b].due ? calls[a].due < calls[b].due : calls[a].order < calls[b].order;
        });
        for (size_t index : due) {
            // A call run earlier in this pass may have cancelled this one; new calls only append.
            ScheduledCall& c = calls[index];
            if (c.dead) continue;
            Component* owner = c.owner;
            auto method = c.method;
            if (c.rate > 0.0f) {
                c.due += c.rate;
            } else if (c.rate < 0.0f) {
                c.dead = true;
                impl_->callsDirty = true;
            } else {
                c.due = time.time + 2 * kTimeEpsilon;  // a zero rate runs once a frame
            }
            (owner->*method)();
        }
    }
    if (impl_->callsDirty) {
        std::erase_if(calls, [](const ScheduledCall& c) { return c.dead; });
        impl_->callsDirty = false;
    }
}
