/*
 * Checks a key and value store that holds ints, floats and strings, either in memory or in one
 * database file. The first tests stay in memory and pin down values, types, defaults and key
 * order. The later ones work in a temporary folder and damage, lock or refuse the file, then read
 * what the store returns, what it logs and what a second store finds at the same path. A
 * LogCapture is made just before the step under test, or before the file is first opened, so its
 * line count covers that step. Stores are closed by leaving a scope or by reset, since closing is
 * itself a step that can write.
 */
#include "platform/storage/preference_store.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// Binary mode keeps the bytes exact, so the result can be compared with what was written. A file
// that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The stream closes on return, so the bytes are in the file
// before a store opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A real store file big enough to span many pages, then cut in half.
std::string MakeTruncatedDatabase(const std::string& path) {
    {
        // The inner scope closes the store before its bytes are read. 400 values of 200 characters
        // come to at least 80,000 bytes, and the fill letter repeats after 26 keys.
        auto store = PreferenceStore::OpenFile(path);
        for (int i = 0; i < 400; ++i)
            store->SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
    }
    std::string bytes = ReadBytes(path);
    // The first half keeps the file's opening bytes, so it still passes for a database and fails
    // on its missing pages. That gives "malformed" and not "file is not a database".
    bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
    return bytes;
}
}  // namespace

TEST(PreferenceStore, IntsRoundTrip) {
    auto store = PreferenceStore::OpenInMemory();
    // One key is overwritten through the list. The default of 7 is not in the list, so a value
    // that was lost or stored with another type would show up as 7.
    for (int v : {0, 1, -1, 200, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        store->SetInt("TotalMoney", v);
        EXPECT_EQ(store->GetInt("TotalMoney", 7), v);
    }
}

TEST(PreferenceStore, FloatsRoundTripExactly) {
    auto store = PreferenceStore::OpenInMemory();
    // EXPECT_EQ compares floats without tolerance, so 0.1f must come back with the same bits and
    // the smallest denormal must not collapse to zero. The default 9.0f is not among the values.
    for (float v : {0.0f, 1.5f, -2.25f, 0.1f, 1e-30f, 3.4e38f, -3.4e38f, std::numeric_limits<float>::denorm_min()}) {
        store->SetFloat("rankEXPBonus", v);
        EXPECT_EQ(store->GetFloat("rankEXPBonus", 9.0f), v);
    }
}

TEST(PreferenceStore, StringsRoundTripByteForByte) {
    auto store = PreferenceStore::OpenInMemory();
    // The length 10 counts "nul", the zero byte and "inside" (3 + 1 + 6). Without it the string
    // would end at the zero byte. The quoted SQL must be stored as plain text.
    const std::string cases[] = {"",
                                 "white_male_uniform01",
                                 "Ünïcödé ✓",
                                 std::string("nul\0inside", 10),
                                 "'; DROP TABLE preferences; --",
                                 std::string(5000, 'x')};
    for (const std::string& v : cases) {
        store->SetString("PlayerOfficer", v);
        EXPECT_EQ(store->GetString("PlayerOfficer", "default"), v);
    }
    // Six writes to one key leave one entry, because a write replaces the value and does not add a
    // second row.
    EXPECT_EQ(store->Keys(), std::vector<std::string>{"PlayerOfficer"});
}

TEST(PreferenceStore, KeysWithQuotesAndNulsAreKeptApart) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("a", 1);
    // The length 3 keeps the zero byte and the "b". If keys were cut at the zero byte, this write
    // would land on "a" and the first read would give 2 in place of 1.
    store->SetInt(std::string("a\0b", 3), 2);
    store->SetInt("a' OR '1'='1", 3);
    EXPECT_EQ(store->GetInt("a"), 1);
    EXPECT_EQ(store->GetInt(std::string("a\0b", 3)), 2);
    EXPECT_EQ(store->GetInt("a' OR '1'='1"), 3);
    EXPECT_EQ(store->Keys().size(), 3u);
}

TEST(PreferenceStore, MissingKeysReturnTheDefaults) {
    auto store = PreferenceStore::OpenInMemory();
    EXPECT_EQ(store->GetInt("FrameRate"), 0);
    EXPECT_EQ(store->GetInt("FrameRate", 30), 30);
    EXPECT_EQ(store->GetFloat("setEXPBonus"), 0.0f);
    EXPECT_EQ(store->GetFloat("setEXPBonus", 1.25f), 1.25f);
    EXPECT_EQ(store->GetString("Graphics"), "");
    EXPECT_EQ(store->GetString("Graphics", "High"), "High");
    // The reads above passed defaults for these names. A default is handed back without being
    // stored, so the key list stays empty.
    EXPECT_FALSE(store->HasKey("FrameRate"));
    EXPECT_TRUE(store->Keys().empty());
}

