/*
 * Tests the tables that map a record's members to JSON fields, used for both writing and reading.
 * A record type gets its rows by specializing FieldsOf; ReadFields and WriteFields walk those
 * rows, or a row list passed in the call, and bad input is reported as FieldIssues that name the
 * field and the reason. Most tests parse a short JSON text, read it into a record with known
 * defaults and compare the record and the issues exactly. Message texts are part of what is
 * checked, so rewording one means changing the tables of cases here.
 */
#include "platform/base/field_table.h"

#include <gtest/gtest.h>

namespace {
enum class Shade { Light, Dark };

struct Badge {
    std::string text;
    int number = 7;
    bool operator==(const Badge&) const = default;
};

// Holds one member for each kind of value the tables handle, with defaults that mostly differ from
// zero, so that a field left alone can be told from one that was cleared.
struct Officer {
    std::string name;
    int age = 30;
    float height = 1.8f;
    bool onDuty = true;
    Shade shade = Shade::Light;
    std::vector<int> shifts;
    std::array<float, 2> reach{0.5f, 1.5f};
    Vector3 post{1, 2, 3};
    Badge badge;
    std::vector<std::string> aliases;
    // Comparing all members lets a test check a whole record at once; a new member is covered
    // without further work.
    bool operator==(const Officer&) const = default;
};
}  // namespace

// The unnamed namespace is closed before this point because a template can't be specialized inside
// it. The specialization also has to come before the first use that needs it.
template <>
struct EnumNamesOf<Shade> {
    static constexpr std::pair<Shade, const char*> names[] = {{Shade::Light, "Light"}, {Shade::Dark, "Dark"}};
};

template <>
struct FieldsOf<Badge> {
    static constexpr FieldRow<Badge> rows[] = {
        Field<&Badge::text>("text").Required().NonEmpty(),
        Field<&Badge::number>("number").AtLeast(1),
    };
};

template <>
struct FieldsOf<Officer> {
    // The order of the rows is the order in which keys are written. On a list, a rule applies to
    // each entry and not to the list: AtLeast(0) refuses the -2 in [1, -2], and NonEmpty on
    // aliases refuses an empty alias while an empty list passes.
    static constexpr FieldRow<Officer> rows[] = {
        Field<&Officer::name>("name").Required().NonEmpty(),
        Field<&Officer::age>("age").Between(18, 70),
        Field<&Officer::height>("height").Above(0),
        Field<&Officer::onDuty>("onDuty"),
        Field<&Officer::shade>("shade"),
        Field<&Officer::shifts>("shifts").AtLeast(0),
        Field<&Officer::reach>("reach"),
        Field<&Officer::post>("post"),
        Field<&Officer::badge>("badge"),
        Field<&Officer::aliases>("aliases").NonEmpty().SkipBadItems(),
    };
};

namespace {
Value Parse(const char* json) {
    Value v;
    std::string error;
    // EXPECT is used because ASSERT returns without a value and so can't stand in a function that
    // returns one. After a parse failure the test goes on with whatever v holds.
    EXPECT_TRUE(Value::FromJson(json, v, error)) << error;
    return v;
}

// Each member gets a value other than its default, so a field lost while writing or reading shows
// up as a difference.
Officer MakeOfficer() {
    Officer o;
    o.name = "Reyes";
    o.age = 41;
    o.height = 1.7f;
    o.onDuty = false;
    o.shade = Shade::Dark;
    o.shifts = {1, 3};
    o.reach = {0.25f, 2.0f};
    o.post = {-4, 0, 9};
    o.badge = {"K9", 12};
    o.aliases = {"Ray"};
    return o;
}
}  // namespace

TEST(FieldTable, MissingFieldsKeepTheirMemberDefaults) {
    Officer o;
    FieldIssues issues;
    ASSERT_TRUE(ReadFields(Parse(R"({"name": "Reyes", "badge": {"text": "K9"}})"), o, issues));
    Officer expected;
    expected.name = "Reyes";
    expected.badge.text = "K9";
    // The badge's number was not given either, so it must still be 7: defaults hold inside a
    // nested record too.
    EXPECT_EQ(o, expected);
    EXPECT_TRUE(issues.empty());
}

