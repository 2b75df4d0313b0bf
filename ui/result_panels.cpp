// The reward, loss and respawn panels of UIManager.
#include <string>

#include "core/game_manager.h"
#include "core/save_keys.h"
#include "missions/mission_manager.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "progression/reward_credit.h"
#include "services/ads_manager.h"
#include "ui/ui_manager.h"

namespace {
// Each panel part is optional: a null pointer is skipped, so a scene may leave parts out.
void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
void Show(Text* t, bool shown) {
    if (t) t->gameObject()->SetActive(shown);
}
void SetText(Text* t, const std::string& text) {
    if (t) t->text = text;
}
}  // namespace

bool UIManager::OnPhone() const { return world().device().platform() != DevicePlatform::Other; }

// Off the phones there is no video service: every offer is granted as if its video had played.
static bool VideoReady(bool onPhone) { return !onPhone || AdsManager::Instance().IsRewardedVideoAvailable(); }

// Counts 3, 2, 1 in real seconds, so it goes on while a panel holds the time scale at 0, then
// swaps the text for the button. Callers stop the earlier run before starting another; two at once
// would write to the same text.
Sequence UIManager::WaitToContinue(Text* text, SceneObject* button, SceneObject* hidden) {
    for (int left = 3; left > 0; --left) {
        SetText(text, "Miss out in " + std::to_string(left) + "...");
        co_await WaitRealSeconds(1.0f);
    }
    Show(text, false);
    Show(hidden, false);
    Show(button, true);
}

// ---------------------------------------------------------------- reward panel

void UIManager::ShowArrestPanel(int cash, int exp, std::string arrestWho) {
    // Cleared for each new reward: BackToGame credits a part with factor 0 when its flag is set,
    // so a flag left from an earlier panel would lose that part of this one.
    doubleMoneyWatched = false;
    doubleExperienceWatched = false;
    const float moneyBonus = MissionManager::instance ? MissionManager::instance->moneyBonus : 1.0f;
    const float expBonus = MissionManager::instance ? MissionManager::instance->expBonus : 1.0f;
    StorePendingReward(static_cast<float>(cash) * moneyBonus, static_cast<float>(exp) * expBonus);
    // Read back from the store, so the panel shows the stored whole amounts and not its own
    // rounding of the products. long long keeps the doubling below from overflowing: 2 *
    // 1500000000 does not fit a 32-bit int.
    const long long money = PlayerPrefs::GetInt(SaveKeys::TempReward);
    const long long experience = PlayerPrefs::GetInt(SaveKeys::TempExp);

    if (arrestWait_) StopSequence(arrestWait_);
    arrestWait_ = StartSequence(WaitToContinue(waitText, continueWithoutDoubleRewardButton, nullptr));

    SetText(arrestText, arrestWho);
    SetText(arrestCashText, "$" + std::to_string(2 * money));
    SetText(arrestExpText, std::to_string(2 * experience));
    SetText(arrestCahDoubleValueOnButton, "GET $" + std::to_string(2 * money));
    SetText(arrestExpDoubleValueOnButton, "GET " + std::to_string(2 * experience) + " EXP");

    Show(waitText, true);
    Show(firstDoubleMoneyButton, true);
    Show(continueWithoutDoubleRewardButton, false);
    // The offers come one after the other: experience stays hidden until ReopenArrestOffers runs
    // after the money was doubled.
    Show(secondDoubleEperienceButton, false);
    Show(doubleMoneyDoubledImage, false);
    Show(doubleExperienceDoubledImage, false);
    if (controlPanel) controlPanel->alpha = 0.0f;
    Show(arrestPanel, true);

    SetText(arrestTotalExpText, std::to_string(experience));
    SetText(arrestTotalMoneyText, std::to_string(money));
    Show(continueAfterDoubleRewardButton, true);
    // Play stands still behind the panel; BackToGame sets the scale back to 1.
    Time::SetTimeScale(0.0f);
}

void UIManager::DoubleMyRewardMoney() {
    const bool phone = OnPhone();
    if (!VideoReady(phone)) {
        Show(advertisingPanel, true);
        return;
    }
    // Read before the doubling, which may change the pending amount, so the text is worked out
    // from the plain one: 250 shows as $500.
    const long long money = PlayerPrefs::GetInt(SaveKeys::TempReward);
    if (phone) AdsManager::Instance().ShowRewardVideo("DoubleMoney_REWARDED");
    else
        DoublePendingMoney();
    SetText(arrestTotalMoneyText, "$" + std::to_string(2 * money));
    Show(doubleMoneyDoubledImage, true);
    Show(firstDoubleMoneyButton, false);
    // BackToGame reads this flag and passes factor 0 for the money, so it is not credited a second
    // time.
    doubleMoneyWatched = true;
    ReopenArrestOffers();
}

