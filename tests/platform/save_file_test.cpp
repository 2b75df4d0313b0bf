/*
 * Drives SaveFile over real files in a temporary folder and checks the bytes on disk, what a fresh
 * SaveFile loads from the same path, and what is logged. Save changes the value in memory, then
 * writes a temporary file, keeps the old file as the backup and renames the new one into place. A
 * failed write therefore leaves the new value loadable and hasUnsavedChanges true until a later
 * write succeeds. Typed values go through SaveCodec, and a failed Load leaves the caller's
 * variable alone. When the main file cannot be used, opening falls back to the backup, then to an
 * empty save.
 */
#include "platform/storage/save_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/log.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// A record shaped like the game's car records, with a codec of its own.
struct CarRecord {
    std::string name;
    int engine = 0;
    float damage = 0;
    bool owned = false;
    Vector3 colour;
    int wheels = 4;  // added later: older saves lack it
    // Compares each field exactly, floats included, so a number that comes back rounded fails the
    // round trip.
    bool operator==(const CarRecord&) const = default;
};
}  // namespace

// A specialisation cannot be declared inside the unnamed namespace, which is why that namespace
// closes above and opens again below. It must also come before the first Save or Load of a
// CarRecord.
template <>
struct SaveCodec<CarRecord> {
    static Value Write(const CarRecord& c) {
        Value v = Value::MakeObject();
        v.Set("name", c.name);
        v.Set("engine", c.engine);
        v.Set("damage", c.damage);
        v.Set("owned", c.owned);
        v.Set("colour", c.colour);
        v.Set("wheels", c.wheels);
        return v;
    }
    // Fills out field by field, so a failure half-way leaves it half-written; Load must hide that.
    static bool Read(const Value& v, CarRecord& out) {
        if (!SaveCodec<std::string>::Read(v["name"], out.name)) return false;
        if (!SaveCodec<int>::Read(v["engine"], out.engine)) return false;
        if (!SaveCodec<float>::Read(v["damage"], out.damage)) return false;
        if (!SaveCodec<bool>::Read(v["owned"], out.owned)) return false;
        if (!SaveCodec<Vector3>::Read(v["colour"], out.colour)) return false;
        // A missing field is accepted and leaves out.wheels as it was; a field that is present but
        // of the wrong type still fails the record.
        if (v.Has("wheels") && !SaveCodec<int>::Read(v["wheels"], out.wheels)) return false;
        return true;
    }
};

namespace {
// Binary mode and unformatted iterators keep every byte, whitespace and zeros included, so files
// can be compared exactly.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The odd starting value makes a failed load show up as a number that no test saves. Taking a
// const reference lets callers pass a temporary SaveFile(path), which reads the disk afresh.
int LoadInt(const SaveFile& save, std::string_view key) {
    int v = -999;
    EXPECT_TRUE(save.Load(key, v)) << key;
    return v;
}

// The temporary file this process writes before the rename.
std::string TempOf(const std::string& path) { return path + ".tmp." + std::to_string(getpid()); }

CarRecord MakeCar() { return {"Interceptor", 3, 0.25f, true, {0.1f, 0.2f, 0.9f}, 4}; }
}  // namespace

