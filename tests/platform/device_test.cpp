/*
 * Exercises Device as a holder of platform settings and as the gate that web addresses pass on
 * their way to a browser. OpenURL first judges the address, then hands it to an opener, and
 * remembers it only if the opener succeeds; tests swap in a recording or failing opener, or put
 * their own xdg-open on PATH to reach the built-in one. The remaining tests cover the starting
 * values, the limits the setters apply and the two text parsers. Where log lines are counted, the
 * LogCapture starts after the setup calls, so that just the calls under test count.
 */
#include "platform/base/device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/log.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {
// Records what would have been opened, so no test ever starts a browser.
struct RecordingOpener {
    std::vector<std::string> opened;
    Device::URLOpener Make() {
        // The returned function keeps a pointer to this recorder, so the recorder must stay in
        // place and alive for as long as the device may call it. The unused second parameter is
        // where an opener would put its error text.
        return [this](const std::string& url, std::string&) {
            opened.push_back(url);
            return true;
        };
    }
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // Just the pointer to the name is kept, so it must outlive this object; a string literal does.
    // The old value is copied, since changing the variable may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};
}  // namespace

TEST(Device, OpenURLHandsHttpsAddressesToTheOpenerVerbatim) {
    const std::string cases[] = {
        "https://play.google.com/store/apps/details?id=com.example.police",
        "https://apps.apple.com/app/id123456789",
        "https://x.test/a?b=1&c=$(id);`uname`|cat'\"",  // shell syntax means nothing without a shell
        "https://例え.テスト/パス",
    };
    for (const std::string& url : cases) {
        Device device;
        RecordingOpener opener;
        device.SetURLOpener(opener.Make());
        LogCapture log;
        EXPECT_TRUE(device.OpenURL(url)) << url;
        EXPECT_EQ(opener.opened, std::vector<std::string>{url});
        EXPECT_EQ(device.lastOpenedURL(), url);
        EXPECT_TRUE(log.lines().empty()) << url;
    }
}

TEST(Device, OpenURLRefusesAnythingButAPlainHttpsAddress) {
    const std::string cases[] = {
        "",
        "https://",
        "http://example.com",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com",
        "example.com",
        " https://example.com",
        "https://exa mple.com",
        "https://example.com\n",
        "https://example.com\nhttps://evil.test",
        "https://example.com\t",
        "https://example.com\x1b[2J",
        "https://example.com\x7f",
        "https://example.com\xc2\x85",
        std::string("https://example.com\0.evil.test", 30),
    };
    for (const std::string& url : cases) {
        Device device;
        RecordingOpener opener;
        device.SetURLOpener(opener.Make());
        // One good address goes through first, so that a refusal has something to leave untouched:
        // the recorder must stay at one entry and lastOpenedURL must keep this value. It is opened
        // before the LogCapture starts.
        device.OpenURL("https://first.test");
        LogCapture log;
        EXPECT_FALSE(device.OpenURL(url)) << url;
        EXPECT_EQ(opener.opened.size(), 1u) << url;
        EXPECT_EQ(device.lastOpenedURL(), "https://first.test");
        ASSERT_EQ(log.lines().size(), 1u) << url;
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        // The warning may describe the refused address but must not carry its raw control
        // characters, which could split one log line into two or send commands to a terminal.
        EXPECT_EQ(log.lines()[0].text.find('\n'), std::string::npos);
        EXPECT_EQ(log.lines()[0].text.find('\x1b'), std::string::npos);
    }
}

