#pragma once
// The mission records of the city, read from missions.json. A mission's identity is its position in
// the list; the last entry is the idle entry that stands for free patrol.
#include <cstdint>
#include <string>
#include <vector>

#include "progression/data_reader.h"

struct Mission {
    std::string header;              ///< title on the map, the result and the failed panel
    std::string missionDescription;  ///< on the map's side panel and the mission panel
    std::int32_t actions = 1;        ///< counted actions needed to complete it
    float missionProgress = 0.0f;    ///< percent, 0 to 100; reset whenever the entry becomes current
    bool showPanel = true;           ///< completing it opens the result panel
    std::int32_t money = 0;          ///< base money reward, dollars
    std::int32_t exp = 0;            ///< base experience reward
};

// Parses {"missions": [ {...}, ... ]}. A malformed field keeps its default with one error line naming
// the mission and the field. No list, or a list too short to hold every kind of mission the game
// counts, is refused with the reason in error, and out is left untouched.
bool ReadMissionCatalogue(const Value& root, std::vector<Mission>& out, std::string& error);
// Reads missions.json through the loader; logs one error line and leaves out untouched on failure.
bool LoadMissionCatalogue(const DataFileReader& read, std::vector<Mission>& out);
inline constexpr const char* kMissionCatalogueFile = "missions.json";
// Entries 0 to 21 are the kinds the hooks and sequences name; the catalogue must reach past them.
inline constexpr int kMinimumMissionCount = 23;
