#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Closes the log file whatever the test does, so later tests write nowhere.
struct LogFileScope {
    ~LogFileScope() { Log::OpenFile(""); }
};
}  // namespace

TEST(Log, AFileThatCannotBeOpenedIsAWarningAndTheLogGoesOn) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("police-patrol.log"));  // a folder where the file should be
    LogFileScope scope;
    LogCapture capture;
    Log::SetConsoleEnabled(false);
    EXPECT_FALSE(Log::OpenFile(folder.File("police-patrol.log")));
    EXPECT_FALSE(Log::OpenFile(folder.File("missing/police-patrol.log")));
    Log::Info("still here");
    Log::SetConsoleEnabled(true);
    ASSERT_EQ(capture.Count(LogLevel::Warning), 2);
    EXPECT_EQ(capture.lines()[0].text.rfind("Cannot open the log file " + folder.File("police-patrol.log"), 0), 0u)
        << capture.lines()[0].text;
    EXPECT_NE(capture.lines()[1].text.find("the game goes on without it"), std::string::npos);
    EXPECT_TRUE(capture.Contains("still here", LogLevel::Info));
}

TEST(Log, AFilePastItsSizeIsMovedAsideAtOpenAndWhileWriting) {
    TempFolder folder;
    const std::string path = folder.File("police-patrol.log");
    const std::string old = path + ".1";
    LogFileScope scope;
    Log::SetConsoleEnabled(false);
    {
        std::ofstream big(path);
        big << std::string(200, 'x') << "\n";
    }
    // At open: the big file becomes .1 and the new one starts empty.
    ASSERT_TRUE(Log::OpenFile(path, 100));
    EXPECT_EQ(ReadAll(old), std::string(200, 'x') + "\n");
    EXPECT_EQ(std::filesystem::file_size(path), 0u);

    // While writing: the line that passes the size goes into the file that is moved aside; the next line
    // starts a new file, and only one older file is kept.
    Log::Info(std::string(60, 'a'));  // "info: " + 60 + newline = 67 bytes
    EXPECT_FALSE(ReadAll(path).empty());
    EXPECT_EQ(ReadAll(old), std::string(200, 'x') + "\n");
    Log::Info(std::string(60, 'b'));  // 134 bytes: past 100
    EXPECT_EQ(ReadAll(old), "info: " + std::string(60, 'a') + "\ninfo: " + std::string(60, 'b') + "\n");
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    Log::Warning("after");
    EXPECT_EQ(ReadAll(path), "warning: after\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    Log::SetConsoleEnabled(true);
}

TEST(Log, ASmallFileIsAppendedTo) {
    TempFolder folder;
    const std::string path = folder.File("police-patrol.log");
    LogFileScope scope;
    Log::SetConsoleEnabled(false);
    ASSERT_TRUE(Log::OpenFile(path));
    Log::Info("first run");
    ASSERT_TRUE(Log::OpenFile(path));
    Log::Error("second run");
    Log::SetConsoleEnabled(true);
    EXPECT_EQ(ReadAll(path), "info: first run\nerror: second run\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));
}
