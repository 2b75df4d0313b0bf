#pragma once
// The report sections of the main menu: "menu" (the panel shown, the officer shown and chosen, the
// first-time flag, the rating prompt and the store page it opened).
class World;
class Value;

Value DescribeMenu(World& world);
void RegisterMenuReportSections();
