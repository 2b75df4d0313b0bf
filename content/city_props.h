#pragma once
// The set dressing of the station yard: a street football pitch, the station's door and wall clock, a
// desk fan, a cooler, a floating pick-up and a sparkle the officer walks into.
class World;
class Transform;
struct CityLayout;

void BuildCityProps(World& world, Transform* parent, const CityLayout& city);