TEST(PreferenceStore, ReadOfAnotherTypeReturnsTheDefault) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("int", 5);
    store->SetFloat("float", 2.5f);
    store->SetString("string", "5");

    // Nothing is converted between types: the int 5 is not read as 5.0, and the string "5" is not
    // parsed as a number. A mismatch looks like a missing key to the caller.
    EXPECT_EQ(store->GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("int", "none"), "none");
    EXPECT_EQ(store->GetInt("float", -1), -1);
    EXPECT_EQ(store->GetString("float", "none"), "none");
    EXPECT_EQ(store->GetInt("string", -1), -1);
    EXPECT_EQ(store->GetFloat("string", -1.0f), -1.0f);
    // HasKey ignores the type, so it can be true while a getter of the wrong type still returns
    // its default.
    EXPECT_TRUE(store->HasKey("string"));
}

TEST(PreferenceStore, WritingAnotherTypeReplacesTheType) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("QualityLevel", 2);
    store->SetString("QualityLevel", "High");
    // A key has one type at a time. Had the int been kept beside the string, this would read 2 and
    // the key would be listed twice.
    EXPECT_EQ(store->GetInt("QualityLevel", -1), -1);
    EXPECT_EQ(store->GetString("QualityLevel"), "High");
    EXPECT_EQ(store->Keys().size(), 1u);
}

TEST(PreferenceStore, DeleteKeyRemovesOnlyThatKey) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("FirstTime", 1);
    store->SetInt("RateUs", 1);
    ASSERT_TRUE(store->HasKey("FirstTime"));

    store->DeleteKey("FirstTime");
    EXPECT_FALSE(store->HasKey("FirstTime"));
    EXPECT_EQ(store->GetInt("FirstTime", 9), 9);
    EXPECT_TRUE(store->HasKey("RateUs"));

    // Deleting a key that was never written is not an error and leaves no log line.
    LogCapture log;
    store->DeleteKey("NeverWritten");
    EXPECT_TRUE(log.lines().empty());
}

TEST(PreferenceStore, KeysAreListedSorted) {
    auto store = PreferenceStore::OpenInMemory();
    // The keys are written in the order b, c, a and with three types, so neither the order of
    // writing nor grouping by type would give the expected list.
    store->SetInt("b", 1);
    store->SetFloat("c", 1);
    store->SetString("a", "1");
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PreferenceStore, NonFiniteFloatsAreRefusedWithAWarningNamingTheKeyAndTheOldValueKept) {
    // A new store for each value keeps the cases apart. The good 1.5 goes in before the capture
    // starts, so the one line counted next belongs to the refused write.
    for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        auto store = PreferenceStore::OpenInMemory();
        store->SetFloat("rankEXPBonus", 1.5f);
        LogCapture log;
        store->SetFloat("rankEXPBonus", bad);
        ASSERT_EQ(log.lines().size(), 1u) << bad;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log.lines()[0].text.find("\"rankEXPBonus\""), std::string::npos) << log.lines()[0].text;
        EXPECT_EQ(store->GetFloat("rankEXPBonus"), 1.5f) << bad;
        // With no earlier value to keep, a refused write must not create the key. This comes after
        // the line count is checked, so anything it logs does not disturb that check.
        store->SetFloat("neverSet", bad);
        EXPECT_FALSE(store->HasKey("neverSet")) << bad;
    }
}

TEST(PreferenceStore, ValuesSurviveClosingAndReopeningTheFile) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    // The capture spans both openings and the close between them, so the last check shows that an
    // ordinary run logs nothing.
    LogCapture log;
    {
        auto store = PreferenceStore::OpenFile(path);
        EXPECT_FALSE(store->isInMemory());
        EXPECT_EQ(store->path(), path);
        store->SetInt("TotalMoney", 100);
        // The second write must win after reopening: 350, not 100.
        store->SetInt("TotalMoney", 350);
        store->SetFloat("setEXPBonus", 1.2f);
        store->SetString("PlayerOfficer", "black_female_uniform02");
        store->SetInt("Deleted", 1);
        // The deletion has to reach the file too, or the key would come back on reopening.
        store->DeleteKey("Deleted");
    }
    auto store = PreferenceStore::OpenFile(path);
    EXPECT_EQ(store->GetInt("TotalMoney"), 350);
    EXPECT_EQ(store->GetFloat("setEXPBonus"), 1.2f);
    EXPECT_EQ(store->GetString("PlayerOfficer"), "black_female_uniform02");
    EXPECT_FALSE(store->HasKey("Deleted"));
    EXPECT_TRUE(log.lines().empty());
}

