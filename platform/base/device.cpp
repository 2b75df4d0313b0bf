/*
 * Answers questions about the machine and holds the display and power settings that the rest of
 * the program reads. The Device constructor probes the memory size once; most other values are
 * plain state in Impl, checked or clamped by their setters so that the getters can return them as
 * they are. OpenURL passes an address through IsOpenableURL before handing it to a replaceable
 * opener, by default one that starts xdg-open. The parsing functions stand apart from Device and
 * work on text alone.
 */
#include "platform/base/device.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/log.h"
#include "platform/base/math.h"

// Handed to posix_spawnp so that xdg-open inherits this process's environment.
extern char** environ;

namespace {
constexpr int kDefaultMemoryMB = 4096;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, and a plain char above
        // 0x7f may be negative, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// A refused address may hold a newline or an escape sequence; the log line must stay one line.
std::string Printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char hex[8];
            // A newline becomes the four characters \x0a, which fit the buffer with their
            // terminating zero.
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Starts xdg-open with the address as its one argument: no shell ever sees the text.
bool LaunchWithXdgOpen(const std::string& url, std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser's chatter must not mix with the console's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // A local string gives argv a writable char*, which a literal could not.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // The result is the error number itself, not -1 with errno, so rc goes to strerror. Success
    // only means that the process started; whether a browser opened is not known here.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = "xdg-open could not be started: " + std::string(std::strerror(rc));
        return false;
    }
    // Reaped off the game thread: xdg-open may wait for the browser for as long as it likes.
    std::thread([pid] {
        int status = 0;
        // A finished child stays a zombie until someone waits for it. A signal can interrupt the
        // wait, so EINTR tries again; any other failure ends the loop.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
}  // namespace

bool ParseDevicePlatform(std::string_view text, DevicePlatform& out) {
    struct Name {
        const char* text;
        DevicePlatform platform;
    };
    static const Name kNames[] = {
        {"android", DevicePlatform::Android}, {"ios", DevicePlatform::IPhonePlayer}, {"other", DevicePlatform::Other}};
    for (const Name& n : kNames) {
        if (EqualsIgnoringCase(text, n.text)) {
            out = n.platform;
            return true;
        }
    }
    return false;
}

const char* DevicePlatformName(DevicePlatform platform) {
    switch (platform) {
        case DevicePlatform::Android: return "android";
        case DevicePlatform::IPhonePlayer: return "ios";
        case DevicePlatform::Other: return "other";
    }
    // Reached only by a value outside the enumerators. With no default case above, a compiler can
    // warn when a new platform is not handled.
    return "other";
}

bool IsOpenableURL(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.substr(0, scheme.size()) != scheme) return false;
    for (size_t i = 0; i < url.size(); ++i) {
        auto u = static_cast<unsigned char>(url[i]);
        // The range includes the space, 0x20. Bytes from 0x80 up pass this test, so addresses with
        // UTF-8 letters are accepted.
        if (u <= 0x20 || u == 0x7f) return false;
        // The C1 controls (U+0080..U+009F) in UTF-8: terminals act on them as they do on escapes.
        if (u == 0xc2 && i + 1 < url.size()) {
            auto next = static_cast<unsigned char>(url[i + 1]);
            if (next >= 0x80 && next <= 0x9f) return false;
        }
    }
    return true;
}

int ParseMemTotalMB(std::string_view meminfo) {
    constexpr std::string_view label = "MemTotal:";
    size_t at = 0;
    // Goes line by line so that the label counts only at the start of a line.
    while (at < meminfo.size()) {
        size_t end = meminfo.find('\n', at);
        std::string_view line = meminfo.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (line.substr(0, label.size()) == label) {
            line.remove_prefix(label.size());
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            long long kb = 0;
            // from_chars does not skip blanks, so the padding after the label has to be gone by
            // now. It takes an explicit end, which suits a view without a terminating zero.
            auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), kb);
            std::string_view unit(ptr, static_cast<size_t>(line.data() + line.size() - ptr));
            // The rest of the line must be exactly " kB"; a number too large for long long arrives
            // here as an error in ec.
            if (ec != std::errc() || kb <= 0 || unit != " kB") return -1;
            // "MemTotal:   16384000 kB" gives 16000. The cap of 2^30 keeps the cast to int from
            // overflowing.
            return static_cast<int>(std::min<long long>(kb / 1024, 1LL << 30));
        }
        // A last line without a newline ends the search; at = end + 1 would wrap npos round to 0
        // and start over.
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return -1;
}

struct Device::Impl {
    DevicePlatform platform = DevicePlatform::Other;
    int screenWidth = 1280;
    int screenHeight = 720;
    // Stays in force when the constructor cannot read a size.
    int memoryMB = kDefaultMemoryMB;
    int renderWidth = 0, renderHeight = 0;  // 0: the screen size
    int qualityLevel = 0;
    float interfaceScale = 1.0f;
    int targetFrameRate = -1;
    SleepTimeout sleepTimeout = SleepTimeout::SystemSetting;
    std::string lastOpenedURL;
    URLOpener opener = LaunchWithXdgOpen;
    // Negative means no override; 0 is a real one, midnight.
    double timeOfDayOverride = -1.0;
};

