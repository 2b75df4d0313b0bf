/*
 * Keeps one program-wide list of named sections and builds reports by calling their functions with
 * the world. AddSection fills the list, and RegisterCoreReportSections uses it to add the basic
 * sections from field tables and lambdas. Build and BuildSection run the stored functions at the
 * moment of the call, so a section must be registered before it can appear.
 */
#include "tools/state_report.h"

#include <vector>

#include "core/save_keys.h"
#include "platform/base/field_table.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"

namespace {
struct NamedSection {
    std::string name;
    StateReport::Section section;
};

// The list is created on the first call, so it exists whenever a section is added, even during
// static initialisation.
std::vector<NamedSection>& Sections() {
    static std::vector<NamedSection> sections;
    return sections;
}

// The scene and the clock, each a section of its own at the top of the report.
constexpr FieldRow<World> kWorldFields[] = {
    Derived<World>("scene", [](const World& w) -> Value { return w.activeSceneName(); }),
    Field<&World::time, &GameTime::time>("time"),
    Field<&World::time, &GameTime::realTime>("realTime"),
    Field<&World::time, &GameTime::timeScale>("timeScale"),
    Derived<World>("frame", [](const World& w) -> Value { return static_cast<long long>(w.time.frameCount); }),
};

// What the log has said so far.
struct LogCounts {
    // These initialisers run each time a LogCounts is constructed, so every new object is a fresh
    // snapshot of the log.
    int errors = Log::ErrorCount();
    int warnings = Log::WarningCount();
    std::string lastWarning = Log::LastWarning();
};
constexpr FieldRow<LogCounts> kLogFields[] = {
    Field<&LogCounts::errors>("errors"),
    Field<&LogCounts::warnings>("warnings"),
    Field<&LogCounts::lastWarning>("lastWarning"),
};

// Reads with the getter and default that belong to the key's declared type. A type outside the
// three cases gives an empty Value.
Value PrefValue(const PreferenceStore& prefs, const PrefKey& key) {
    switch (key.type) {
        case PrefType::Int: return Value(prefs.GetInt(key.name, key.intDefault));
        case PrefType::Float: return Value(prefs.GetFloat(key.name, key.floatDefault));
        case PrefType::String: return Value(prefs.GetString(key.name, key.stringDefault));
    }
    return Value();
}
}  // namespace

// A replaced section keeps its place in the list; a new name goes to the end.
void StateReport::AddSection(std::string name, Section section) {
    for (NamedSection& s : Sections()) {
        if (s.name == name) {
            s.section = std::move(section);
            return;
        }
    }
    Sections().push_back({std::move(name), std::move(section)});
}

Value StateReport::Build(World& world) {
    Value report = Value::MakeObject();
    for (const NamedSection& s : Sections()) report.Set(s.name, s.section(world));
    return report;
}

// The section sits under its own name, as in the full report, so the same dotted path works on
// both.
Value StateReport::BuildSection(World& world, std::string_view name) {
    Value report = Value::MakeObject();
    for (const NamedSection& s : Sections())
        if (s.name == name) report.Set(s.name, s.section(world));
    return report;
}

void RegisterCoreReportSections() {
    // The lambda keeps a reference to its row. That stays valid after this function returns
    // because the table has static storage; a local table would leave it dangling.
    for (const FieldRow<World>& row : kWorldFields)
        StateReport::AddSection(row.key, [&row](World& w) { return row.write(w, row.get); });
    // Every known key that is set: the keys come from the store, so they have no rows of their own.
    StateReport::AddSection("prefs", [](World& w) {
        Value prefs = Value::MakeObject();
        const PreferenceStore& store = w.prefs();
        for (const std::string& key : store.Keys()) {
            // Stored keys that SaveKeys does not know are left out, as their type and default are
            // unknown.
            if (auto known = SaveKeys::Find(key)) prefs.Set(key, PrefValue(store, *known));
        }
        return prefs;
    });
    StateReport::AddSection("log", [](World&) { return WriteFields(LogCounts{}, kLogFields); });
}