TEST(PreferenceStore, EveryWriteIsInTheFileBeforeTheStoreCloses) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    // The writer stays open to the end of the test, so the value read below cannot have got there
    // through the write that closing performs.
    auto writer = PreferenceStore::OpenFile(path);
    writer->SetInt("TotalExperience", 42);
    // A second connection sees only what has been committed to the file.
    auto reader = PreferenceStore::OpenFile(path);
    EXPECT_EQ(reader->GetInt("TotalExperience"), 42);
    // Between writes the store is the database file alone.
    EXPECT_FALSE(fs::exists(path + "-journal"));
    // SQLite uses these two names for its side files. Finding neither while both stores are open
    // means that copying the one file copies the saved values.
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

// One way to spoil a preferences file. The name also becomes part of the test name, where
// GoogleTest accepts letters and digits but no spaces.
struct BadFileCase {
    const char* name;
    std::string (*make)(const std::string& path);  // writes the bad file, returns its bytes
    const char* reason;                            // part of the error line
};

// GoogleTest finds this by argument lookup and prints the case name in failures, in place of the
// raw bytes of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class PreferenceStoreBadFile : public ::testing::TestWithParam<BadFileCase> {};

// Runs the same path for each kind of bad file: make it, open it, check the single error, then
// check that the old bytes were moved and that the replacement at the original path really keeps
// values.
TEST_P(PreferenceStoreBadFile, IsMovedAsideWithOneErrorAndTheStoreStartsFresh) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    const std::string badBytes = GetParam().make(path);

    LogCapture log;
    auto store = PreferenceStore::OpenFile(path);
    ASSERT_EQ(log.lines().size(), 1u);
    const LogLine& line = log.lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    EXPECT_NE(line.text.find("Preferences file " + path + " is unreadable ("), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(GetParam().reason), std::string::npos) << line.text;
    EXPECT_NE(line.text.find("moved aside to " + path + ".corrupt and started fresh"), std::string::npos) << line.text;

    // The moved copy must match byte for byte, so whatever could still be recovered from it is not
    // lost.
    EXPECT_EQ(ReadBytes(path + ".corrupt"), badBytes);
    EXPECT_FALSE(store->isInMemory());
    EXPECT_TRUE(store->Keys().empty());
    store->SetInt("TotalMoney", 5);
    // Closes the fresh store first, so the next one has to load the 5 from the file.
    store.reset();

    auto reopened = PreferenceStore::OpenFile(path);
    EXPECT_EQ(reopened->GetInt("TotalMoney"), 5);
    // Still the one line from the first opening: the replacement file is sound and reopening it
    // reports nothing.
    EXPECT_EQ(log.lines().size(), 1u);
}

