#pragma once
// Number of operator new calls since the process started. Bullet's allocator takes its fresh blocks
// through operator new, so they are in this count too.
long long AllocationCount();
// The part of that count that Bullet's allocator took (bodies, shapes, vehicles, its arrays).
long long BulletAllocationCount();
// While on, every operator new also writes its call stack to standard error, to find the allocations a
// steady frame should not make (the benchmark binaries export their symbols, so the names read).
void SetAllocationTrace(bool on);
