// Free lists by power-of-two size for Bullet's allocator. Blocks are never given back to the system: the
// lists hold the most the city ever needed at once, so a steady frame finds its block there. Fresh blocks
// come from operator new, which is what an allocation counter sees.
#include "platform/physics/detail/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/physics/physics_world.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PP_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PP_POISON(p, n) ((void)(p), (void)(n))
#define PP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kSmallestShift = 5;  // 32 bytes
constexpr std::size_t kLargestShift = 20;  // 1 MB; larger blocks go straight to the heap and back
constexpr std::size_t kClasses = kLargestShift - kSmallestShift + 1;
constexpr std::uint32_t kUnpooled = 0xFFFFFFFFu;

// Sits before each block; keeps the block as aligned as operator new made it.
struct alignas(std::max_align_t) Header {
    Header* next;  // while on a free list
    std::uint32_t sizeClass;
};

std::mutex g_lock;  // Bullet runs on the main thread, but tests may hold worlds on several
std::array<Header*, kClasses> g_free{};
std::atomic<long long> g_fresh{0};

std::uint32_t ClassOf(std::size_t size) {
    std::size_t shift = kSmallestShift;
    while (shift <= kLargestShift && (std::size_t{1} << shift) < size) ++shift;
    return shift > kLargestShift ? kUnpooled : static_cast<std::uint32_t>(shift - kSmallestShift);
}

void* Allocate(std::size_t size) {
    const std::uint32_t sizeClass = ClassOf(size);
    if (sizeClass != kUnpooled) {
        std::lock_guard<std::mutex> hold(g_lock);
        if (Header* h = g_free[sizeClass]) {
            g_free[sizeClass] = h->next;
            PP_UNPOISON(h + 1, std::size_t{1} << (sizeClass + kSmallestShift));
            return h + 1;
        }
    }
    const std::size_t bytes = sizeClass == kUnpooled ? size : std::size_t{1} << (sizeClass + kSmallestShift);
    g_fresh.fetch_add(1, std::memory_order_relaxed);
    auto* h = static_cast<Header*>(::operator new(sizeof(Header) + bytes));
    h->next = nullptr;
    h->sizeClass = sizeClass;
    return h + 1;
}

void Release(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->sizeClass == kUnpooled) {
        ::operator delete(h);
        return;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    h->next = g_free[h->sizeClass];
    g_free[h->sizeClass] = h;
    // A block on the list is nobody's: the sanitizer reports a late use of it as it would after free(). The
    // header stays readable, so the leak checker follows the list.
    PP_POISON(h + 1, std::size_t{1} << (h->sizeClass + kSmallestShift));
}

}  // namespace

void BulletMemory::Install() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(Allocate, Release);
        return true;
    }();
    (void)installed;
}

long long PhysicsWorld::BulletHeapBlocks() { return g_fresh.load(std::memory_order_relaxed); }
