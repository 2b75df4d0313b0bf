#include "tools/state_report.h"

#include <vector>

#include "platform/base/log.h"
#include "platform/storage/preference_store.h"
#include "platform/scene/world.h"
#include "core/save_keys.h"

namespace {
struct NamedSection {
    std::string name;
    StateReport::Section section;
};

std::vector<NamedSection>& Sections() {
    static std::vector<NamedSection> sections;
    return sections;
}

Value PrefValue(const PreferenceStore& prefs, const PrefKey& key) {
    switch (key.type) {
        case PrefType::Int: return Value(prefs.GetInt(key.name, key.intDefault));
        case PrefType::Float: return Value(prefs.GetFloat(key.name, key.floatDefault));
        case PrefType::String: return Value(prefs.GetString(key.name, key.stringDefault));
    }
    return Value();
}
}  // namespace

void StateReport::AddSection(std::string name, Section section) {
    for (NamedSection& s : Sections()) {
        if (s.name == name) { s.section = std::move(section); return; }
    }
    Sections().push_back({std::move(name), std::move(section)});
}

Value StateReport::Build(World& world) {
    Value report = Value::MakeObject();
    for (const NamedSection& s : Sections()) report.Set(s.name, s.section(world));
    return report;
}

void RegisterCoreReportSections() {
    StateReport::AddSection("scene", [](World& w) { return Value(w.activeSceneName()); });
    StateReport::AddSection("time", [](World& w) { return Value(w.time.time); });
    StateReport::AddSection("realTime", [](World& w) { return Value(w.time.realTime); });
    StateReport::AddSection("timeScale", [](World& w) { return Value(w.time.timeScale); });
    StateReport::AddSection("frame", [](World& w) { return Value(static_cast<long long>(w.time.frameCount)); });
    StateReport::AddSection("prefs", [](World& w) {
        Value prefs = Value::MakeObject();
        const PreferenceStore& store = w.prefs();
        for (const std::string& key : store.Keys()) {
            if (auto known = SaveKeys::Find(key)) prefs.Set(key, PrefValue(store, *known));
        }
        return prefs;
    });
    StateReport::AddSection("log", [](World&) {
        Value log = Value::MakeObject();
        log.Set("errors", Log::ErrorCount());
        log.Set("warnings", Log::WarningCount());
        log.Set("lastWarning", Log::LastWarning());
        return log;
    });
}