void UIManager::DoubleMyRewardExpirience() {
    const bool phone = OnPhone();
    if (!VideoReady(phone)) {
        Show(advertisingPanel, true);
        return;
    }
    const long long experience = PlayerPrefs::GetInt(SaveKeys::TempExp);
    if (phone) AdsManager::Instance().ShowRewardVideo("DoubleExperience_REWARDED");
    else
        DoublePendingExperience();
    SetText(arrestTotalExpText, std::to_string(2 * experience));
    Show(doubleExperienceDoubledImage, true);
    Show(secondDoubleEperienceButton, false);
    doubleExperienceWatched = true;
    ReopenArrestOffers();
}

// Offers again whatever has not been doubled: after the money alone, the experience button comes
// up. With both done, the two offers and the button for going on without doubling disappear, and
// continueAfterDoubleRewardButton remains.
void UIManager::ReopenArrestOffers() {
    if (!doubleMoneyWatched) Show(firstDoubleMoneyButton, true);
    if (!doubleExperienceWatched) Show(secondDoubleEperienceButton, true);
    if (doubleMoneyWatched && doubleExperienceWatched) {
        Show(continueWithoutDoubleRewardButton, false);
        Show(firstDoubleMoneyButton, false);
        Show(secondDoubleEperienceButton, false);
    }
    Show(continueAfterDoubleRewardButton, true);
}

void UIManager::WatchArrestAd() {
    if (OnPhone()) {
        // Set before the video is requested, so the mark is already there whenever its reward
        // comes in.
        AdsManager::Instance().arrestDouble = true;
        AdsManager::Instance().ShowRewardVideo("ArrestDouble_REWARDED");
    } else {
        CreditPendingReward(true);
    }
    Show(arrestPanel, false);
}

// The flags are turned into factors before ResetArrestPanel clears them; the other way round a
// doubled part would be credited again. With the money doubled and the experience not, the factors
// are 0 and 1.
void UIManager::BackToGame() {
    Show(arrestPanel, false);
    Time::SetTimeScale(1.0f);
    // A doubled part was credited by its doubling; the rest arrives here, in the same commit as the clearing.
    CreditPendingReward(doubleMoneyWatched ? 0 : 1, doubleExperienceWatched ? 0 : 1);
    if (controlPanel) controlPanel->alpha = 1.0f;
    ResetArrestPanel();
}

void UIManager::CloseArrestPanel() {
    Show(arrestPanel, false);
    CreditPendingReward(false);
    ResetArrestPanel();
}

// Switches the parts on rather than off; ShowArrestPanel chooses the ones to show when the panel
// opens next. The countdowns are stopped too, so none can bring up a button after closing.
void UIManager::ResetArrestPanel() {
    doubleMoneyWatched = false;
    doubleExperienceWatched = false;
    Show(continueAfterDoubleRewardButton, true);
    Show(continueWithoutDoubleRewardButton, true);
    Show(secondDoubleEperienceButton, true);
    Show(doubleMoneyDoubledImage, true);
    Show(doubleExperienceDoubledImage, true);
    StopCountdowns();
}

void UIManager::StopCountdowns() {
    for (SequenceHandle* h : {&arrestWait_, &loseWait_, &respawnWait_}) {
        // The handle is emptied as well, so the tests before the next StartSequence find nothing
        // to stop.
        if (*h) StopSequence(*h);
        *h = {};
    }
}

void UIManager::AdvertisingPanelOff() { Show(advertisingPanel, false); }

// ---------------------------------------------------------------- loss panel

