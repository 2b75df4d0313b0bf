#pragma once
// The report sections of the main menu: "menu" (the panel shown, the officer shown and chosen, the
// first-time flag, the rating prompt and the store page it opened) and "settings".
class World;
class Value;

Value DescribeMenu(World& world);
// "settings": every stored setting and what the window applies.
Value DescribeSettings(World& world);
// "wheel": the instrument wheel open or closed, its slots and the one selected, the hand's item.
Value DescribeWheel(World& world);
void RegisterMenuReportSections();