TEST(SaveFile, BuiltInCodecsRoundTripThroughTheFile) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    const SavedTransform where{{12.5f, 0.25f, -300.125f}, Quaternion::Euler(0, 37, 0)};
    {
        // The inner scope ends this object before the file is opened again, so the values checked
        // below can only come from disk.
        SaveFile save(path);
        EXPECT_TRUE(save.Save("int", 42));
        EXPECT_TRUE(save.Save("intMin", std::numeric_limits<int>::min()));
        EXPECT_TRUE(save.Save("intMax", std::numeric_limits<int>::max()));
        EXPECT_TRUE(save.Save("float", 0.1f));
        EXPECT_TRUE(save.Save("bool", true));
        // Quotes, a non-ASCII character and a newline, so the text must survive both JSON escaping
        // and UTF-8.
        EXPECT_TRUE(save.Save("string", std::string("white \"male\" ✓\n")));
        EXPECT_TRUE(save.Save("vector", Vector3{1.5f, -2.0f, 1e-7f}));
        EXPECT_TRUE(save.Save("rotation", Quaternion::Euler(10, 20, 30)));
        EXPECT_TRUE(save.Save("playerSavedPos", where));
        EXPECT_TRUE(save.Save("list", std::vector<int>{3, 1, 2}));
        // Each Save writes the file at once, so nothing is left to flush.
        EXPECT_FALSE(save.hasUnsavedChanges());
    }
    SaveFile save(path);
    EXPECT_EQ(LoadInt(save, "int"), 42);
    EXPECT_EQ(LoadInt(save, "intMin"), std::numeric_limits<int>::min());
    EXPECT_EQ(LoadInt(save, "intMax"), std::numeric_limits<int>::max());
    float f = 0;
    EXPECT_TRUE(save.Load("float", f));
    // Exact equality is meant: 0.1f has no short binary form, so the file must hold enough digits
    // to rebuild it.
    EXPECT_EQ(f, 0.1f);
    bool b = false;
    EXPECT_TRUE(save.Load("bool", b));
    EXPECT_TRUE(b);
    std::string s;
    EXPECT_TRUE(save.Load("string", s));
    EXPECT_EQ(s, "white \"male\" ✓\n");
    Vector3 v;
    EXPECT_TRUE(save.Load("vector", v));
    EXPECT_EQ(v, (Vector3{1.5f, -2.0f, 1e-7f}));
    Quaternion q;
    EXPECT_TRUE(save.Load("rotation", q));
    EXPECT_EQ(q, Quaternion::Euler(10, 20, 30));
    SavedTransform t;
    EXPECT_TRUE(save.Load("playerSavedPos", t));
    EXPECT_EQ(t.position, where.position);
    EXPECT_EQ(t.rotation, where.rotation);
    std::vector<int> list;
    EXPECT_TRUE(save.Load("list", list));
    EXPECT_EQ(list, (std::vector<int>{3, 1, 2}));
    // Keys keep the order in which they were saved. A sorted list would start with "bool".
    EXPECT_EQ(save.Keys().front(), "int");
}

TEST(SaveFile, TheFileIsAJsonObjectOfTheKeys) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    SaveFile save(path);
    save.Save("playerSavedPos", SavedTransform{{1, 2, 3}, Quaternion::identity()});
    Value parsed;
    std::string error;
    // Parses the bytes with Value instead of SaveFile, so the layout itself is checked, not just
    // that reading mirrors writing.
    ASSERT_TRUE(Value::FromJson(ReadBytes(path), parsed, error)) << error;
    ASSERT_TRUE(parsed.isObject());
    EXPECT_EQ(parsed["playerSavedPos"]["position"].AsVector3(), (Vector3{1, 2, 3}));
    EXPECT_EQ(parsed["playerSavedPos"]["rotation"].size(), 4u);
}

TEST(SaveFile, CustomRecordCodecRoundTrips) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    // The second car uses 6 wheels, not the default 4, so a codec that dropped the field would be
    // noticed.
    std::vector<CarRecord> cars = {MakeCar(), {"Van", 0, 0.0f, false, {}, 6}};
    {
        SaveFile save(path);
        EXPECT_TRUE(save.Save("currentCar", cars[0]));
        EXPECT_TRUE(save.Save("carUpgrades", cars));
    }
    SaveFile save(path);
    CarRecord car;
    EXPECT_TRUE(save.Load("currentCar", car));
    EXPECT_EQ(car, cars[0]);
    std::vector<CarRecord> loaded;
    EXPECT_TRUE(save.Load("carUpgrades", loaded));
    EXPECT_EQ(loaded, cars);
}

