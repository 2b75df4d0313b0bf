#pragma once
// The officer catalogue: four looks, ten uniform sets each, every look and set with a city model
// ("Officers Game/…"), a menu model ("Officers Menu/…") and stats ("Officers Stats/…").
#include <optional>
#include <string>
#include <vector>

#include "platform/base/color.h"
#include "progression/customize_manager.h"

class World;

struct OfficerLook {
    const char* name;  ///< "white_male"
    bool white;
    bool female;
};

// The four looks in the order the customization's lists use.
const std::vector<OfficerLook>& OfficerLooks();
// "white_male_uniform01" for set 0 of the light-skinned man.
std::string UniformAssetName(const OfficerLook& look, int set);
// The four lists of the customization, entry i of each in set i.
void FillOfficerCatalogue(CustomizeManager& customize);
// The stats asset at "Officers Stats/<asset>", none for an unknown path.
std::optional<OfficerStats> LoadOfficerStats(const std::string& path);
// "Officers Menu/…" for every look and set (the city's models are in officer_and_core).
void RegisterOfficerLookTemplates(World& world);
// The cloth colour of a uniform set, and how many sets there are.
Color UniformCloth(int set);
int UniformSetCount();
