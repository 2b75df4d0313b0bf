#pragma once
// Number of operator new calls since the process started.
long long AllocationCount();
// While on, every operator new also writes its call stack to standard error, to find the allocations a
// steady frame should not make (the benchmark binaries export their symbols, so the names read).
void SetAllocationTrace(bool on);