TEST(SaveFile, CustomCodecWhoseReadFailsLeavesOutUntouched) {
    TempFolder dir;
    SaveFile save(dir.File("save.json"));
    Value broken = SaveCodec<CarRecord>::Write(MakeCar());
    // Text where a bool belongs. SaveValue stores the Value as it is, which lets the test put a
    // record on file that the codec would not write.
    broken.Set("owned", "yes");  // name, engine and damage read fine before this fails
    save.SaveValue("currentCar", broken);

    CarRecord out{"Mine", 9, 0.5f, false, {1, 1, 1}, 4};
    const CarRecord before = out;
    EXPECT_FALSE(save.Load("currentCar", out));
    // By the time the read fails, the codec has already produced "Interceptor", 3 and 0.25. None
    // of that may show in out, so Load cannot hand the caller's object straight to the codec.
    EXPECT_EQ(out, before);

    // One bad item spoils a list read too.
    Value list = Value::MakeArray();
    // The good item comes first, so the list read fails after one element has already been read.
    list.Append(SaveCodec<CarRecord>::Write(MakeCar()));
    list.Append(broken);
    save.SaveValue("carUpgrades", list);
    std::vector<CarRecord> cars = {before};
    EXPECT_FALSE(save.Load("carUpgrades", cars));
    EXPECT_EQ(cars, std::vector<CarRecord>{before});
}

TEST(SaveFile, FieldsMissingFromAnOlderRecordKeepTheCallersValues) {
    TempFolder dir;
    SaveFile save(dir.File("save.json"));
    Value old = SaveCodec<CarRecord>::Write(MakeCar());
    Value withoutWheels = Value::MakeObject();
    // Copies all members but one, which gives the record an older save would hold.
    for (const auto& [key, value] : old.members()) {
        if (key != "wheels") withoutWheels.Set(key, value);
    }
    save.SaveValue("currentCar", withoutWheels);

    CarRecord car;
    // 8 differs from both the saved 4 and the default 4, so the check can tell the caller's value
    // from a freshly constructed record's.
    car.wheels = 8;
    ASSERT_TRUE(save.Load("currentCar", car));
    EXPECT_EQ(car.name, "Interceptor");
    EXPECT_EQ(car.wheels, 8);
}

TEST(SaveFile, LoadOfAValueOfAnotherShapeFailsAndLeavesOutUntouched) {
    TempFolder dir;
    SaveFile save(dir.File("save.json"));
    save.Save("string", std::string("7"));
    save.Save("int", 7);
    save.Save("float", 7.5f);
    // 2^40 is 1099511627776, a whole number far above the largest int, so it must be refused
    // rather than cut down.
    save.SaveValue("big", Value(1LL << 40));
    Value shortVector = Value::MakeArray();
    shortVector.Append(Value(1));
    save.SaveValue("shortVector", shortVector);
    Value badQuaternion = SaveCodec<Quaternion>::Write(Quaternion::identity());
    // Four items, as a rotation needs, but the third is text: the length alone is not enough to
    // accept it.
    badQuaternion.items()[2] = Value("z");
    save.SaveValue("badQuaternion", badQuaternion);
    Value noRotation = Value::MakeObject();
    noRotation.Set("position", Value(Vector3{1, 2, 3}));
    save.SaveValue("transformWithoutRotation", noRotation);

    // The same variable goes through four failing loads (text, a fraction, too large, no such
    // key), and one check at the end covers them.
    int i = -1;
    EXPECT_FALSE(save.Load("string", i));
    EXPECT_FALSE(save.Load("float", i));
    EXPECT_FALSE(save.Load("big", i));
    EXPECT_FALSE(save.Load("missing", i));
    EXPECT_EQ(i, -1);
    bool b = true;
    EXPECT_FALSE(save.Load("int", b));
    EXPECT_TRUE(b);
    std::string s = "kept";
    EXPECT_FALSE(save.Load("int", s));
    EXPECT_EQ(s, "kept");
    Vector3 v{9, 9, 9};
    EXPECT_FALSE(save.Load("shortVector", v));
    EXPECT_FALSE(save.Load("badQuaternion", v));
    EXPECT_EQ(v, (Vector3{9, 9, 9}));
    Quaternion q{0, 1, 0, 0};
    EXPECT_FALSE(save.Load("badQuaternion", q));
    EXPECT_EQ(q, (Quaternion{0, 1, 0, 0}));
    SavedTransform t{{4, 4, 4}, {}};
    EXPECT_FALSE(save.Load("transformWithoutRotation", t));
    // The stored position {1, 2, 3} is valid, but the missing rotation fails the whole transform,
    // so the position must not leak out either.
    EXPECT_EQ(t.position, (Vector3{4, 4, 4}));
}

