/*
 * Applies graphics settings to the device and keeps them in the preference store, through two
 * separate holders. The component restores its values in Awake, and its setters update the field,
 * the device, the store and the panel's images together; a quality change also resizes rendering
 * and tells the listeners. The static holder does similar work from named presets. Both drive the
 * same device quality and render size, so whichever ran last decides them.
 */
#include "core/settings_manager.h"

#include "core/save_keys.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"

Event<> SettingsManager::OnSettingsChange;

int SettingsManager::DefaultFrameRate(DevicePlatform platform) { return platform == DevicePlatform::Other ? -1 : 30; }

int SettingsManager::QualityForMemory(int megabytes) {
    // Both limits are exclusive: 4096 MB gives 2, exactly 4000 gives 1 and exactly 2050 gives 0.
    if (megabytes > kHighMemoryMB) return 2;
    if (megabytes > kMediumMemoryMB) return 1;
    return 0;
}

// The native size must be stored before any SetQualityLevel call, because SetResolution reads it
// back from the store. The quality loaded here lasts only in scenes other than the city, menu and
// garage; those three replace it and store the new level.
void SettingsManager::Awake() {
    Device& device = world().device();
    device.SetSleepTimeout(SleepTimeout::NeverSleep);
    currentQuality = PlayerPrefs::GetInt(SaveKeys::QualityLevel, 0);
    frameRate = PlayerPrefs::HasKey(SaveKeys::FrameRate) ? PlayerPrefs::GetInt(SaveKeys::FrameRate)
                                                         : DefaultFrameRate(device.platform());
    // The native size, captured once, so later scaling always starts from it.
    if (!PlayerPrefs::HasKey(SaveKeys::ScreenWidth) && !PlayerPrefs::HasKey(SaveKeys::ScreenHeight)) {
        PlayerPrefs::SetInt(SaveKeys::ScreenWidth, device.screenWidth());
        PlayerPrefs::SetInt(SaveKeys::ScreenHeight, device.screenHeight());
    }
    // This also writes the rate, so the platform default is used only until the first Awake has
    // stored it.
    SetTargetFrame(frameRate);
    const std::string& scene = world().activeSceneName();
    if (scene == "GameScene") SetQualityLevel(QualityForMemory(device.systemMemoryMB()));
    else if (scene == "Menu" || scene == "garage")
        SetQualityLevel(2);
    else {
        // Other scenes just show the stored level: the device is not told and no event is raised.
        UpdateQualityUI();
    }
}

void SettingsManager::SetTargetFrame(int rate) {
    frameRate = rate;
    world().device().SetTargetFrameRate(rate);
    PlayerPrefs::SetInt(SaveKeys::FrameRate, rate);
    UpdateFrameUI();
}

// The field is set first since the images and SetResolution read it, and the event comes last so
// listeners find the new quality and size in place.
void SettingsManager::SetQualityLevel(int level) {
    currentQuality = level;
    world().device().SetQualityLevel(level);
    PlayerPrefs::SetInt(SaveKeys::QualityLevel, level);
    UpdateQualityUI();
    SetResolution();
    OnSettingsChange.Raise();
}

// Multiplying before dividing keeps whole numbers: 2400 x 1080 becomes 1920 x 864 at medium and
// 1680 x 756 at low. A level outside 0 to 2 leaves the render size as it was.
void SettingsManager::SetResolution() {
    DefaultWidthScreen = PlayerPrefs::GetInt(SaveKeys::ScreenWidth);
    DefaultHeightScreen = PlayerPrefs::GetInt(SaveKeys::ScreenHeight);
    int tenths = 0;
    switch (static_cast<QualityType>(currentQuality)) {
        case QualityType::High: tenths = 10; break;
        case QualityType::Medium: tenths = kMediumTenths; break;
        case QualityType::Low: tenths = kLowTenths; break;
        default: return;
    }
    world().device().SetRenderResolution(DefaultWidthScreen * tenths / 10, DefaultHeightScreen * tenths / 10);
}

