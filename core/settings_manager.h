#pragma once
// The graphics settings of every scene: the screen kept awake, the stored frame rate applied, the quality
// chosen (high in the menu and the garage, by the device's memory in the city) and the panel where the
// player picks quality and frame rate. It lives in the core so the city's spawners can hear a change.
#include <array>
#include <string>
#include <string_view>

#include "platform/base/color.h"
#include "platform/base/device.h"
#include "platform/base/event.h"
#include "platform/scene/scene.h"

class Image;

class SettingsManager : public Component {
public:
    enum class QualityType { Low = 0, Medium = 1, High = 2 };

    // The city's quality by the device's memory: above kHighMemoryMB high, above kMediumMemoryMB medium.
    static constexpr int kHighMemoryMB = 4000, kMediumMemoryMB = 2050;
    // Rendering size at medium and low quality, in tenths of the native size (whole numbers: 0.8 x 2400
    // is 1920, not the 1919 a float product may truncate to).
    static constexpr int kMediumTenths = 8, kLowTenths = 7;
    // The frame-rate options in the order of their images; -1 is the platform's own rate.
    static constexpr std::array<int, 3> kFrameRates{30, 60, -1};

    SceneObject* settingsPanel = nullptr;
    std::array<Image*, 3> qualityImages{};    ///< index = quality
    std::array<Image*, 3> frameRateImages{};  ///< 30, 60, the platform's rate
    Color nonSelected_Color{0.3f, 0.3f, 0.35f, 1}, selected_Color{0.16f, 0.35f, 0.75f, 1};
    int frameRate = 30;
    int currentQuality = 0;
    int DefaultWidthScreen = 0, DefaultHeightScreen = 0;

    static Event<> OnSettingsChange;

    // The stored frame rate before the player chose one: 30 on a phone, the display's own rate elsewhere.
    static int DefaultFrameRate(DevicePlatform platform);
    // The city's quality for a memory size in megabytes.
    static int QualityForMemory(int megabytes);

    void SetTargetFrame(int rate);
    void SetQualityLevel(int level);
    void SetResolution();
    void UpdateQualityUI();
    void UpdateFrameUI();
    void SettingsPanel(bool open);

private:
    void Awake() override;
};

// The second, string-valued pair of presets under "Resolution" and "Graphics"; no screen uses it.
class GameSettingsManager {
public:
    using QualityType = SettingsManager::QualityType;
    static int DefaultWidthScreen, DefaultHeightScreen;
    static QualityType GraphicsSettings1, ResolutionQuality1;
    static int TrafficDifficulty, TrafficQualityType1;
    static float MusicVolume1;

    static int DifficultyTraffic() { return TrafficDifficulty; }
    static float MusicVolume() { return MusicVolume1; }
    static QualityType GraphicsSettings() { return GraphicsSettings1; }
    static QualityType ResolutionQuality() { return ResolutionQuality1; }
    static int TrafficQualityType() { return TrafficQualityType1; }

    static void InitGraphicsSettings();
    static void SetResolution();
    static void SetGraphicsSettings();
    static void SaveResolution(QualityType q);
    static void SaveGraphics(QualityType q);
    static void ChangeResolution(QualityType q);
    // "Low", "Medium", "High"; an unknown name reads Low.
    static const char* QualityName(QualityType q);
    static QualityType ParseQuality(std::string_view name);
};