TEST(SaveFile, AnIntegerReadsAsAFloat) {
    TempFolder dir;
    SaveFile save(dir.File("save.json"));
    // The reverse of the refused 7.5: a whole number is accepted where a float is asked for, since
    // 3 becomes 3.0 without loss.
    save.Save("n", 3);
    float f = 0;
    EXPECT_TRUE(save.Load("n", f));
    EXPECT_EQ(f, 3.0f);
}

TEST(SaveFile, AMissingFileIsAnEmptySaveWithoutMessages) {
    TempFolder dir;
    // Must exist before the SaveFile, because loading happens in the constructor and its messages
    // would otherwise be missed.
    LogCapture log;
    SaveFile save(dir.File("save.json"));
    EXPECT_TRUE(save.Keys().empty());
    EXPECT_FALSE(save.HasKey("currentCar"));
    EXPECT_EQ(save.LoadValue("currentCar"), nullptr);
    EXPECT_FALSE(save.hasUnsavedChanges());
    EXPECT_TRUE(log.lines().empty());
    // Opening does not create the file; that waits for the first save.
    EXPECT_FALSE(fs::exists(dir.File("save.json")));
}

TEST(SaveFile, EachSaveKeepsThePreviousFileAsTheBackup) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    SaveFile save(path);
    save.Save("n", 1);
    // The first save has no older file to keep, so there is no backup yet.
    EXPECT_FALSE(fs::exists(path + ".bak"));
    save.Save("n", 2);
    save.Save("n", 3);
    // After saving 1, 2 and 3 the main file holds 3 and the backup 2; the 1 is gone, as just one
    // older version is kept.
    EXPECT_EQ(LoadInt(SaveFile(path + ".bak"), "n"), 2);
    EXPECT_EQ(LoadInt(SaveFile(path), "n"), 3);
    EXPECT_FALSE(fs::exists(TempOf(path)));
    EXPECT_FALSE(fs::exists(TempOf(path + ".bak")));
}

// Runs the same checks for each point at which a save can be stopped before its rename.
class SaveFileInterrupted : public ::testing::TestWithParam<SaveFile::FailPoint> {};

TEST_P(SaveFileInterrupted, BeforeTheRenameLeavesTheOldFileReadable) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    {
        SaveFile save(path);
        save.Save("n", 1);
        save.Save("n", 2);
        // At this point the file holds 2 and the backup 1. The fail point stops the next save part
        // of the way through, as a crash would.
        save.SetFailPointForTest(GetParam());
        EXPECT_FALSE(save.Save("n", 3));
        EXPECT_TRUE(save.hasUnsavedChanges());
        // The object that failed to write still answers with 3, while the disk still says 2.
        EXPECT_EQ(LoadInt(save, "n"), 3);
    }
    // The "crash" left the new text in the temp file; the next run must not take it.
    EXPECT_TRUE(fs::exists(TempOf(path)));
    LogCapture log;
    SaveFile next(path);
    EXPECT_EQ(LoadInt(next, "n"), 2);
    EXPECT_TRUE(log.lines().empty());

    EXPECT_TRUE(next.Save("other", 5));
    EXPECT_FALSE(fs::exists(TempOf(path)));
    EXPECT_EQ(LoadInt(SaveFile(path), "n"), 2);
    // The completed save first turned the old main file into the backup, so both now hold n = 2,
    // and only the main file has "other".
    EXPECT_EQ(LoadInt(SaveFile(path + ".bak"), "n"), 2);
}