TEST(FieldTable, WritingThenReadingGivesTheSameRecord) {
    const Officer original = MakeOfficer();
    const Value written = WriteFields(original);
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.members()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "age", "height", "onDuty", "shade", "shifts", "reach", "post",
                                              "badge", "aliases"}));
    EXPECT_EQ(written["shade"].AsString(), "Dark");
    EXPECT_EQ(written["badge"]["number"].AsInt(), 12);
    std::string error;
    Value reparsed;
    // Going through text, and not just through Value, also tests that numbers survive printing.
    // The comparison below is exact, so 1.7f must come back as the same float.
    ASSERT_TRUE(Value::FromJson(written.ToJson(), reparsed, error));
    Officer read;
    FieldIssues issues;
    ASSERT_TRUE(ReadFields(reparsed, read, issues));
    EXPECT_EQ(read, original);
}

TEST(FieldTable, AMalformedFieldGivesOneIssueNamingIt) {
    struct Case {
        const char* json;
        const char* field;
        const char* why;
    };
    // Each text holds exactly one mistake. The field name is a path: "badge.text" for a nested
    // member, "shifts[1]" for a list entry counted from zero, and empty when the record itself has
    // the wrong type. A missing required field and an empty one give different reasons.
    const Case cases[] = {
        {R"({"age": 40})", "name", "missing"},
        {R"({"name": ""})", "name", "must not be empty"},
        {R"({"name": "A", "age": "old"})", "age", "expected a whole number, got a string"},
        {R"({"name": "A", "age": 40.5})", "age", "expected a whole number, got a number"},
        {R"({"name": "A", "age": 12})", "age", "must be between 18 and 70, got 12"},
        {R"({"name": "A", "height": 0})", "height", "must be above 0, got 0"},
        {R"({"name": "A", "onDuty": 1})", "onDuty", "expected true or false, got a whole number"},
        {R"({"name": "A", "shade": "Pale"})", "shade", "expected one of Light Dark"},
        {R"({"name": "A", "shifts": [1, "two"]})", "shifts[1]", "expected a whole number, got a string"},
        {R"({"name": "A", "shifts": [1, -2]})", "shifts[1]", "must be at least 0, got -2"},
        {R"({"name": "A", "reach": [1]})", "reach", "expected 2 entries, got 1"},
        {R"({"name": "A", "post": [1, 2]})", "post", "expected [x, y, z], got a list"},
        {R"({"name": "A", "badge": {"number": 3}})", "badge.text", "missing"},
        {R"({"name": "A", "badge": {"text": "B", "number": 0}})", "badge.number", "must be at least 1, got 0"},
        {R"({"name": "A", "badge": []})", "badge", "expected an object, got a list"},
        {R"([])", "", "expected an object, got a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Officer o;
        FieldIssues issues;
        EXPECT_FALSE(ReadFields(Parse(c.json), o, issues));
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].field, c.field);
        EXPECT_EQ(issues[0].why, c.why);
    }
}

TEST(FieldTable, KeepDefaultsReadsEveryOtherFieldAndListsEachBadOne) {
    Officer o;
    FieldIssues issues;
    // Even though reading goes on past bad fields in this mode, the result is false as soon as one
    // field was bad.
    EXPECT_FALSE(ReadFields(Parse(R"({"name": "Reyes", "age": "old", "height": 2.0, "shifts": [1, "x"],
                                       "badge": {"text": 5, "number": 9}})"),
                            o, issues, FieldMode::KeepDefaults));
    EXPECT_EQ(o.name, "Reyes");
    EXPECT_EQ(o.age, 30);
    EXPECT_FLOAT_EQ(o.height, 2.0f);
    // A list with a bad entry is dropped whole: the valid 1 in [1, "x"] is not kept, because this
    // row doesn't use SkipBadItems.
    EXPECT_TRUE(o.shifts.empty());
    EXPECT_EQ(o.badge, (Badge{"", 9}));  // a nested record keeps what it could read
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[0].field, "age");
    EXPECT_EQ(issues[1].field, "shifts[1]");
    EXPECT_EQ(issues[2].field, "badge.text");
}

