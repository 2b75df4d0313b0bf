#pragma once
// The chase missions' scene data: the stolen police car's start points on the street lanes, the stolen
// bag's points on the sidewalk waypoints, the helicopter's ring course over the junctions, and the
// templates of the seated thief, the bag thief, his victim and a ring.
class World;
class SceneObject;
struct CityLayout;

// After the missions and the pedestrians' waypoints exist; core is the game core object.
void BuildChaseMissions(World& world, SceneObject* core, SceneObject* cityRoot, const CityLayout& city);
void RegisterChaseTemplates(World& world);

inline constexpr const char* kStolenCarThiefPath = "Missions/StolenCarThief";
inline constexpr const char* kBagThiefPath = "Missions/BagThief";
inline constexpr const char* kBagVictimPath = "Missions/BagVictim";
inline constexpr const char* kMissionRingPath = "Missions/Ring";
