#pragma once
// The catalogues under content/data/ (JSON), read when a scene is built.
#include <string>
#include <string_view>

#include "platform/base/value.h"

// The folder of the catalogues: $POLICE_PATROL_DATA if set, else data/ beside the program (the build tree
// links content/data there), else ../share/police-patrol/data from it (an installed game).
std::string ContentDataFolder();
// Reads content/data/<file>; on failure logs one error line naming the file and returns false.
bool LoadDataFile(std::string_view file, Value& out);