TEST(FieldTable, AListThatSkipsBadEntriesKeepsTheRestAndCountsThem) {
    Officer o;
    FieldIssues issues;
    // Skipped entries don't make the read fail, so true does not mean that there are no issues.
    // The 7 has the wrong type and "" breaks NonEmpty; together they give one issue with a count
    // of 2 and not one issue each.
    EXPECT_TRUE(ReadFields(Parse(R"({"name": "A", "aliases": ["Ray", 7, "", "Rey"]})"), o, issues));
    EXPECT_EQ(o.aliases, (std::vector<std::string>{"Ray", "Rey"}));
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].field, "aliases");
    EXPECT_EQ(issues[0].skipped, 2);
}

TEST(FieldTable, DerivedRowsAreWrittenInTheirPlaceAndNeverRead) {
    // These rows are passed in the call and take the place of the FieldsOf table. The last one
    // reaches through badge to its number and gives it a flat key of its own. The name is not
    // marked Required here, which is why the text read below may leave it out.
    static constexpr FieldRow<Officer> rows[] = {
        Field<&Officer::name>("name"),
        Derived<Officer>("senior", [](const Officer& o) -> Value { return o.age >= 40; }),
        Field<&Officer::badge, &Badge::number>("badgeNumber"),
    };
    const Value v = WriteFields(MakeOfficer(), rows);
    // "senior" is computed from the age of 41, which is at least 40.
    EXPECT_EQ(v.ToJson(), R"({"name":"Reyes","senior":true,"badgeNumber":12})");
    Officer o;
    FieldIssues issues;
    // A derived key in the input is passed over without an issue, so text that was written with
    // these rows can be read back with them.
    ASSERT_TRUE(ReadFields(Parse(R"({"senior": false, "badgeNumber": 3})"), o, issues, FieldMode::StopAtFirst, rows));
    EXPECT_EQ(o.badge.number, 3);
}

TEST(FieldTable, ALineNamesTheFileTheRecordAndTheField) {
    const Value row = Parse(R"({"car_Name": "Sedan"})");
    // The last argument is the key whose value is shown in brackets, to help find the record; the
    // index is printed as given.
    const std::string label = RecordLabel("vehicles.json", "cars", 3, row, "car_Name");
    EXPECT_EQ(FieldLine(label, {"car_Coast", "expected a whole number, got a string"}),
              R"(vehicles.json: cars[3] ("Sedan"): field "car_Coast": expected a whole number, got a string)");
    // The row is a plain number here and has no name to look up, so the label leaves the brackets
    // out. The empty field name likewise drops the field part of the line.
    EXPECT_EQ(FieldLine(RecordLabel("sounds.json", "sounds", 7, Value(7), "name"),
                        {"", "expected an object, got a whole number"}),
              "sounds.json: sounds[7]: expected an object, got a whole number");
}

namespace {
// A record written as a pair, in a list whose order is a rule of its own.
struct Stop {
    float at = 0.0f;
    float share = 1.0f;
    bool operator==(const Stop&) const = default;
};

struct Route {
    std::vector<Stop> stops;
    float length = 1.0f;
    bool operator==(const Route&) const = default;
};

// A check returns null when the value is fine, or else the reason used in the issue. The text must
// outlive the call, as a literal does. Equal neighbours pass, since just a drop is refused, and a
// list of none or one passes because the loop starts at the second stop.
const char* StopsRise(const std::vector<Stop>& stops) {
    for (std::size_t i = 1; i < stops.size(); ++i)
        if (stops[i].at < stops[i - 1].at) return "must list its stops by rising place";
    return nullptr;
}
}  // namespace

