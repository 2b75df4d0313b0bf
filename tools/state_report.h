#pragma once
// The state report: one document describing what a player could see and what the logic holds.
// Each subsystem adds a section; the console prints it and reads values from it by dotted path.
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/value.h"

class World;

class StateReport {
public:
    using Section = std::function<Value(World&)>;

    // A later registration under the same name replaces the earlier one.
    static void AddSection(std::string name, Section section);
    static Value Build(World& world);
    // The report with only the named section in it (empty when there is none): what a read of one path
    // needs, without writing every other section each frame a wait checks.
    static Value BuildSection(World& world, std::string_view name);
};

// Registers the sections every scene has (scene, time, prefs, log).
void RegisterCoreReportSections();
