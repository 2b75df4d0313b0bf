/*
 * Checks which folder ResolveDataFolder picks, whether it creates it, and what it logs when it
 * can't. A given override comes first, then XDG_DATA_HOME, then HOME; when nothing works the
 * result is an empty string and one error line. The variables belong to the whole process, so
 * tests that depend on them hold a ScopedDataEnv for as long as they call the resolver. A
 * LogCapture has to exist before the call whose lines it counts.
 */
#include "platform/storage/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// Sets or clears the two variables for one test and puts the old values back.
class ScopedDataEnv {
public:
    // Passing null clears a variable, which differs from setting it to an empty string. The
    // pointers need to live just until the constructor ends, because setenv copies the text;
    // callers can pass c_str() of a temporary path.
    ScopedDataEnv(const char* xdg, const char* home) {
        Save("XDG_DATA_HOME", xdgOld_);
        Save("HOME", homeOld_);
        Apply("XDG_DATA_HOME", xdg);
        Apply("HOME", home);
    }
    ~ScopedDataEnv() {
        Apply("XDG_DATA_HOME", xdgOld_ ? xdgOld_->c_str() : nullptr);
        Apply("HOME", homeOld_ ? homeOld_->c_str() : nullptr);
    }

private:
    static void Save(const char* name, std::optional<std::string>& slot) {
        // The value is copied because a later setenv or unsetenv may invalidate the pointer from
        // getenv. A variable that was unset leaves the slot empty, so the destructor unsets it
        // again.
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void Apply(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> xdgOld_, homeOld_;
};
}  // namespace

TEST(DataFolder, TheOverrideWinsAndIsCreated) {
    TempFolder dir;
    ScopedDataEnv env((dir.path() / "xdg").c_str(), (dir.path() / "home").c_str());
    const std::string wanted = dir.File("custom/nested/data");
    EXPECT_EQ(ResolveDataFolder(wanted), wanted);
    EXPECT_TRUE(fs::is_directory(wanted));
    EXPECT_FALSE(fs::exists(dir.File("xdg")));
    EXPECT_FALSE(fs::exists(dir.File("home")));
    // An existing folder is fine, and a trailing slash is dropped.
    EXPECT_EQ(ResolveDataFolder(wanted + "/"), wanted);
}

TEST(DataFolder, ARelativeOverrideBecomesAbsolute) {
    TempFolder dir;
    // The relative form is worked out from the current folder, so the resolver must join it to
    // that same folder to get back to dir/rel.
    const fs::path relative = fs::relative(dir.path() / "rel", fs::current_path());
    ASSERT_TRUE(relative.is_relative());
    EXPECT_EQ(ResolveDataFolder(relative.string()), dir.File("rel"));
    EXPECT_TRUE(fs::is_directory(dir.File("rel")));
}

TEST(DataFolder, XdgDataHomeComesBeforeHome) {
    TempFolder dir;
    ScopedDataEnv env((dir.path() / "xdg").c_str(), (dir.path() / "home").c_str());
    LogCapture log;
    EXPECT_EQ(ResolveDataFolder(""), dir.File("xdg/police-patrol"));
    EXPECT_TRUE(fs::is_directory(dir.File("xdg/police-patrol")));
    EXPECT_FALSE(fs::exists(dir.File("home")));
    EXPECT_TRUE(log.lines().empty());
}

TEST(DataFolder, HomeIsUsedWhenXdgDataHomeIsUnsetEmptyOrRelative) {
    // The cast gives the list one element type; a bare nullptr next to string literals would not
    // compile.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/xdg"}) {
        TempFolder dir;
        ScopedDataEnv env(xdg, dir.path().c_str());
        EXPECT_EQ(ResolveDataFolder(""), dir.File(".local/share/police-patrol")) << (xdg ? xdg : "unset");
        EXPECT_TRUE(fs::is_directory(dir.File(".local/share/police-patrol")));
    }
    // A relative XDG_DATA_HOME must be passed over before anything is created, or a folder would
    // appear in the working directory.
    EXPECT_FALSE(fs::exists("relative"));
}

TEST(DataFolder, NoOverrideXdgOrHomeGivesOneError) {
    ScopedDataEnv env(nullptr, nullptr);
    LogCapture log;
    EXPECT_EQ(ResolveDataFolder(""), "");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
}

TEST(DataFolder, AFileInTheWayGivesOneErrorAndNoFolder) {
    TempFolder dir;
    const std::string blocker = dir.File("data");
    std::ofstream(blocker) << "not a folder";
    // Two ways to be blocked: the wanted path is itself a file, or one of its parents is.
    for (const std::string& wanted : {blocker, blocker + "/inside"}) {
        LogCapture log;
        EXPECT_EQ(ResolveDataFolder(wanted), "") << wanted;
        ASSERT_EQ(log.lines().size(), 1u) << wanted;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        // rfind with position 0 tests for a prefix. The reason inside the bracket is left open and
        // printed on failure.
        EXPECT_EQ(log.lines()[0].text.rfind("Data folder " + wanted + " cannot be created (", 0), 0u)
            << log.lines()[0].text;
    }
    EXPECT_TRUE(fs::is_regular_file(blocker));
}