INSTANTIATE_TEST_SUITE_P(FailPoints, SaveFileInterrupted,
                         ::testing::Values(SaveFile::FailPoint::AfterTempWritten, SaveFile::FailPoint::AfterBackupMade),
                         [](const auto& row) {
                             // Gives the two runs readable names in place of the default
                             // numbering.
                             return row.param == SaveFile::FailPoint::AfterTempWritten ? "AfterTempWritten"
                                                                                       : "AfterBackupMade";
                         });

TEST(SaveFile, ALeftoverTempFileIsIgnored) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    SaveFile(path).Save("n", 1);
    // The plain name without a process number. The text is cut short and its 99 would give it away
    // if it were ever loaded.
    WriteBytes(path + ".tmp", "{\"n\": 99, \"half-writ");
    LogCapture log;
    SaveFile save(path);
    EXPECT_EQ(LoadInt(save, "n"), 1);
    EXPECT_TRUE(log.lines().empty());
}

// One unusable main file and the words its error must contain. The bytes are a std::string because
// one case holds a zero byte.
struct CorruptCase {
    const char* name;
    std::string bytes;
    const char* reason;
};

// The binary case passes its length, 3 bytes plus 7 letters, since a plain literal would end at
// the leading zero. The nested case opens 50000 brackets, so the parser has to stop at its limit
// of 256 levels instead of recursing all the way down.
const CorruptCase kCorruptFiles[] = {
    {"BadJson", "{\"currentCar\": {\"engine\": 3,", "not valid JSON"},
    {"Array", "[1, 2, 3]", "not a JSON object"},
    {"Number", "42", "not a JSON object"},
    {"Empty", "", "the file is empty"},
    {"Binary", std::string("\x00\xff\x13garbage", 10), "not valid JSON"},
    {"DeeplyNested", "{\"n\": " + std::string(50000, '[') + std::string(50000, ']') + "}",
     "nested deeper than 256 levels"},
};

// GoogleTest finds this by argument lookup and uses it to print the parameter, which keeps raw
// bytes and 100000 brackets out of the test output.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class SaveFileCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(SaveFileCorrupt, GivesOneErrorAndTheBackupAndKeepsTheBadFileUntilTheNextSave) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    {
        SaveFile save(path);
        save.Save("n", 1);
        save.Save("n", 2);  // backup holds 1
    }
    // The file held 2 and the backup holds 1, so loading 1 below proves that the value came from
    // the backup.
    WriteBytes(path, GetParam().bytes);

    LogCapture log;
    SaveFile save(path);
    // Fatal, because the next line takes the first entry.
    ASSERT_EQ(log.lines().size(), 1u);
    const LogLine& line = log.lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    EXPECT_EQ(line.text.rfind("Save file " + path + " is corrupt (", 0), 0u) << line.text;
    EXPECT_NE(line.text.find(GetParam().reason), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("; using the backup " + path + ".bak"), std::string::npos) << line.text;
    EXPECT_EQ(LoadInt(save, "n"), 1);
    // What is in memory now differs from the main file, so the save counts as changed before
    // anyone has called Save.
    EXPECT_TRUE(save.hasUnsavedChanges());
    EXPECT_EQ(ReadBytes(path), GetParam().bytes);

    // The next save replaces the bad file and leaves the good backup alone.
    EXPECT_TRUE(save.Save("m", 7));
    EXPECT_EQ(LoadInt(SaveFile(path + ".bak"), "n"), 1);
    SaveFile reloaded(path);
    EXPECT_EQ(LoadInt(reloaded, "n"), 1);
    EXPECT_EQ(LoadInt(reloaded, "m"), 7);
    // The file has been repaired, so the two reopenings above add no message.
    EXPECT_EQ(log.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveFileCorrupt, ::testing::ValuesIn(kCorruptFiles),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SaveFile, FlushAfterLoadingTheBackupWritesItBack) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    WriteBytes(path + ".bak", "{\"n\": 4}");
    WriteBytes(path, "{oops");
    LogCapture log;
    SaveFile save(path);
    // No Save is needed: loading from the backup already marked the data as unsaved, and that is
    // what makes Flush write the main file.
    EXPECT_TRUE(save.Flush());
    EXPECT_FALSE(save.hasUnsavedChanges());
    EXPECT_EQ(LoadInt(SaveFile(path), "n"), 4);
}

