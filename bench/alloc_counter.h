#pragma once
// Number of operator new calls since the process started.
long long AllocationCount();
// Number of allocations Bullet made through its own aligned allocator (bodies, shapes, vehicles, its
// arrays), which does not use operator new.
long long BulletAllocationCount();
// While on, every operator new also writes its call stack to standard error, to find the allocations a
// steady frame should not make (the benchmark binaries export their symbols, so the names read).
void SetAllocationTrace(bool on);
