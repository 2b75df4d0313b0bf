#include "platform/storage/preference_store.h"

#include <cmath>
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
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A real store file big enough to span many pages, then cut in half.
std::string MakeTruncatedDatabase(const std::string& path) {
    {
        auto store = PreferenceStore::OpenFile(path);
        for (int i = 0; i < 400; ++i)
            store->SetString("key" + std::to_string(i), std::string(200, static_cast<char>('a' + i % 26)));
    }
    std::string bytes = ReadBytes(path);
    bytes.resize(bytes.size() / 2);
    WriteBytes(path, bytes);
    return bytes;
}
}  // namespace

TEST(PreferenceStore, IntsRoundTrip) {
    auto store = PreferenceStore::OpenInMemory();
    for (int v : {0, 1, -1, 200, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        store->SetInt("TotalMoney", v);
        EXPECT_EQ(store->GetInt("TotalMoney", 7), v);
    }
}

TEST(PreferenceStore, FloatsRoundTripExactly) {
    auto store = PreferenceStore::OpenInMemory();
    for (float v : {0.0f, 1.5f, -2.25f, 0.1f, 1e-30f, 3.4e38f, std::numeric_limits<float>::infinity()}) {
        store->SetFloat("rankEXPBonus", v);
        EXPECT_EQ(store->GetFloat("rankEXPBonus", 9.0f), v);
    }
}

TEST(PreferenceStore, StringsRoundTripByteForByte) {
    auto store = PreferenceStore::OpenInMemory();
    const std::string cases[] = {"", "white_male_uniform01", "Ünïcödé ✓", std::string("nul\0inside", 10),
                                 "'; DROP TABLE preferences; --", std::string(5000, 'x')};
    for (const std::string& v : cases) {
        store->SetString("PlayerOfficer", v);
        EXPECT_EQ(store->GetString("PlayerOfficer", "default"), v);
    }
    EXPECT_EQ(store->Keys(), std::vector<std::string>{"PlayerOfficer"});
}

TEST(PreferenceStore, KeysWithQuotesAndNulsAreKeptApart) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("a", 1);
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
    EXPECT_FALSE(store->HasKey("FrameRate"));
    EXPECT_TRUE(store->Keys().empty());
}

TEST(PreferenceStore, ReadOfAnotherTypeReturnsTheDefault) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("int", 5);
    store->SetFloat("float", 2.5f);
    store->SetString("string", "5");

    EXPECT_EQ(store->GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("int", "none"), "none");
    EXPECT_EQ(store->GetInt("float", -1), -1);
    EXPECT_EQ(store->GetString("float", "none"), "none");
    EXPECT_EQ(store->GetInt("string", -1), -1);
    EXPECT_EQ(store->GetFloat("string", -1.0f), -1.0f);
    EXPECT_TRUE(store->HasKey("string"));
}

TEST(PreferenceStore, WritingAnotherTypeReplacesTheType) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("QualityLevel", 2);
    store->SetString("QualityLevel", "High");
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

    LogCapture log;
    store->DeleteKey("NeverWritten");
    EXPECT_TRUE(log.lines().empty());
}

TEST(PreferenceStore, KeysAreListedSorted) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetInt("b", 1);
    store->SetFloat("c", 1);
    store->SetString("a", "1");
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PreferenceStore, NanIsRefusedAndTheOldValueKept) {
    auto store = PreferenceStore::OpenInMemory();
    store->SetFloat("rankEXPBonus", 1.5f);
    LogCapture log;
    store->SetFloat("rankEXPBonus", std::nanf(""));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(store->GetFloat("rankEXPBonus"), 1.5f);
}