TEST(Device, AFailingOpenerGivesOneWarningWithTheReason) {
    Device device;
    // An opener reports failure through its return value and the reason through the second
    // parameter; the device puts that reason in the brackets of its warning.
    device.SetURLOpener([](const std::string&, std::string& error) {
        error = "no browser";
        return false;
    });
    LogCapture log;
    EXPECT_FALSE(device.OpenURL("https://example.com"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log.lines()[0].text, "Could not open https://example.com (no browser)");
    EXPECT_EQ(device.lastOpenedURL(), "");
}

TEST(Device, TheSystemOpenerStartsXdgOpenWithTheAddressAsOneArgument) {
    TempFolder dir;
    const std::string record = dir.File("args.txt");
    const std::string script = dir.File("xdg-open");
    {
        // The inner block closes the stream, so the script is fully written before it is made
        // executable and started.
        std::ofstream out(script);
        // The script records its argument count and first argument as "count|address". It writes
        // to a .part file and renames it, so once the record exists it is complete and the waiting
        // loop can't read half of it.
        out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << record << ".part'\nmv '" << record << ".part' '"
            << record << "'\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    // The test folder stands first, so this xdg-open is found before an installed one. The system
    // folders stay on the path because the script needs mv.
    ScopedEnv path("PATH", (dir.path().string() + ":/usr/bin:/bin").c_str());

    Device device;
    const std::string url = "https://x.test/?q=$(touch%20pwned);`id`&a=1";
    LogCapture log;
    ASSERT_TRUE(device.OpenURL(url));
    EXPECT_EQ(device.lastOpenedURL(), url);
    // The child runs on its own; wait for its record (bounded, so a broken spawn fails instead of hanging).
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    std::string args{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A count of 1 shows that the address was not split at & or ; and the matching text shows that
    // nothing in it was expanded.
    EXPECT_EQ(args, "1|" + url);
    EXPECT_FALSE(fs::exists(dir.File("pwned")));
    EXPECT_TRUE(log.lines().empty());
}

TEST(Device, WithoutXdgOpenTheSystemOpenerWarnsAndReturnsFalse) {
    TempFolder dir;
    // PATH names just an empty folder, so there is no xdg-open to find, whatever the machine has
    // installed.
    ScopedEnv path("PATH", dir.path().string().c_str());
    Device device;
    LogCapture log;
    EXPECT_FALSE(device.OpenURL("https://example.com"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
    EXPECT_NE(log.lines()[0].text.find("xdg-open could not be started"), std::string::npos) << log.lines()[0].text;
    EXPECT_EQ(device.lastOpenedURL(), "");
}

TEST(Device, PlatformFlagValuesParse) {
    struct Case {
        const char* text;
        bool ok;
        DevicePlatform expected;
    };
    const Case cases[] = {
        {"android", true, DevicePlatform::Android},
        {"ios", true, DevicePlatform::IPhonePlayer},
        {"other", true, DevicePlatform::Other},
        {"Android", true, DevicePlatform::Android},
        {"IOS", true, DevicePlatform::IPhonePlayer},
        {"", false, {}},
        {"iphone", false, {}},
        {"androidx", false, {}},
        {" android", false, {}},
        {"windows", false, {}},
    };
    for (const Case& c : cases) {
        // A sentinel that no successful parse of these cases returns unless expected.
        DevicePlatform out = c.expected == DevicePlatform::Other ? DevicePlatform::Android : DevicePlatform::Other;
        // A refused text must leave the output as it was, so the value from before the call is
        // kept for comparison.
        const DevicePlatform before = out;
        // Case is ignored but the whole text must match: "IOS" parses, while "androidx" and "
        // android" do not.
        EXPECT_EQ(ParseDevicePlatform(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.expected : before) << c.text;
    }
    for (DevicePlatform p : {DevicePlatform::Android, DevicePlatform::IPhonePlayer, DevicePlatform::Other}) {
        // Starts from a different platform, so a parse that returned true without writing the
        // result would still fail.
        DevicePlatform back = p == DevicePlatform::Other ? DevicePlatform::Android : DevicePlatform::Other;
        EXPECT_TRUE(ParseDevicePlatform(DevicePlatformName(p), back));
        EXPECT_EQ(back, p);
    }
}

TEST(Device, StartsAsAHeadlessDesktop) {
    Device device;
    EXPECT_EQ(device.platform(), DevicePlatform::Other);
    EXPECT_EQ(device.screenWidth(), 1280);
    EXPECT_EQ(device.screenHeight(), 720);
    EXPECT_EQ(device.qualityLevel(), 0);
    EXPECT_EQ(device.targetFrameRate(), -1);
    EXPECT_EQ(device.sleepTimeout(), SleepTimeout::SystemSetting);
    EXPECT_EQ(device.lastOpenedURL(), "");

    std::ifstream in("/proc/meminfo");
    const std::string meminfo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The expected size is read from the machine the test runs on. If the file can't be opened the
    // text is empty, the parser gives -1 and the device must report 4096.
    int fromSystem = ParseMemTotalMB(meminfo);
    EXPECT_EQ(device.systemMemoryMB(), fromSystem > 0 ? fromSystem : 4096);
}

TEST(Device, SettersKeepValuesInRange) {
    Device device;
    // Quality is clamped to 0 through 2, so -5 becomes 0 and 3 becomes 2.
    const std::pair<int, int> quality[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {100, 2}};
    for (auto [in, out] : quality) {
        device.SetQualityLevel(in);
        EXPECT_EQ(device.qualityLevel(), out) << in;
    }
    // A rate of zero or below becomes -1, the same value a new device starts with; positive rates
    // pass unchanged.
    const std::pair<int, int> frameRates[] = {{30, 30}, {60, 60}, {-1, -1}, {0, -1}, {-7, -1}};
    for (auto [in, out] : frameRates) {
        device.SetTargetFrameRate(in);
        EXPECT_EQ(device.targetFrameRate(), out) << in;
    }
    device.SetSleepTimeout(SleepTimeout::NeverSleep);
    EXPECT_EQ(device.sleepTimeout(), SleepTimeout::NeverSleep);
    device.SetPlatform(DevicePlatform::Android);
    EXPECT_EQ(device.platform(), DevicePlatform::Android);
}

TEST(Device, ScreenSizeTakesOnlyPositiveSides) {
    Device device;
    device.SetScreenSize(2400, 1080);
    EXPECT_EQ(device.screenWidth(), 2400);
    EXPECT_EQ(device.screenHeight(), 1080);
    LogCapture log;
    device.SetScreenSize(0, 1080);
    // A bad side refuses the whole call: the valid width 1920 must not be taken along with the
    // height -1, so the width stays 2400.
    device.SetScreenSize(1920, -1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2);
    EXPECT_EQ(device.screenWidth(), 2400);
    EXPECT_EQ(device.screenHeight(), 1080);
}

TEST(Device, MemTotalIsReadFromMeminfoText) {
    // The figure in kB is divided by 1024, so 16384000 gives 16000. The line may stand anywhere in
    // the text and needs no final newline, but a missing line, a non-number or a unit other than
    // kB gives -1.
    const std::pair<const char*, int> cases[] = {
        {"MemTotal:       16384000 kB\nMemFree:         1000 kB\n", 16000},
        {"MemFree:         1000 kB\nMemTotal:        2097152 kB\n", 2048},
        {"MemTotal: 1048576 kB", 1024},
        {"MemFree:         1000 kB\n", -1},
        {"MemTotal:       lots kB\n", -1},
        {"MemTotal:       1000 MB\n", -1},
        {"", -1},
    };
    for (auto [text, mb] : cases) EXPECT_EQ(ParseMemTotalMB(text), mb) << text;
}

TEST(Device, TheInterfaceScaleStaysInItsRangeAndANaNKeepsTheLastGoodOne) {
    Device device;
    EXPECT_FLOAT_EQ(device.interfaceScale(), 1.0f);
    struct Case {
        float asked, kept;
    };
    // The order matters because one device goes through all the cases. NaN comes right after 9.0
    // was cut to the maximum, so the maximum is the last good value it must keep.
    for (const Case& c : {Case{1.25f, 1.25f}, Case{0.1f, Device::kMinInterfaceScale},
                          Case{9.0f, Device::kMaxInterfaceScale}, Case{std::nanf(""), Device::kMaxInterfaceScale}})
    {
        device.SetInterfaceScale(c.asked);
        EXPECT_FLOAT_EQ(device.interfaceScale(), c.kept) << c.asked;
    }
}