TEST(SaveFile, BothFilesCorruptGiveOneErrorAndAnEmptySave) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    WriteBytes(path, "{\"n\": ");
    // Valid JSON, but an array at the top, which counts as corrupt just like broken syntax.
    WriteBytes(path + ".bak", "[]");
    LogCapture log;
    SaveFile save(path);
    // One message covers both files, so a user is told once and not once per file.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text.rfind("Save file " + path + " is corrupt (", 0), 0u) << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find("the backup " + path + ".bak is corrupt (not a JSON object)"), std::string::npos)
        << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find("starting with an empty save"), std::string::npos);
    EXPECT_TRUE(save.Keys().empty());
    // Neither bad file is touched by loading.
    EXPECT_EQ(ReadBytes(path), "{\"n\": ");
    EXPECT_EQ(ReadBytes(path + ".bak"), "[]");
}

TEST(SaveFile, ACorruptFileWithoutABackupGivesOneErrorAndAnEmptySave) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    WriteBytes(path, "nonsense");
    LogCapture log;
    SaveFile save(path);
    ASSERT_EQ(log.lines().size(), 1u);
    // A missing backup is worded differently from a corrupt one, though both end in an empty save.
    EXPECT_NE(log.lines()[0].text.find("the backup " + path + ".bak is missing; starting with an empty save"),
              std::string::npos)
        << log.lines()[0].text;
    EXPECT_TRUE(save.Keys().empty());
}

TEST(SaveFile, AFailedWriteKeepsTheOldFileAndTheValuesInMemory) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    SaveFile save(path);
    save.Save("n", 1);
    const std::string before = ReadBytes(path);
    // A folder under that name stops the temporary file from being opened for writing. The save
    // fails at its first step, before the real file or the backup is touched.
    fs::create_directory(TempOf(path));  // the temp file cannot be created

    LogCapture log;
    EXPECT_FALSE(save.Save("n", 2));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    // The message names the step and the exact temporary path, so the cause can be found from the
    // log alone.
    EXPECT_EQ(log.lines()[0].text.rfind("Could not write save file " + path + " (writing " + TempOf(path) + ": ", 0),
              0u)
        << log.lines()[0].text;
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(LoadInt(save, "n"), 2);
    EXPECT_TRUE(save.hasUnsavedChanges());

    fs::remove(TempOf(path));
    // With the obstacle gone, the pending 2 is written without saving it again.
    EXPECT_TRUE(save.Flush());
    EXPECT_FALSE(save.hasUnsavedChanges());
    EXPECT_EQ(LoadInt(SaveFile(path), "n"), 2);
}

TEST(SaveFile, AFolderThatDoesNotExistFailsEverySaveWithAnError) {
    TempFolder dir;
    // SaveFile does not create missing folders. Opening is treated as a missing file, and the
    // failure comes with the first write.
    SaveFile save(dir.File("no/such/folder/save.json"));
    LogCapture log;
    EXPECT_FALSE(save.Save("n", 1));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(LoadInt(save, "n"), 1);
}

