#pragma once
// The report sections of the player's vehicles: "garage" (the catalogue with what the player owns,
// selected, prices, levels and condition, and the screen's buttons) and "playerCar" (the vehicle in the
// city: which one, its condition, mission hit points and the tuning it drives with).
class World;
class Value;

Value DescribeGarage(World& world);
Value DescribePlayerCar(World& world);
void RegisterGarageReportSections();
