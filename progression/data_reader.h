#pragma once
// How progression reads a catalogue under content/data/ without knowing the content layer: the scene
// builder passes its file loader in (LoadDataFile), tests may pass a loader of their own.
#include <functional>
#include <string_view>

#include "platform/base/value.h"

// Reads the named data file into out; false (and already logged) when it cannot.
using DataFileReader = std::function<bool(std::string_view file, Value& out)>;