// Three kinds of damage with three different reasons: bytes that are no database, a database cut
// short, and a sound database with the wrong columns. The last lambda names each test after its
// row.
INSTANTIATE_TEST_SUITE_P(Files, PreferenceStoreBadFile,
                         ::testing::Values(BadFileCase{"GarbageBytes",
                                                       [](const std::string& path) {
                                                           // Text stands where a database would have its
                                                           // header, so the file is turned down by its first
                                                           // bytes.
                                                           std::string bytes =
                                                               "this is not a database at all, just text\n";
                                                           // As 37 is odd, 256 steps in a row run through all
                                                           // 256 byte values. For example i = 7 gives 259,
                                                           // which is cut to 3.
                                                           for (int i = 0; i < 2000; ++i)
                                                               bytes += static_cast<char>((i * 37) & 0xff);
                                                           WriteBytes(path, bytes);
                                                           return bytes;
                                                       },
                                                       "file is not a database"},
                                           BadFileCase{"TruncatedDatabase", MakeTruncatedDatabase, "malformed"},
                                           BadFileCase{"ForeignDatabase",
                                                       [](const std::string& path) {
                                                           {
                                                               // The store is closed at the end of this scope, so
                                                               // the file is complete before it is read and edited.
                                                               auto store = PreferenceStore::OpenFile(path);
                                                               store->SetInt("x", 1);
                                                           }
                                                           // Same table name, different columns: someone else's file.
                                                           std::string bytes = ReadBytes(path);
                                                           // The column definitions lie in the file as plain
                                                           // text, so they can be edited as bytes. "kind" is as
                                                           // long as "type", which leaves the other offsets
                                                           // right and the database readable. If the text were
                                                           // not found, replace would throw and the test would
                                                           // fail.
                                                           size_t at = bytes.find("type TEXT NOT NULL");
                                                           bytes.replace(at, 4, "kind");
                                                           WriteBytes(path, bytes);
                                                           return bytes;
                                                       },
                                                       "not a preferences database"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PreferenceStore, AnOlderCorruptCopyIsNotOverwritten) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    // With the first name for moved files already taken, the new bad file has to go to the next
    // free one, ".corrupt.1". Reusing the name would destroy the copy kept earlier.
    WriteBytes(path + ".corrupt", "first bad file, kept for the player");
    WriteBytes(path, std::string(4096, '\x7f'));

    LogCapture log;
    auto store = PreferenceStore::OpenFile(path);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(ReadBytes(path + ".corrupt"), "first bad file, kept for the player");
    EXPECT_EQ(ReadBytes(path + ".corrupt.1"), std::string(4096, '\x7f'));
    EXPECT_TRUE(log.lines()[0].text.find(path + ".corrupt.1") != std::string::npos) << log.lines()[0].text;
}

TEST(PreferenceStore, APathThatCannotBeOpenedFallsBackToMemory) {
    TempFolder dir;
    // The first path lies in a folder that does not exist, the second is itself a folder. Neither
    // can hold a database, and neither is a damaged file, so nothing may be moved aside.
    const std::string cases[] = {dir.File("missing/folder/prefs.db"), dir.path().string()};
    for (const std::string& path : cases) {
        LogCapture log;
        auto store = PreferenceStore::OpenFile(path);
        ASSERT_EQ(log.lines().size(), 1u) << path;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the line begins with this text.
        EXPECT_EQ(log.lines()[0].text.rfind("Preferences file " + path + " cannot be opened (", 0), 0u)
            << log.lines()[0].text;
        EXPECT_NE(log.lines()[0].text.find("kept in memory for this run"), std::string::npos);
        EXPECT_TRUE(store->isInMemory());
        store->SetString("Resolution", "Low");
        EXPECT_EQ(store->GetString("Resolution"), "Low");
        // Using the store in memory adds no further lines; the player's log gets one error for the
        // whole run.
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // Nothing was moved or created.
    EXPECT_FALSE(fs::exists(dir.File("missing")));
    // The folder given as a path is still in place, and the missing one was not created to make
    // room for the file.
    EXPECT_TRUE(fs::is_directory(dir.path()));
    EXPECT_FALSE(fs::exists(dir.path().string() + ".corrupt"));
}

TEST(PreferenceStore, AReadOnlyFileIsReadIntoMemoryWithOneError) {
    // Root may write to the file whatever its permissions say, so the store would open it normally
    // and the checks below would fail.
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    // The temporary store is destroyed at the end of this statement, so the file is written and
    // closed before its permissions change.
    PreferenceStore::OpenFile(path)->SetInt("TotalMoney", 120);
    fs::permissions(path, fs::perms::owner_read);

    LogCapture log;
    auto store = PreferenceStore::OpenFile(path);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text.rfind("Preferences file " + path + " is read-only", 0), 0u) << log.lines()[0].text;
    EXPECT_TRUE(store->isInMemory());
    EXPECT_TRUE(store->writesFailing());
    // Unlike a file that cannot be opened, this one still supplies its values: 120 is loaded, then
    // changes to 10 in memory alone.
    EXPECT_EQ(store->GetInt("TotalMoney"), 120);
    store->SetInt("TotalMoney", 10);
    EXPECT_EQ(store->GetInt("TotalMoney"), 10);
    EXPECT_EQ(log.lines().size(), 1u);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(PreferenceStore, OnlyAFileStoreThatTakesItsWritesSaysTheyDoNotFail) {
    TempFolder dir;
    // A store asked to be in memory has no file to miss, so it reports no failure. One that fell
    // back to memory does, although isInMemory is true for both.
    EXPECT_FALSE(PreferenceStore::OpenInMemory()->writesFailing());
    EXPECT_FALSE(PreferenceStore::OpenFile(dir.File("prefs.db"))->writesFailing());
    LogCapture log;
    // Nothing this run changes reaches a disk, so the player must be told.
    EXPECT_TRUE(PreferenceStore::OpenFile(dir.File("missing/prefs.db"))->writesFailing());
}

TEST(PreferenceStore, RefusedWritesAreKeptInMemoryAndWrittenWhenTheFileTakesThemAgain) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    auto store = PreferenceStore::OpenFile(path);
    store->SetInt("TotalMoney", 100);
    store->SetInt("Deleted", 1);
    std::vector<bool> changes;
    // Records each call, to show that the listener hears about changes of state and not about
    // single writes.
    store->onWritesFailingChanged.Add([&](bool failing) { changes.push_back(failing); });

    LogCapture log;
    store->SetRefuseWritesForTest(true);  // as a full disk or a read-only mount would
    store->SetInt("TotalMoney", 350);
    store->SetFloat("rankEXPBonus", 1.5f);
    store->SetString("PlayerOfficer", "white_female_uniform01");
    store->SetString("TotalMoney", "twice");  // the newest write decides the type
    store->SetInt("TotalMoney", 400);
    store->DeleteKey("Deleted");

    EXPECT_TRUE(store->writesFailing());
    // Six changes were refused, yet there is one notification and one error line, which names the
    // key of the first refused write.
    EXPECT_EQ(changes, std::vector<bool>{true});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text.rfind("Preferences file " + path + ": could not write \"TotalMoney\" (", 0), 0u)
        << log.lines()[0].text;
    EXPECT_NE(log.lines()[0].text.find("kept in memory"), std::string::npos) << log.lines()[0].text;

    // Reads see the newest values; the file still holds the old ones.
    EXPECT_EQ(store->GetInt("TotalMoney"), 400);
    // The int 400 replaced the kept string, so asking for a string gives the default and not
    // "twice".
    EXPECT_EQ(store->GetString("TotalMoney", "none"), "none");
    EXPECT_EQ(store->TypeOf("TotalMoney"), PreferenceType::Int);
    EXPECT_EQ(store->GetFloat("rankEXPBonus"), 1.5f);
    EXPECT_EQ(store->GetString("PlayerOfficer"), "white_female_uniform01");
    // The file still has this key with the value 1. The kept deletion must hide it from HasKey,
    // GetInt, TypeOf and Keys alike.
    EXPECT_FALSE(store->HasKey("Deleted"));
    EXPECT_EQ(store->GetInt("Deleted", -1), -1);
    EXPECT_FALSE(store->TypeOf("Deleted").has_value());
    // The merged list is sorted by byte value, so capital letters come before the small "r".
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"PlayerOfficer", "TotalMoney", "rankEXPBonus"}));
    EXPECT_EQ(PreferenceStore::OpenFile(path)->GetInt("TotalMoney"), 100);

    // A retry that fails reports it through its result and adds no second error, so it can be
    // repeated often without filling the log.
    EXPECT_FALSE(store->RetryWrites());
    EXPECT_EQ(log.lines().size(), 1u);

    store->SetRefuseWritesForTest(false);
    EXPECT_TRUE(store->RetryWrites());
    EXPECT_FALSE(store->writesFailing());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[1].level, LogLevel::Info);
    EXPECT_NE(log.lines()[1].text.find("writes succeed again"), std::string::npos) << log.lines()[1].text;
    // With nothing left to write, a retry succeeds and logs nothing.
    EXPECT_TRUE(store->RetryWrites());
    EXPECT_EQ(log.lines().size(), 2u);

    // The first store is still open, so these values were put in the file by the retry and not by
    // closing.
    auto reopened = PreferenceStore::OpenFile(path);
    EXPECT_EQ(reopened->GetInt("TotalMoney"), 400);
    EXPECT_EQ(reopened->GetFloat("rankEXPBonus"), 1.5f);
    EXPECT_EQ(reopened->GetString("PlayerOfficer"), "white_female_uniform01");
    EXPECT_FALSE(reopened->HasKey("Deleted"));
}

