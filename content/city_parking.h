#pragma once
// The city's parking places: one place object per parking place of the layout, legal or not, and the
// `parked` section of the state report.
#include "content/city_layout.h"
#include "platform/base/value.h"
#include "platform/scene/scene.h"

// Builds a place under a "Parking" object for every parking place, in layout order; returns it.
SceneObject* BuildCityParking(World& world, Transform* parent, const CityLayout& city);

// The parked cars standing now: how many, how many legally and illegally, and each car's id, position
// and legality. Empty without a parked-car manager.
Value DescribeParkedCars(World& world);