TEST(PreferenceStore, ValuesSurviveClosingAndReopeningTheFile) {
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    LogCapture log;
    {
        auto store = PreferenceStore::OpenFile(path);
        EXPECT_FALSE(store->isInMemory());
        EXPECT_EQ(store->path(), path);
        store->SetInt("TotalMoney", 100);
        store->SetInt("TotalMoney", 350);
        store->SetFloat("setEXPBonus", 1.2f);
        store->SetString("PlayerOfficer", "black_female_uniform02");
        store->SetInt("Deleted", 1);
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
    auto writer = PreferenceStore::OpenFile(path);
    writer->SetInt("TotalExperience", 42);
    // A second connection sees only what has been committed to the file.
    auto reader = PreferenceStore::OpenFile(path);
    EXPECT_EQ(reader->GetInt("TotalExperience"), 42);
    // Between writes the store is the database file alone.
    EXPECT_FALSE(fs::exists(path + "-journal"));
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

struct BadFileCase {
    const char* name;
    std::string (*make)(const std::string& path);  // writes the bad file, returns its bytes
    const char* reason;                              // part of the error line
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class PreferenceStoreBadFile : public ::testing::TestWithParam<BadFileCase> {};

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
    EXPECT_NE(line.text.find("moved aside to " + path + ".corrupt and started fresh"), std::string::npos)
        << line.text;

    EXPECT_EQ(ReadBytes(path + ".corrupt"), badBytes);
    EXPECT_FALSE(store->isInMemory());
    EXPECT_TRUE(store->Keys().empty());
    store->SetInt("TotalMoney", 5);
    store.reset();

    auto reopened = PreferenceStore::OpenFile(path);
    EXPECT_EQ(reopened->GetInt("TotalMoney"), 5);
    EXPECT_EQ(log.lines().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreferenceStoreBadFile,
    ::testing::Values(
        BadFileCase{"GarbageBytes",
                    [](const std::string& path) {
                        std::string bytes = "this is not a database at all, just text\n";
                        for (int i = 0; i < 2000; ++i) bytes += static_cast<char>((i * 37) & 0xff);
                        WriteBytes(path, bytes);
                        return bytes;
                    },
                    "file is not a database"},
        BadFileCase{"TruncatedDatabase", MakeTruncatedDatabase, "malformed"},
        BadFileCase{"ForeignDatabase",
                    [](const std::string& path) {
                        {
                            auto store = PreferenceStore::OpenFile(path);
                            store->SetInt("x", 1);
                        }
                        // Same table name, different columns: someone else's file.
                        std::string bytes = ReadBytes(path);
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
    const std::string cases[] = {dir.File("missing/folder/prefs.db"), dir.path().string()};
    for (const std::string& path : cases) {
        LogCapture log;
        auto store = PreferenceStore::OpenFile(path);
        ASSERT_EQ(log.lines().size(), 1u) << path;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_EQ(log.lines()[0].text.rfind("Preferences file " + path + " cannot be opened (", 0), 0u)
            << log.lines()[0].text;
        EXPECT_NE(log.lines()[0].text.find("kept in memory for this run"), std::string::npos);
        EXPECT_TRUE(store->isInMemory());
        store->SetString("Resolution", "Low");
        EXPECT_EQ(store->GetString("Resolution"), "Low");
        EXPECT_EQ(log.lines().size(), 1u);
    }
    // Nothing was moved or created.
    EXPECT_FALSE(fs::exists(dir.File("missing")));
    EXPECT_TRUE(fs::is_directory(dir.path()));
    EXPECT_FALSE(fs::exists(dir.path().string() + ".corrupt"));
}

TEST(PreferenceStore, AReadOnlyFileIsReadIntoMemoryWithOneError) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    TempFolder dir;
    const std::string path = dir.File("prefs.db");
    PreferenceStore::OpenFile(path)->SetInt("TotalMoney", 120);
    fs::permissions(path, fs::perms::owner_read);

    LogCapture log;
    auto store = PreferenceStore::OpenFile(path);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].text.rfind("Preferences file " + path + " is read-only", 0), 0u) << log.lines()[0].text;
    EXPECT_TRUE(store->isInMemory());
    EXPECT_EQ(store->GetInt("TotalMoney"), 120);
    store->SetInt("TotalMoney", 10);
    EXPECT_EQ(store->GetInt("TotalMoney"), 10);
    EXPECT_EQ(log.lines().size(), 1u);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}