TEST(PreferenceStore, KeptWritesAreWrittenWhenTheStoreCloses) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    LogCapture log;
    {
        auto store = PreferenceStore::OpenFile(path);
        store->SetRefuseWritesForTest(true);
        store->SetInt("TotalExperience", 42);
        // The refusal is lifted before the scope ends, with no call to RetryWrites. The write made
        // on closing is the one thing left that can bring the 42 into the file.
        store->SetRefuseWritesForTest(false);
    }
    EXPECT_EQ(PreferenceStore::OpenFile(path)->GetInt("TotalExperience"), 42);
}

TEST(PreferenceStore, AWriteLockHeldByAnotherCopyKeepsWritesInMemoryUntilItIsReleased) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    auto other = PreferenceStore::OpenFile(path);
    auto store = PreferenceStore::OpenFile(path, 50);
    store->SetInt("TotalMoney", 100);

    LogCapture log;
    // This lock stops writes by others but lets them read. The store therefore treats it like a
    // full disk: it keeps the 200 in memory and reports the failure once, even after the failed
    // retry.
    other->SetLockForTest(PreferenceStore::TestLock::Writes);
    store->SetInt("TotalMoney", 200);
    EXPECT_TRUE(store->writesFailing());
    EXPECT_EQ(store->GetInt("TotalMoney"), 200);
    EXPECT_FALSE(store->RetryWrites());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);

    other->SetLockForTest(PreferenceStore::TestLock::None);
    EXPECT_TRUE(store->RetryWrites());
    EXPECT_EQ(other->GetInt("TotalMoney"), 200);
}