template <>
struct FieldsOf<Stop> {
    // The record is written as a bare list without keys, so the position of a row is its meaning.
    // Swapping the two rows would make stored data read back with its values exchanged.
    static constexpr bool asList = true;
    static constexpr FieldRow<Stop> rows[] = {
        Field<&Stop::at>("at"),
        Field<&Stop::share>("share").Between(0, 1),
    };
};

template <>
struct FieldsOf<Route> {
    // The check sees the list as a whole, which rules on single entries can't do; limits on one
    // stop belong in the table above.
    static constexpr FieldRow<Route> rows[] = {
        CheckedField<&StopsRise, &Route::stops>("stops"),
        Field<&Route::length>("length").Above(0),
    };
};

TEST(FieldTable, AListRecordIsWrittenAndReadAsItsFieldsInRowOrder) {
    // 50 and 0.5 are exact in binary, so the comparisons below need no tolerance.
    const Route route{{{0.0f, 1.0f}, {50.0f, 0.5f}}, 2.0f};
    const Value written = WriteFields(route);
    ASSERT_TRUE(written["stops"].isArray());
    ASSERT_TRUE(written["stops"][1].isArray());
    EXPECT_EQ(written["stops"][1].size(), 2u);
    EXPECT_EQ(written["stops"][1][0].AsReal(), 50.0);
    EXPECT_EQ(written["stops"][1][1].AsReal(), 0.5);
    std::string error;
    Value reparsed;
    ASSERT_TRUE(Value::FromJson(written.ToJson(), reparsed, error));
    Route read;
    FieldIssues issues;
    ASSERT_TRUE(ReadFields(reparsed, read, issues));
    EXPECT_EQ(read, route);
}

TEST(FieldTable, AListRecordOrACheckedOrOversizedFieldGivesOneIssueAndKeepsTheDefault) {
    struct Case {
        const char* json;
        const char* field;
        const char* why;
    };
    // A stop must have the list form with both entries; the object form is refused even where its
    // key is right. Inside a stop the issue still names the member, as in "stops[0].share". In the
    // rising check 10 follows 50. The value 1e300 fits a double but not the float it is meant for,
    // whose limit is about 3.4e38, so it is refused and not turned into infinity.
    const Case cases[] = {
        {R"({"stops": [[0, 1], [50]], "length": 3})", "stops[1]", "expected [at, share], got a list"},
        {R"({"stops": [[0, 1], {"at": 5}], "length": 3})", "stops[1]", "expected [at, share], got an object"},
        {R"({"stops": [[0, 2]], "length": 3})", "stops[0].share", "must be between 0 and 1, got 2"},
        {R"({"stops": [["far", 1]], "length": 3})", "stops[0].at", "expected a number, got a string"},
        {R"({"stops": [[50, 1], [10, 0]], "length": 3})", "stops", "must list its stops by rising place"},
        {R"({"stops": [[0, 1]], "length": 1e300})", "length", "is out of range, got 1e+300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Route r;
        FieldIssues issues;
        // KeepDefaults is needed here: length comes after stops in the rows, and the checks below
        // expect it to be read although stops failed.
        EXPECT_FALSE(ReadFields(Parse(c.json), r, issues, FieldMode::KeepDefaults));
        ASSERT_EQ(issues.size(), 1u);
        EXPECT_EQ(issues[0].field, c.field);
        EXPECT_EQ(issues[0].why, c.why);
        // The bad field keeps its default whole; the other is still read.
        if (std::string(c.field) == "length") {
            EXPECT_EQ(r.length, 1.0f);
            EXPECT_EQ(r.stops, (std::vector<Stop>{{0.0f, 1.0f}}));
        } else {
            EXPECT_TRUE(r.stops.empty());
            EXPECT_EQ(r.length, 3.0f);
        }
    }
}
