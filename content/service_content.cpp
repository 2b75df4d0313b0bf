// The services' object and the grants that a watched video brings to the current scene's screens.
#include "content/service_content.h"

#include <string>

#include "content/widgets.h"
#include "core/game_manager.h"
#include "core/save_keys.h"
#include "missions/mission_manager.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/services/ad_client.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/garage_ui.h"
#include "progression/money_manager.h"
#include "progression/reward_credit.h"
#include "progression/vehicle_list.h"
#include "services/ads_manager.h"
#include "services/analytics_init.h"
#include "ui/ui_manager.h"

namespace {

// The screens a grant reaches are looked up in the current scene when it arrives, except the mission
// manager, whose one instance is used.
class SceneAdGrants final : public Component, public AdRewardGrants {
public:
    // The coins go through the scene's wallet when there is one. A scene without it adds them to
    // the saved total directly, so a saved 500 becomes 700. The log line comes first and so shows
    // the total from before the grant.
    void FreeCoins() override {
        Log::Info("Rewarded Total Money: " + std::to_string(PlayerPrefs::GetInt(SaveKeys::TotalMoney)));
        if (auto* wallet = world().FindObjectOfType<MoneyManager>()) {
            wallet->AddCoins(200);
        } else {
            PlayerPrefs::SetInt(SaveKeys::TotalMoney, PlayerPrefs::GetInt(SaveKeys::TotalMoney) + 200);
        }
    }
    // The flag reads the other way round from missionPanel in the two methods below: true picks
    // kPanelPending here and kMissionPending there.
    void DoubleReward(bool arrestPanel) override {
        CreditPendingReward(2, 2, arrestPanel ? kPanelPending : kMissionPending);
    }
    void RestartMission() override {
        if (MissionManager::instance) MissionManager::instance->StartNewMission();
    }
    // The mission's amount is doubled before its text is refreshed, so the refresh runs with the
    // new value in place. The panel's amount is doubled without any call to a screen.
    void DoubleMoney(bool missionPanel) override {
        if (missionPanel) {
            DoublePendingMoney(kMissionPending);
            if (MissionManager::instance) MissionManager::instance->UpdateDoubleMoneyText();
        } else {
            DoublePendingMoney(kPanelPending);
        }
    }
    void DoubleExperience(bool missionPanel) override {
        if (missionPanel) {
            DoublePendingExperience(kMissionPending);
            if (MissionManager::instance) MissionManager::instance->UpdateDoubleExxperienceText();
        } else {
            DoublePendingExperience(kPanelPending);
        }
    }
    // The refresh needs the selected car's ID, so a garage without a vehicle list still gets the
    // repair but not the redraw.
    void RepairCar(int part) override {
        if (auto* garage = world().FindObjectOfType<GarageUI>()) {
            garage->RepairCarFunction(part);
            if (garage->vehicleList) garage->UpdateAllGarageUi(garage->vehicleList->selectedCarID);
        }
    }
    // The pending reward is zeroed even when the scene has no UIManager; only the screen's
    // follow-up depends on one. SaveExperience keeps the same order.
    void SaveMoney() override {
        PlayerPrefs::SetInt(SaveKeys::TempReward, 0);
        if (auto* ui = world().FindObjectOfType<UIManager>()) ui->AfterSaveMoney();
    }
    void SaveExperience() override {
        PlayerPrefs::SetInt(SaveKeys::TempExp, 0);
        if (auto* ui = world().FindObjectOfType<UIManager>()) ui->AfterSaveExp();
    }
    void Respawn() override {
        if (auto* ui = world().FindObjectOfType<UIManager>()) ui->AfterRespawnWithSavedPos();
    }
    void UpgradeCar(int kind) override {
        if (auto* cars = world().FindObjectOfType<VehicleList>()) cars->UpgradeCarSettingsForFree(kind);
    }
    void TeleportCar() override {
        if (auto* gm = world().FindObjectOfType<GameManager>()) gm->AfterTeleportPoliceCar();
    }
};

}  // namespace

// Everything built here hangs on one object: the overlay is its child, so it stays or goes with
// the components that hold pointers to it.
void AddServices(World& w) {
    SceneObject* services = w.CreateObject("Services");
    // Before the gateway wakes, so a second start-up scene's copy removes itself with all of this.
    auto* grants = services->AddComponent<SceneAdGrants>();

    // The overlay a local video plays in: above every screen, with its countdown and a close button.
    SceneObject* overlay = w.CreateObject("AdOverlay", &services->transform);
    auto* canvas = overlay->AddComponent<Canvas>();
    canvas->sortingOrder = 1000;
    canvas->referenceResolution = {1280, 720};
    canvas->matchWidthOrHeight = 0.5f;
    // Much larger than the 1280 by 720 reference, so the dimming still reaches the edges on
    // screens of other proportions.
    auto* shade = AddWidget<Image>(w, overlay, "AdShade", {0.5f, 0.5f}, {0, 0}, {4000, 4000});
    shade->color = {0, 0, 0, 0.85f};
    Text* countdown = AddWidget<Text>(w, overlay, "AdCountdown", {0.5f, 0.5f}, {0, 40}, {900, 60});
    countdown->text = "Rewarded video";
    countdown->fontSize = 40;
    // The text takes no taps itself, which leaves the close button as the overlay's control.
    countdown->raycastTarget = false;
    Button* close = GreyButton(w, overlay, "AdClose", "Close", {0.5f, 0.5f}, {0, -60}, {220, 64});

    auto* ads = services->AddComponent<AdsManager>();
    // The manager receives plain pointers to objects made above, so the grants, the overlay and
    // its widgets must exist before this point.
    ads->grants = grants;
    ads->overlay = overlay;
    ads->overlayText = countdown;
    ads->overlayClose = close;
    // The ad client is looked up at the moment of the press. The world is captured by reference
    // and must outlive the button.
    close->onClick.Add([&w] { w.ads().CloseEarly(); });
    overlay->SetActive(false);

    services->AddComponent<AnalyticsInit>();
    services->AddComponent<AttributionInit>();
}
