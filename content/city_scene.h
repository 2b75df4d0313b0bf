#pragma once
// The city ("GameScene"): the generated streets, lanes, buildings and station, and the game core object.
#include "content/city_layout.h"

class World;
class SceneObject;
struct CityBounds;

// The layout of the city for this world's seed (the same city every time for the same seed).
const CityLayout& CityLayoutFor(World& world);
// Builds the city's static world under a "City" object: ground, roads, buildings, lanes, station points,
// and starts the navigation mesh build.
SceneObject* BuildCityWorld(World& world, const CityLayout& city);
// Where the officer can be: the ground with its grass margin, from below the depth the fall rescue lifts
// bodies from up to above any flight over the city.
CityBounds OfficerBoundsOf(const CityLayout& city);
