#pragma once
// The first-and-last name lists people draw from (content/data/names.json), one per sex, and the two
// default names used where a person has no list.
#include <string>

#include "platform/base/field_table.h"
#include "platform/base/value.h"
#include "traffic/citizen_script.h"

struct NameLists {
    Names male;
    Names female;
    std::string defaultMale;    ///< empty when the catalogue names none
    std::string defaultFemale;  ///< empty when the catalogue names none
};

template <>
struct FieldsOf<NameLists> {
    static constexpr FieldRow<NameLists> rows[] = {
        Field<&NameLists::male, &Names::names>("male").Required().NonEmpty().SkipBadItems(),
        Field<&NameLists::female, &Names::names>("female").Required().NonEmpty().SkipBadItems(),
        Field<&NameLists::defaultMale>("defaultMale"),
        Field<&NameLists::defaultFemale>("defaultFemale"),
    };
};

// Reads the lists from a parsed catalogue. False, with the one-line reason naming the field, when a list
// is missing or not an array; entries that are not names are left out with a warning line, and a default
// name that is not a text stays empty with an error line.
bool ReadNameLists(const Value& data, NameLists& out, std::string& error);
// Reads content/data/names.json; logs one error line and returns false when it cannot.
bool LoadNameLists(NameLists& out);
// The lists every person of the city points at, read on first use (empty when the file is unreadable).
// The first use also makes the catalogue's default names CitizenScript's.
const NameLists& CityNameLists();
