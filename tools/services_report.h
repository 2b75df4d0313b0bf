#pragma once
// The report sections of the outside services: "ads" (the video service: started, ready, playing, the
// last placement asked and granted, the pending request flags, grants) and "analytics" (the progression
// events sent so far, the newest last, and the attribution connects).
class World;
class Value;

Value DescribeAds(World& world);
Value DescribeAnalytics(World& world);
void RegisterServicesReportSections();
