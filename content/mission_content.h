#pragma once
// The city's mission layer: the catalogue, the runner with its suspect cars, the mission map panel, the
// route line and every mission panel of the play screen.
class World;
class SceneObject;
struct CityLayout;

// After the game core (and its countdown) exist: core is the game core object, hud the play screen,
// cityRoot the built city (its lanes carry the suspect cars).
void BuildMissions(World& world, SceneObject* core, SceneObject* hud, SceneObject* cityRoot, const CityLayout& city);
// The floating guidance arrow.
void RegisterMissionTemplates(World& world);
inline constexpr const char* kMissionArrowPath = "Missions/Arrow";
