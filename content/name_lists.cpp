#include "content/name_lists.h"

#include "content/data_files.h"
#include "platform/base/log.h"

namespace {
bool ReadList(const Value& data, const char* key, Names& out, std::string& error) {
    const Value* list = data.Find(key);
    if (!list || !list->isArray()) {
        error = std::string("\"") + key + "\" is not a list of names";
        return false;
    }
    out.names.clear();
    int skipped = 0;
    for (const Value& entry : list->items()) {
        if (entry.isString() && !entry.AsString().empty())
            out.names.push_back(entry.AsString());
        else
            ++skipped;
    }
    if (skipped > 0)
        Log::Warning("Names: " + std::to_string(skipped) + " entries of \"" + key + "\" are not names and are left out");
    return true;
}
}  // namespace

bool ReadNameLists(const Value& data, NameLists& out, std::string& error) {
    if (!data.isObject()) {
        error = "the catalogue is not an object";
        return false;
    }
    NameLists read;
    if (!ReadList(data, "male", read.male, error) || !ReadList(data, "female", read.female, error)) return false;
    read.defaultMale = data["defaultMale"].AsString();
    read.defaultFemale = data["defaultFemale"].AsString();
    out = std::move(read);
    return true;
}

bool LoadNameLists(NameLists& out) {
    Value data;
    if (!LoadDataFile("names.json", data)) return false;
    std::string error;
    if (!ReadNameLists(data, out, error)) {
        Log::Error("Data file names.json: " + error);
        return false;
    }
    return true;
}

const NameLists& CityNameLists() {
    static const NameLists lists = [] {
        NameLists read;
        LoadNameLists(read);
        if (!read.defaultMale.empty()) CitizenScript::defaultMaleName = read.defaultMale;
        if (!read.defaultFemale.empty()) CitizenScript::defaultFemaleName = read.defaultFemale;
        return read;
    }();
    return lists;
}
