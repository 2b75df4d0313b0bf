#pragma once
// Test failures print a Value as its JSON text instead of its bytes.
#include <ostream>

#include "platform/base/value.h"

inline void PrintTo(const Value& v, std::ostream* os) { *os << v.ToJson(); }