double Device::localTimeOfDay() const {
    if (impl_->timeOfDayOverride >= 0.0) return impl_->timeOfDayOverride;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    // The _r form fills the caller's struct instead of a static one shared between threads.
    localtime_r(&now.tv_sec, &local);
    // 13:30:15.5 gives 46800 + 1800 + 15.5 = 48615.5. Being built from clock fields, it follows
    // the wall clock on days when daylight saving shifts.
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Device::SetLocalTimeOfDayOverride(double secondsOrNegative) { impl_->timeOfDayOverride = secondsOrNegative; }

Device::Device() : impl_(std::make_unique<Impl>()) {
    std::ifstream in("/proc/meminfo");
    // Read to the end as a stream, because files under /proc report a size of 0. If the file
    // cannot be opened the text is empty, the parser returns -1 and the default stays.
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    int mb = ParseMemTotalMB(text);
    if (mb > 0) impl_->memoryMB = mb;
}

Device::~Device() = default;

DevicePlatform Device::platform() const { return impl_->platform; }
void Device::SetPlatform(DevicePlatform platform) { impl_->platform = platform; }

int Device::screenWidth() const { return impl_->screenWidth; }
int Device::screenHeight() const { return impl_->screenHeight; }

void Device::SetScreenSize(int width, int height) {
    // One bad side rejects the pair, so width and height always change together.
    if (width <= 0 || height <= 0) {
        Log::Warning("Device: ignored screen size " + std::to_string(width) + "x" + std::to_string(height));
        return;
    }
    impl_->screenWidth = width;
    impl_->screenHeight = height;
}

int Device::systemMemoryMB() const { return impl_->memoryMB; }
void Device::SetSystemMemoryMB(int megabytes) {
    if (megabytes > 0) impl_->memoryMB = megabytes;
}

// The fallback is chosen on each read, so the render size follows every screen change until a
// resolution is set.
int Device::renderWidth() const { return impl_->renderWidth > 0 ? impl_->renderWidth : impl_->screenWidth; }
int Device::renderHeight() const { return impl_->renderHeight > 0 ? impl_->renderHeight : impl_->screenHeight; }
void Device::SetRenderResolution(int width, int height) {
    // Zero is refused too, so once a resolution is set this call cannot return to following the
    // screen.
    if (width <= 0 || height <= 0) return;
    impl_->renderWidth = width;
    impl_->renderHeight = height;
}

int Device::qualityLevel() const { return impl_->qualityLevel; }
void Device::SetQualityLevel(int level) { impl_->qualityLevel = Mathf::Clamp(level, 0, 2); }

float Device::interfaceScale() const { return impl_->interfaceScale; }
void Device::SetInterfaceScale(float factor) {
    // A NaN would spread through every widget's rectangle; it keeps the last good factor.
    if (!(factor == factor)) return;
    impl_->interfaceScale = Mathf::Clamp(factor, kMinInterfaceScale, kMaxInterfaceScale);
}

int Device::targetFrameRate() const { return impl_->targetFrameRate; }
void Device::SetTargetFrameRate(int framesPerSecond) {
    // Folding 0 and all negatives into -1 leaves readers one value to test for.
    impl_->targetFrameRate = framesPerSecond > 0 ? framesPerSecond : -1;
}

SleepTimeout Device::sleepTimeout() const { return impl_->sleepTimeout; }
void Device::SetSleepTimeout(SleepTimeout timeout) { impl_->sleepTimeout = timeout; }

bool Device::OpenURL(std::string_view url) {
    if (!IsOpenableURL(url)) {
        // The refused text may contain the very characters it was refused for, so it is escaped
        // before logging.
        Log::Warning("Refused to open \"" + Printable(url) +
                     "\": only https:// addresses without spaces or control characters are opened");
        return false;
    }
    std::string address(url);
    std::string error;
    // An empty std::function would throw when called, so it is tested first and counts as a
    // failure without a reason.
    if (!impl_->opener || !impl_->opener(address, error)) {
        Log::Warning("Could not open " + address + (error.empty() ? "" : " (" + error + ")"));
        return false;
    }
    // Recorded only after the opener succeeds: a refused or failed address leaves the previous one
    // in place. The move comes last because the warning above still needs the text.
    impl_->lastOpenedURL = std::move(address);
    return true;
}

const std::string& Device::lastOpenedURL() const { return impl_->lastOpenedURL; }
// Setting an empty function is allowed; OpenURL then warns and returns false for each address.
void Device::SetURLOpener(URLOpener opener) { impl_->opener = std::move(opener); }
