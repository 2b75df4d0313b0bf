#pragma once
// What the game may ask about the machine it runs on. The engine owns one Device (no global): the
// presenter sets the screen size, and the --platform flag may pretend the game runs on a phone.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

enum class DevicePlatform { Android, IPhonePlayer, Other };

// "android", "ios" or "other" in any case (the values of --platform); false leaves out untouched.
bool ParseDevicePlatform(std::string_view text, DevicePlatform& out);
// The flag spelling: "android", "ios" or "other".
const char* DevicePlatformName(DevicePlatform platform);

enum class SleepTimeout { SystemSetting, NeverSleep };

// True for "https://" followed by an address free of spaces and control characters.
bool IsOpenableURL(std::string_view url);
// MemTotal of /proc/meminfo text in megabytes, or -1 when the line is missing or malformed.
int ParseMemTotalMB(std::string_view meminfo);

class Device {
public:
    // Hands an address to the system; false with a reason in error when nothing was started.
    using URLOpener = std::function<bool(const std::string& url, std::string& error)>;

    // Reads the memory size; addresses go to xdg-open until SetURLOpener says otherwise.
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DevicePlatform platform() const;
    void SetPlatform(DevicePlatform platform);

    // Pixels; 1280x720 until the presenter knows its window.
    int screenWidth() const;
    int screenHeight() const;
    // Ignored with a warning unless both sides are positive.
    void SetScreenSize(int width, int height);

    // Physical memory in megabytes; 4096 when the system does not say.
    int systemMemoryMB() const;
    // Pretends another memory size (tests of the memory-based defaults); ignored unless positive.
    void SetSystemMemoryMB(int megabytes);

    // The size the scene is rendered at, full screen; the screen size until set. Ignored unless positive.
    int renderWidth() const;
    int renderHeight() const;
    void SetRenderResolution(int width, int height);

    // 0 low, 1 medium, 2 high; other values are clamped.
    int qualityLevel() const;
    void SetQualityLevel(int level);

    // How large the interface is drawn, as a factor of its layout (the player's interface scale); every
    // canvas's scale is multiplied by it. Kept within kMin/kMaxInterfaceScale.
    static constexpr float kMinInterfaceScale = 0.5f, kMaxInterfaceScale = 2.0f;
    float interfaceScale() const;
    void SetInterfaceScale(float factor);

    // Frames per second; -1 (any value <= 0 is stored as -1) means the platform's own rate.
    int targetFrameRate() const;
    void SetTargetFrameRate(int framesPerSecond);

    // Seconds since local midnight by the machine's clock, with their fraction; a set override (tests, a
    // fixed clock for screenshots) is returned instead while it is 0 or more.
    double localTimeOfDay() const;
    void SetLocalTimeOfDayOverride(double secondsOrNegative);

    SleepTimeout sleepTimeout() const;
    void SetSleepTimeout(SleepTimeout timeout);

    // Opens a web address in the system browser. Anything but a plain https:// address is refused with
    // one warning; so is an address the opener could not start. Never blocks on the browser.
    bool OpenURL(std::string_view url);
    // The last address that was opened, for the state report; empty before the first.
    const std::string& lastOpenedURL() const;
    // Replaces the opener: tests and the headless presenter record addresses instead of launching a browser.
    void SetURLOpener(URLOpener opener);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
