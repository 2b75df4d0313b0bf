// Counts heap allocations so benchmarks can report allocations per frame.
#include "alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/physics/physics_world.h"

namespace {
// Relaxed order is enough here: the count is a plain tally and no other data is published through
// it.
std::atomic<long long> g_allocations{0};
std::atomic<bool> g_trace{false};
thread_local bool t_inTrace = false;  // backtrace() may allocate on its first call

// Runs inside operator new, so it keeps to stack buffers and direct writes to the descriptor. An
// allocation made while tracing returns at the guard instead of recursing; the guard is per
// thread, so other threads still trace.
void Trace(std::size_t size) {
    if (t_inTrace) return;
    t_inTrace = true;
    void* frames[32];
    const int depth = backtrace(frames, 32);
    char line[64];
    const int n = snprintf(line, sizeof line, "---- operator new(%zu)\n", size);
    if (n > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(n));
    // Skips the innermost frame, leaving at most 31 to print.
    backtrace_symbols_fd(frames + 1, depth - 1, STDERR_FILENO);
    t_inTrace = false;
}

}  // namespace

long long AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
long long BulletAllocationCount() { return PhysicsWorld::BulletHeapBlocks(); }

void SetAllocationTrace(bool on) {
    if (on) {
        // The first backtrace() loads the unwinder, which allocates: do it before tracing starts.
        void* frame[1];
        backtrace(frame, 1);
    }
    g_trace.store(on, std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
    // Counted before malloc, so a failed request is included too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_trace.load(std::memory_order_relaxed)) Trace(size);
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single form, so an array counts once.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
