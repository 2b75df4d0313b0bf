/*
 * Reads the name lists from names.json, checks them and hands out one shared copy. A parsed
 * catalogue goes through the field table into a local NameLists, and the issues found on the way
 * decide whether the file is refused or only trimmed. Building the shared copy also passes its
 * default names to CitizenScript.
 */
#include "content/name_lists.h"

#include "content/data_files.h"
#include "platform/base/field_table.h"
#include "platform/base/log.h"

namespace {
constexpr const char* kFile = "names.json";
}  // namespace

bool ReadNameLists(const Value& data, NameLists& out, std::string& error) {
    NameLists read;
    FieldIssues issues;
    ReadFields(data, read, issues, FieldMode::KeepDefaults);
    for (const FieldIssue& issue : issues) {
        // A list or the whole catalogue of the wrong kind refuses the file; a bad default name keeps its default.
        if (issue.field.empty() || ((issue.field == "male" || issue.field == "female") && issue.skipped == 0)) {
            error = FieldLine(kFile, issue);
            return false;
        }
    }
    // Runs only once the file is accepted, so a refused one leaves just the reason in error and
    // out untouched.
    for (const FieldIssue& issue : issues) {
        if (issue.skipped > 0)
            Log::Warning("Names: " + std::to_string(issue.skipped) + " entries of \"" + issue.field +
                         "\" are not names and are left out");
        else
            Log::Error(FieldLine(kFile, issue));
    }
    out = std::move(read);
    return true;
}

bool LoadNameLists(NameLists& out) {
    Value data;
    if (!LoadDataFile(kFile, data)) return false;
    std::string error;
    if (!ReadNameLists(data, out, error)) {
        Log::Error(error);
        return false;
    }
    return true;
}

const NameLists& CityNameLists() {
    static const NameLists lists = [] {
        NameLists read;
        LoadNameLists(read);
        // An empty default, as after a failed load, leaves CitizenScript's own name standing.
        if (!read.defaultMale.empty()) CitizenScript::defaultMaleName = read.defaultMale;
        if (!read.defaultFemale.empty()) CitizenScript::defaultFemaleName = read.defaultFemale;
        return read;
    }();
    return lists;
}