TEST(SaveFile, AnUnreadablePathUsesTheBackup) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    // A folder in place of the save file exists but cannot be read as a file, so the message says
    // "unreadable" and not "corrupt"; the fallback to the backup is the same.
    fs::create_directory(path);
    WriteBytes(path + ".bak", "{\"n\": 6}");
    LogCapture log;
    SaveFile save(path);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text.rfind("Save file " + path + " is unreadable (", 0), 0u) << log.lines()[0].text;
    EXPECT_EQ(LoadInt(save, "n"), 6);
}

TEST(SaveFile, StringsThatAreNotUtf8AreSavedWithReplacementCharacters) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    SaveFile save(path);
    LogCapture log;
    // The literal is split because a hex escape takes every hex digit after it, so "\xffb" would
    // be read as one oversized character. The lone byte 0xFF is never valid in UTF-8.
    EXPECT_TRUE(save.Save("PlayerName", std::string("a\xff"
                                                    "b")));
    std::string name;
    ASSERT_TRUE(SaveFile(path).Load("PlayerName", name));
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character; the letters on both sides
    // are kept.
    EXPECT_EQ(name,
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_TRUE(log.lines().empty());
}

TEST(SaveFile, OpeningRemovesOnlyTheTempFilesOfProcessesThatAreGone) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    SaveFile(path).Save("n", 1);
    // The second save is there to create the backup, so the test can show that both real files
    // come through the cleanup unchanged.
    SaveFile(path).Save("n", 2);
    const std::string gone = "999999999";  // above any pid the kernel hands out
    // The parent process stands for another running copy that may be in the middle of its own
    // save.
    const std::string alive = std::to_string(getppid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A leftover goes when its name is the save's or the backup's plus ".tmp", with either no
    // number or that of a process that has ended. Kept are names with a live process, "12ab",
    // which is not a number, a further ending after the number, and files belonging to another
    // save.
    const Case cases[] = {
        {"save.json.tmp." + gone, true},
        {"save.json.bak.tmp." + gone, true},
        {"save.json.tmp", true},  // written by older builds, which used one name for every process
        {"save.json.bak.tmp", true},
        {"save.json.tmp." + alive, false},
        {"save.json.bak.tmp." + alive, false},
        {"save.json.tmp.12ab", false},
        {"save.json.tmp." + gone + ".keep", false},
        {"other.json.tmp." + gone, false},
        {"save.json.old", false},
    };
    for (const Case& c : cases) WriteBytes(dir.File(c.name), "{\"n\": 99}");
    const std::string saved = ReadBytes(path);
    const std::string backup = ReadBytes(path + ".bak");

    LogCapture log;
    // The constructor does the cleaning, so the files are checked right after opening, without a
    // save.
    SaveFile save(path);
    EXPECT_EQ(LoadInt(save, "n"), 2);
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.File(c.name)), !c.removed) << c.name;
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_EQ(ReadBytes(path + ".bak"), backup);
    EXPECT_TRUE(log.lines().empty());
}

TEST(SaveFile, RemoveDeletesTheKeyFromTheFile) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    SaveFile save(path);
    save.Save("currentCar", MakeCar());
    save.Save("n", 1);

    EXPECT_TRUE(save.Remove("currentCar"));
    EXPECT_FALSE(save.HasKey("currentCar"));
    // Removing an absent key returns false, whether it was removed before or never saved.
    EXPECT_FALSE(save.Remove("currentCar"));
    EXPECT_FALSE(save.Remove("neverThere"));

    SaveFile reloaded(path);
    EXPECT_FALSE(reloaded.HasKey("currentCar"));
    // A fresh object sees the removal, so Remove writes the file itself and needs no Flush.
    EXPECT_EQ(reloaded.Keys(), std::vector<std::string>{"n"});
}
