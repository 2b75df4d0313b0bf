#pragma once
// Bullet's memory: every btAlignedAlloc is served from free lists by size, so a steady game that makes and
// drops bodies, pairs and collision algorithms reuses its blocks instead of going to the heap.
namespace BulletMemory {
// Puts the free lists in place of Bullet's allocator; before the first Bullet object, once per process.
void Install();
}  // namespace BulletMemory
