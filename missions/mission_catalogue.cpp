/*
 * Turns the parsed mission file into Mission records and refuses a list that cannot serve the
 * game. LoadMissionCatalogue fetches the file through the reader passed in and hands its root to
 * ReadMissionCatalogue, which reads the entries field by field with the table of rules below.
 * Problems in a single field are logged and reading goes on; a missing or short list fails the
 * whole load.
 */
#include "missions/mission_catalogue.h"

#include "platform/base/field_table.h"
#include "platform/base/log.h"

// showPanel alone is not marked Required; left out, it keeps its default of true.
template <>
struct FieldsOf<Mission> {
    static constexpr FieldRow<Mission> rows[] = {
        Field<&Mission::header>("header").Required().NonEmpty(),
        Field<&Mission::missionDescription>("missionDescription").Required(),
        // A count of 0 would divide the progress by zero and could never complete.
        Field<&Mission::actions>("actions").Required().AtLeast(1),
        Field<&Mission::showPanel>("showPanel"),
        Field<&Mission::money>("money").Required().AtLeast(0),
        Field<&Mission::exp>("exp").Required().AtLeast(0),
    };
};

bool ReadMissionCatalogue(const Value& root, std::vector<Mission>& out, std::string& error) {
    const Value* list = root.Find("missions");
    if (!list || !list->isArray()) {
        error = "\"missions\" must be a list of missions";
        return false;
    }
    if (list->size() < static_cast<size_t>(kMinimumMissionCount)) {
        error = "\"missions\" holds " + std::to_string(list->size()) + " entries; the game needs at least " +
                std::to_string(kMinimumMissionCount);
        return false;
    }
    std::vector<Mission> read;
    read.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        const Value& entry = (*list)[i];
        Mission m;
        FieldIssues issues;
        ReadFields(entry, m, issues, FieldMode::KeepDefaults);
        const std::string label = RecordLabel(kMissionCatalogueFile, "missions", i, entry, "header");
        for (const FieldIssue& issue : issues) Log::Error(FieldLine(label, issue));
        // Gives an entry without a header a title from its position: the sixth one, i = 5, becomes
        // "Mission 5".
        if (m.header.empty()) m.header = "Mission " + std::to_string(i);
        read.push_back(std::move(m));
    }
    out = std::move(read);
    return true;
}

bool LoadMissionCatalogue(const DataFileReader& read, std::vector<Mission>& out) {
    Value root;
    if (!read || !read(kMissionCatalogueFile, root)) return false;
    std::string error;
    if (!ReadMissionCatalogue(root, out, error)) {
        Log::Error(std::string("The mission catalogue ") + kMissionCatalogueFile + " is wrong: " + error);
        return false;
    }
    return true;
}
