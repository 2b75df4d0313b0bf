#pragma once
// Number of operator new calls since the process started.
long long AllocationCount();
