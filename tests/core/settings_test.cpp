/*
 * Starts a SettingsManager on devices of different kinds and checks what it chooses, stores,
 * highlights and announces. Each test prepares the device and the stored values first and only
 * then builds Settings, whose constructor loads the scene and so lets the manager start. The
 * results are read from the device, from PlayerPrefs and from the colours of the manager's images.
 * The later tests call the manager directly to change quality and to open and close the panel.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/save_keys.h"
#include "core/settings_manager.h"
#include "platform/base/device.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {
// Hears the settings change while enabled, as the walkers' spawners do.
struct Listener : Component {
    int* heard = nullptr;
    void Heard() { ++*heard; }
    // Adding on enable and removing on disable keeps the static event from holding a listener
    // whose object is gone or switched off.
    void OnEnable() override { SettingsManager::OnSettingsChange.Add(this, &Listener::Heard); }
    void OnDisable() override { SettingsManager::OnSettingsChange.Remove(this, &Listener::Heard); }
};
// A scene of this name holding one settings manager with its six images, loaded on a device.
struct Settings {
    Settings(TestWorld& w, const char* scene, int* heard = nullptr) {
        // The scene callback keeps this pointer, so the scene may be loaded only while this
        // Settings is alive and has not been moved.
        w.RegisterScene(scene, 1, [this, heard](World& world) {
            // The manager gets its images after it has been added and colours them as it starts,
            // so the scope covers the whole setup.
            World::BuildScope build(world);
            // The listener is created ahead of the manager, so that it can hear the quality change
            // made at start-up.
            if (heard) world.CreateObject("Listener")->AddComponent<Listener>()->heard = heard;
            manager = world.CreateObject("SettingsManager")->AddComponent<SettingsManager>();
            for (size_t i = 0; i < 3; ++i) {
                manager->qualityImages[i] = world.CreateObject("Q")->AddComponent<Image>();
                manager->frameRateImages[i] = world.CreateObject("F")->AddComponent<Image>();
            }
        });
        w.LoadScene(scene);
    }
    // Gives the index of the first image in the selected colour, or -1 if none of the three has
    // it.
    int Highlighted(const std::array<Image*, 3>& images) const {
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i]->color == manager->selected_Color) return static_cast<int>(i);
        return -1;
    }
    SettingsManager* manager = nullptr;
};

}  // namespace

TEST(Settings, TheCityChoosesQualityByMemoryAndTheMenusHigh) {
    struct Case {
        const char* scene;
        int memoryMB;
        int quality;
    };
    // The cases sit on both sides of the limits: 4001 MB gives level 2 but 4000 gives 1, and 2051
    // gives 1 but 2050 gives 0. The menu and the garage get level 2 even with 1024 MB.
    for (const Case& k :
         {Case{"GameScene", 4001, 2}, Case{"GameScene", 4000, 1}, Case{"GameScene", 2051, 1},
          Case{"GameScene", 2050, 0}, Case{"GameScene", 1024, 0}, Case{"Menu", 1024, 2}, Case{"garage", 1024, 2}}) {
        TestWorld w;
        w.device().SetSystemMemoryMB(k.memoryMB);
        int heard = 0;
        Settings s(w, k.scene, &heard);
        EXPECT_EQ(w.device().qualityLevel(), k.quality) << k.scene << " " << k.memoryMB;
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::QualityLevel), k.quality);
        EXPECT_EQ(s.Highlighted(s.manager->qualityImages), k.quality);
        EXPECT_EQ(heard, 1) << "every quality change is announced";
    }
}

TEST(Settings, TheFrameRateStartsAtThirtyOnPhonesAndTheDisplayRateElsewhereThenKeepsTheChoice) {
    struct Case {
        DevicePlatform platform;
        int stored;  // 0: none stored
        int applied;
        int highlighted;
    };
    // Images 0, 1 and 2 stand for 30, 60 and -1. A stored 45 is applied as it is but matches none
    // of them, so no image is highlighted.
    for (const Case& k : {Case{DevicePlatform::Android, 0, 30, 0}, Case{DevicePlatform::IPhonePlayer, 0, 30, 0},
                          Case{DevicePlatform::Other, 0, -1, 2}, Case{DevicePlatform::Other, 60, 60, 1},
                          Case{DevicePlatform::Android, 45, 45, -1}}) {
        TestWorld w;
        w.device().SetPlatform(k.platform);
        if (k.stored != 0) PlayerPrefs::SetInt(SaveKeys::FrameRate, k.stored);
        Settings s(w, "Menu");
        EXPECT_EQ(w.device().targetFrameRate(), k.applied);
        // A default is written to the store too, so the next start finds it there as if it had
        // been chosen.
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::FrameRate), k.applied);
        EXPECT_EQ(s.Highlighted(s.manager->frameRateImages), k.highlighted);
        EXPECT_EQ(w.device().sleepTimeout(), SleepTimeout::NeverSleep);
    }
}

TEST(Settings, QualityScalesTheNativeSizeCapturedOnTheFirstStart) {
    TestWorld w;
    w.device().SetScreenSize(1080, 2400);
    Settings s(w, "Menu");
    w.device().SetScreenSize(500, 500);  // a later window size does not move the native one
    struct Case {
        int quality, width, height;
    };
    // Level 1 renders at 0.8 of the native 1080 x 2400 and level 0 at 0.7. Ending with level 2
    // shows that each step scales the native size and not the previous result: after 756 x 1680
    // the full size comes back.
    for (const Case& k : {Case{1, 864, 1920}, Case{0, 756, 1680}, Case{2, 1080, 2400}}) {
        s.manager->SetQualityLevel(k.quality);
        EXPECT_EQ(w.device().renderWidth(), k.width) << k.quality;
        EXPECT_EQ(w.device().renderHeight(), k.height) << k.quality;
    }
}

TEST(Settings, TheOpenPanelStopsGameTime) {
    TestWorld w;
    Settings s(w, "Menu");
    // The panel is assigned after the scene has loaded, which is early enough because it is used
    // when SettingsPanel is called.
    s.manager->settingsPanel = w.CreateObject("Panel");
    s.manager->SettingsPanel(true);
    EXPECT_EQ(w.time.timeScale, 0.0f);
    EXPECT_TRUE(s.manager->settingsPanel->activeSelf());
    s.manager->SettingsPanel(false);
    EXPECT_EQ(w.time.timeScale, 1.0f);
    EXPECT_FALSE(s.manager->settingsPanel->activeSelf());
}