void UIManager::ShowEvacuatePanel(int cash, int exp) {
    Log::Info("Start Evacuate");
    // Nothing is taken yet: the amounts wait in the store, where a save can zero them, and
    // ExitEvacuatePanel applies what is left.
    StorePendingLoss(cash, exp);
    haveSavedMoney = false;
    haveSavedExp = false;
    Show(waitText_ToLose, true);
    if (loseWait_) StopSequence(loseWait_);
    loseWait_ = StartSequence(WaitToContinue(waitText_ToLose, continueAfterDoubleSaved, continueWithLose));
    SetText(moneyToLose, std::to_string(cash) + "$");
    SetText(expToLose, std::to_string(exp) + "EXP");
    Show(saveMoneyButton, true);
    // Experience is offered after the money has been saved; DoCheckLosePanel brings the button up.
    Show(saveExpButton, false);
    Show(savedExpBox, false);
    Show(savedMoneyBox, false);
    Show(continueWithLose, false);
    Show(loseMoneyPanel, true);
    Show(continueAfterDoubleSaved, true);
    Time::SetTimeScale(0.0f);
}

void UIManager::SaveMoney() {
    const bool phone = OnPhone();
    if (!VideoReady(phone)) {
        Show(adsIsNotRdyInLose, true);
        return;
    }
    // Only the video's reward saves anything; off the phones there is no video to watch.
    if (!phone) return;
    // This method just asks for the video; the loss itself is lifted in AfterSaveMoney.
    AdsManager::Instance().saveMoney = true;
    AdsManager::Instance().ShowRewardVideo("SaveMoney_REWARDED");
}

void UIManager::SaveExp() {
    const bool phone = OnPhone();
    if (!VideoReady(phone)) {
        Show(adsIsNotRdyInLose, true);
        return;
    }
    if (!phone) return;
    AdsManager::Instance().saveExp = true;
    AdsManager::Instance().ShowRewardVideo("SaveExperience_REWARDED");
}

void UIManager::AfterSaveMoney() {
    SetText(moneyToLose, "0$");
    // Zeroing the pending amount is what saves the money: ExitEvacuatePanel then applies a loss
    // without it.
    PlayerPrefs::SetInt(SaveKeys::TempReward, 0);
    Show(savedMoneyBox, true);
    Show(saveMoneyButton, false);
    haveSavedMoney = true;
    DoCheckLosePanel();
}

void UIManager::AfterSaveExp() {
    SetText(expToLose, "0");
    PlayerPrefs::SetInt(SaveKeys::TempExp, 0);
    Show(savedExpBox, true);
    Show(saveExpButton, false);
    haveSavedExp = true;
    DoCheckLosePanel();
}

// With one part saved the other is offered; with both saved neither save button is left.
void UIManager::DoCheckLosePanel() {
    if (haveSavedMoney) Show(saveMoneyButton, false);
    if (haveSavedExp) Show(saveExpButton, false);
    if (haveSavedMoney && !haveSavedExp) Show(saveExpButton, true);
    if (haveSavedExp && !haveSavedMoney) Show(saveMoneyButton, true);
    Show(continueWithLose, false);
    Show(continueAfterDoubleSaved, true);
}

void UIManager::ExitEvacuatePanel() {
    ApplyPendingLoss();  // checks the rank itself
    haveSavedMoney = false;
    haveSavedExp = false;
    Show(loseMoneyPanel, false);
    Time::SetTimeScale(1.0f);
    // A countdown still running would otherwise go on changing the closed panel's buttons.
    StopCountdowns();
}

void UIManager::AdsOffLose() { Show(adsIsNotRdyInLose, false); }

// ---------------------------------------------------------------- respawn panel

void UIManager::ShowRespawnPanel() {
    // A screen without the panel must not leave the officer dead for good.
    if (!respawnPanel) {
        Log::Warning("No respawn panel: respawning at the start");
        RespawnStandardPos();
        return;
    }
    Show(respawnPanel, true);
    Show(waitText_Respawn, true);
    Show(continueButton_Respawn, false);
    // A second call while the first countdown runs starts it again at 3.
    if (respawnWait_) StopSequence(respawnWait_);
    respawnWait_ = StartSequence(WaitToContinue(waitText_Respawn, continueButton_Respawn, nullptr));
}

void UIManager::RespawnWithSavedPos() {
    const bool phone = OnPhone();
    if (!VideoReady(phone)) {
        Show(adsIsNotRdyInLose, true);
        return;
    }
    if (phone) AdsManager::Instance().ShowRewardVideo("Respawn_REWARDED");
    else
        AfterRespawnWithSavedPos();
}

void UIManager::AfterRespawnWithSavedPos() {
    if (!GM) return;
    // The position has to be saved before the respawn; this step is all that sets this path apart
    // from RespawnStandardPos.
    GM->SaveLastPlayerPosition();
    GM->RespawnPlayer();
}

void UIManager::RespawnStandardPos() {
    if (GM) GM->RespawnPlayer();
}