TEST(PreferenceStore, AFileLockedForLongerThanTheWaitIsLeftAsItIsAndTheRunKeepsItsChangesInMemory) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    auto other = PreferenceStore::OpenFile(path);
    other->SetInt("TotalMoney", 100);
    // This lock shuts out readers too, so the next store cannot load the 100 and starts empty in
    // memory.
    other->SetLockForTest(PreferenceStore::TestLock::Everything);

    LogCapture log;
    auto store = PreferenceStore::OpenFile(path, 50);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text.rfind("Preferences file " + path + " is locked by another program", 0), 0u)
        << log.lines()[0].text;
    EXPECT_TRUE(store->isInMemory());
    EXPECT_TRUE(store->writesFailing());
    store->SetInt("TotalMoney", 5);
    EXPECT_EQ(store->GetInt("TotalMoney"), 5);

    // Unlocking before the store closes gives it a free file to write to. The 100 found afterwards
    // shows that it holds back its 5 by choice and not because the lock stopped it.
    other->SetLockForTest(PreferenceStore::TestLock::None);
    store.reset();
    // What this run did from an empty start must not replace the player's progress.
    EXPECT_EQ(PreferenceStore::OpenFile(path)->GetInt("TotalMoney"), 100);
    EXPECT_FALSE(fs::exists(path + ".corrupt"));
}

TEST(PreferenceStore, AStoreOpenedWhileAnotherCopyHoldsTheWriteLockReadsTheFileAndKeepsItsWrites) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    auto other = PreferenceStore::OpenFile(path);
    other->SetInt("TotalMoney", 100);
    other->SetLockForTest(PreferenceStore::TestLock::Writes);

    LogCapture log;
    auto store = PreferenceStore::OpenFile(path, 50);
    // Opening an existing file needs no write, so a write lock held elsewhere causes no error and
    // no fallback to memory. The first sign of it is the refused write below.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(store->isInMemory());
    EXPECT_EQ(store->GetInt("TotalMoney"), 100);
    store->SetInt("TotalMoney", 150);
    EXPECT_TRUE(store->writesFailing());

    other->SetLockForTest(PreferenceStore::TestLock::None);
    EXPECT_TRUE(store->RetryWrites());
    EXPECT_EQ(other->GetInt("TotalMoney"), 150);
}

TEST(PreferenceStore, TheWorldRetriesKeptWritesOnceASecondOfRealTime) {
    TempFolder dir;
    LogCapture log;
    World world(WorldOptions{.frameStep = 0.1, .seed = 1, .dataFolder = dir.path().string()});
    PreferenceStore& prefs = world.prefs();
    prefs.SetRefuseWritesForTest(true);
    world.Frame();  // the first retry falls due at once, with nothing kept yet
    prefs.SetInt("TotalMoney", 75);
    // Writes are allowed again before any further frame runs, so from here the timing of the retry
    // alone decides when the 75 is written.
    prefs.SetRefuseWritesForTest(false);
    // Frames are 0.1 seconds long: 5 of them make 0.5 seconds since the last retry, and 8 more
    // make 1.3. Both stay well clear of the one second limit, so rounding in the sum cannot change
    // the outcome.
    world.RunFrames(5);
    EXPECT_TRUE(prefs.writesFailing());  // not a second yet since the last retry
    world.RunFrames(8);
    EXPECT_FALSE(prefs.writesFailing());
    EXPECT_EQ(PreferenceStore::OpenFile(prefs.path())->GetInt("TotalMoney"), 75);
}