void SettingsManager::UpdateQualityUI() {
    for (size_t i = 0; i < qualityImages.size(); ++i)
        if (qualityImages[i])
            qualityImages[i]->color = static_cast<int>(i) == currentQuality ? selected_Color : nonSelected_Color;
}

void SettingsManager::UpdateFrameUI() {
    for (Image* image : frameRateImages)
        if (image) image->color = nonSelected_Color;
    // A rate that is not among the options, such as 45, leaves every image unselected.
    for (size_t i = 0; i < kFrameRates.size(); ++i)
        if (kFrameRates[i] == frameRate && frameRateImages[i]) frameRateImages[i]->color = selected_Color;
}

// Opening freezes game time, which also holds the mission countdown. Closing sets the scale to 1
// whatever it was before, and this happens even without a panel object.
void SettingsManager::SettingsPanel(bool open) {
    if (settingsPanel) settingsPanel->SetActive(open);
    world().time.timeScale = open ? 0.0f : 1.0f;
}

// ---------------------------------------------------------------- the static presets

int GameSettingsManager::DefaultWidthScreen = 0;
int GameSettingsManager::DefaultHeightScreen = 0;
GameSettingsManager::QualityType GameSettingsManager::GraphicsSettings1 = QualityType::High;
GameSettingsManager::QualityType GameSettingsManager::ResolutionQuality1 = QualityType::High;
int GameSettingsManager::TrafficDifficulty = 0;
int GameSettingsManager::TrafficQualityType1 = 0;
float GameSettingsManager::MusicVolume1 = 1.0f;

const char* GameSettingsManager::QualityName(QualityType q) {
    switch (q) {
        case QualityType::Medium: return "Medium";
        case QualityType::High: return "High";
        case QualityType::Low: break;
    }
    return "Low";
}

// The match is exact and case-sensitive, so "high" reads as Low.
GameSettingsManager::QualityType GameSettingsManager::ParseQuality(std::string_view name) {
    if (name == "High") return QualityType::High;
    if (name == "Medium") return QualityType::Medium;
    return QualityType::Low;
}

void GameSettingsManager::InitGraphicsSettings() {
    SetResolution();
    SetGraphicsSettings();
}

// The screen size has to be read before ChangeResolution, which scales these two fields.
void GameSettingsManager::SetResolution() {
    const Device& device = World::Current().device();
    DefaultWidthScreen = device.screenWidth();
    DefaultHeightScreen = device.screenHeight();
    const QualityType q = ParseQuality(PlayerPrefs::GetString(SaveKeys::Resolution, "High"));
    ChangeResolution(q);
    ResolutionQuality1 = q;
}

void GameSettingsManager::SetGraphicsSettings() {
    GraphicsSettings1 = ParseQuality(PlayerPrefs::GetString(SaveKeys::Graphics, "High"));
    // This holder's presets count from 1; the device keeps the top one for anything above high.
    World::Current().device().SetQualityLevel(static_cast<int>(GraphicsSettings1) + 1);
}

// Needs an earlier SetResolution: until then the native size is 0 and the scaled size would be 0 x
// 0.
void GameSettingsManager::SaveResolution(QualityType q) {
    PlayerPrefs::SetString(SaveKeys::Resolution, QualityName(q));
    ChangeResolution(q);
    ResolutionQuality1 = q;
}

void GameSettingsManager::SaveGraphics(QualityType q) {
    PlayerPrefs::SetString(SaveKeys::Graphics, QualityName(q));
    World::Current().device().SetQualityLevel(static_cast<int>(q) + 1);
    GraphicsSettings1 = q;
}

// Anything but Medium and Low renders at full size.
void GameSettingsManager::ChangeResolution(QualityType q) {
    int tenths = 10;
    if (q == QualityType::Medium) tenths = SettingsManager::kMediumTenths;
    else if (q == QualityType::Low)
        tenths = SettingsManager::kLowTenths;
    const int width = DefaultWidthScreen * tenths / 10;
    const int height = DefaultHeightScreen * tenths / 10;
    if (q == QualityType::Medium) Log::Info(std::to_string(width) + " " + std::to_string(height));
    World::Current().device().SetRenderResolution(width, height);
}
