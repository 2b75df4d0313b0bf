/*
 * Takes one mission at a time from announcement to payout: currentMission indexes missionsList,
 * and a finished or cancelled mission returns to the entry IdleMission() gives. StartMission
 * refills actionUses and hands the longer missions to MissionHelper; the event methods then go
 * through Count, which takes one off actionUses if the entry matches and calls MissionDone at
 * zero. MissionDone opens the result panel, or pays at once when the entry has none. Rewards are
 * stored as pending first and credited on continuing or doubling. Failure has its own panel and
 * ends in a cancel or a restart. Both panels stop game time, so a way out of them must restore it.
 */
#include "missions/mission_manager.h"

#include <cmath>
#include <cstdio>

#include "core/audio_manager.h"
#include "core/game_events.h"
#include "core/game_manager.h"
#include "core/game_ui.h"
#include "core/save_keys.h"
#include "missions/main_map.h"
#include "missions/mission_helper.h"
#include "platform/base/device.h"
#include "platform/base/log.h"
#include "platform/kits/tween.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "platform/storage/player_prefs.h"
#include "platform/ui/ui.h"
#include "progression/rank_manager.h"
#include "progression/reward_credit.h"
#include "progression/stat_manager.h"
#include "services/ads_manager.h"
#include "services/analytics_init.h"

MissionManager* MissionManager::instance = nullptr;

namespace {
// The mission-result music plays with the radio on both result panels.
constexpr const char* kResultMusic = "PoliceRadioChatter";

// The helpers in this group accept null, so a scene that leaves a panel or label unassigned loses
// only that piece of the display.
void Show(SceneObject* o, bool shown) {
    if (o) o->SetActive(shown);
}
// Hides the object that carries the text, not just the text component.
void Show(Text* t, bool shown) {
    if (t) t->gameObject()->SetActive(shown);
}
void SetText(Text* t, const std::string& s) {
    if (t) t->text = s;
}
// Drops the fraction toward zero, so 149.9 becomes 149. Converting a float outside the int range
// is undefined behaviour in C++, so NaN becomes 0 and huge values stop at plus or minus 2147483647
// before the cast.
int Truncate(float amount) {
    constexpr float kMax = 2147483520.0f;  // the largest float below the int range
    // NaN is the one value that differs from itself, and it would slip past both range checks
    // below.
    if (!(amount == amount)) return 0;
    if (amount >= kMax) return 2147483647;
    if (amount <= -kMax) return -2147483647;
    return static_cast<int>(amount);
}
// Rounds for display only. snprintf cuts the output at 31 characters, so a huge value is shortened
// instead of overrunning the buffer.
std::string Fixed2(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
    return buffer;
}
bool In(int value, std::initializer_list<int> set) {
    for (int v : set)
        if (v == value) return true;
    return false;
}
}  // namespace

// ---------------------------------------------------------------- life

void MissionManager::Awake() {
    // A second manager removes itself before it touches the hooks, so the first one stays the
    // listener. An instance that is already destroyed does not count, which lets the next scene's
    // manager take over.
    if (instance && instance != this && !instance->isDestroyed()) {
        world().Destroy(gameObject());
        return;
    }
    instance = this;
    MissionHooks::listener = this;
    PedestrianMissionHooks::listener = this;
    // References set in the scene win; only the empty ones are looked up on this same object.
    if (!GM) GM = GetComponent<GameManager>();
    if (!missionHelper) missionHelper = GetComponent<MissionHelper>();
    if (!uiManager) uiManager = GetComponent<GameUI>();
    if (!statManager) statManager = GetComponent<StatManager>();
    // Paired with the Remove in OnDestroy. Without that, the event would keep a pointer to a dead
    // manager.
    GameEvents::onCivilianCarTaken.Add(this, &MissionManager::DriveCivilianCar);
    // Read once here as well, so a reward before the first frame already has its bonus.
    SetBonus();
}

void MissionManager::Start() {
    // A scene without a catalogue (its loading already said why) runs no mission.
    if (missionsList.empty()) {
        currentMission = -1;
        return;
    }
    // In test mode a starting index from 0 up to and including IdleMission() is kept, so a chosen
    // mission can be tried directly. Otherwise play begins at the idle entry.
    if (!testMode || currentMission < 0 || currentMission > IdleMission()) currentMission = IdleMission();
    // The panels are set in their hidden positions without a tween, so that UpdateNewMission below
    // has a known place to slide the announcement in from.
    Place(startMissionPanel, kAnnounceHidden);
    Place(missionScreen, kScreenHidden);
    UpdateNewMission();
    SetBonus();
    // The map panel starts hidden, so it would draw its set only when first opened.
    if (mainMap && mainMap->missionList.empty()) mainMap->SetRandomMissions();
}

void MissionManager::OnDestroy() {
    GameEvents::onCivilianCarTaken.Remove(this, &MissionManager::DriveCivilianCar);
    // The three pointers are cleared only while they still point here; otherwise a manager going
    // away would unhook the one that replaced it.
    if (instance == this) instance = nullptr;
    if (MissionHooks::listener == this) MissionHooks::listener = nullptr;
    if (PedestrianMissionHooks::listener == this) PedestrianMissionHooks::listener = nullptr;
}

// Null when the index is -1, as in a scene without a catalogue, or past the end; callers have to
// check. The pointer leads into the vector, so it must not be kept across a change to
// missionsList.
Mission* MissionManager::Current() {
    if (currentMission < 0 || currentMission >= static_cast<std::int32_t>(missionsList.size())) return nullptr;
    return &missionsList[static_cast<size_t>(currentMission)];
}
const Mission* MissionManager::Current() const { return const_cast<MissionManager*>(this)->Current(); }

// Decides whether doublings and restarts go through a rewarded video or are granted at once.
bool MissionManager::OnPhone() const { return world().device().platform() != DevicePlatform::Other; }

void MissionManager::SetBonus() {
    // Kept within what the menus store: a typed-in 1e300 must not pay absurd rewards.
    const ExperienceBonuses stored = ReadExperienceBonuses(rankTable);
    const float rank = stored.rank;
    const float set = stored.set;
    // The larger bonus applies alone; the two are not added or multiplied. With a rank bonus of
    // 1.2 and a set bonus of 1.5, experience is paid at 1.5.
    const float best = rank <= set ? set : rank;
    // Neither bonus written yet (a fresh save stores 0): rewards stay at their base amount.
    expBonus = best > 0.0f ? best : 1.0f;
    moneyBonus = statManager ? statManager->ReturnCarCoinIncrease() : 1.0f;
    // A catalogue without a multiplier for the car must not wipe out every reward.
    if (!(moneyBonus > 0.0f)) moneyBonus = 1.0f;
}

// The doubling happens before the fraction is dropped. For 50 money at a bonus of 1.25, the plain
// reward is 62 (from 62.5) and the doubled one 125, not 124. Without a current mission the result
// is 0.
int MissionManager::RewardMoney(bool doubled) const {
    const Mission* m = Current();
    return m ? Truncate(moneyBonus * (doubled ? 2.0f : 1.0f) * static_cast<float>(m->money)) : 0;
}

// Same order of steps as RewardMoney, with the rank or uniform bonus in place of the car bonus.
int MissionManager::RewardExp(bool doubled) const {
    const Mission* m = Current();
    return m ? Truncate(expBonus * (doubled ? 2.0f : 1.0f) * static_cast<float>(m->exp)) : 0;
}

void MissionManager::Slide(Widget* panel, float x) {
    if (!panel) return;
    world().GetOrCreateSystem<Tweens>().SlideAnchoredX(*panel, x, kSlideSeconds);
}

void MissionManager::Place(Widget* panel, float x) {
    if (!panel) return;
    // A slide still running would move the panel away again on its next step, so it is cancelled
    // before the position is set.
    world().GetOrCreateSystem<Tweens>().CancelAll(*panel);
    panel->anchoredPosition.x = x;
}

// The event carries the index as it stands at the moment of the call, so report a mission before
// currentMission goes back to idle.
void MissionManager::Progression(const char* event) {
    lastEvent_ = std::string(event) + " " + std::to_string(currentMission);
    SendProgressionStart(world(), "GAME_FLOW", event, std::to_string(currentMission));
}

bool MissionManager::resultShown() const { return missionCompletePanel && missionCompletePanel->activeSelf(); }
bool MissionManager::failedShown() const { return missionFailedPanel && missionFailedPanel->activeSelf(); }

// ---------------------------------------------------------------- counting

template <class TextFn>
void MissionManager::Count(std::initializer_list<int> indices, TextFn text) {
    // Shared by the event methods. An event that does not belong to the current entry is ignored,
    // so game code may report a pull-over or an arrest at any time without knowing which mission
    // runs. The indices are positions in missionsList, so reordering the catalogue means changing
    // them here and in the switches below.
    Mission* m = Current();
    if (!m || !In(currentMission, indices) || m->missionProgress >= 100.0f) return;
    // Completion resets the entry's counters while it stays current behind the result panel: nothing
    // may count it a second time there.
    if (resultShown() || failedShown()) return;
    // Lowered before text() runs, so the messages show what is left: with three cars to stop, the
    // first one gives "Pull over 2 cars".
    --actionUses;
    // Each action adds an equal share, so an entry with 4 actions advances by 25. The entry's
    // actions must not be zero.
    m->missionProgress += 100.0f / static_cast<float>(m->actions);
    text();
    // The count decides, not the percentages: six sixths need not add up to 100 in floats.
    if (actionUses <= 0) {
        m->missionProgress = 100.0f;
        // MissionDone refills actionUses and sets the progress back to 0, so nothing after this
        // call can tell from them that the mission was completed. The final text is written
        // afterwards because UpdateNewMission may replace the message.
        MissionDone();
        ShowCustomMissionText("Mission Done!");
    }
}

void MissionManager::PullOverFirstTime() {
    Count({0}, [this] { ShowCustomMissionText("Tap on a car and select Pull Over"); });
}
void MissionManager::CheckDriverFirstTime() {
    Count({1}, [this] { ShowCustomMissionText("Tap on the driver and select Check Info"); });
}
void MissionManager::ReturnCarFirstTime() {
    Count({2}, [this] { ShowCustomMissionText("Tap on car and select Return to Traffic"); });
}
void MissionManager::PullOver() {
    Count({3}, [this] { ShowCustomMissionText("Pull over " + std::to_string(actionUses) + " cars"); });
}
void MissionManager::DriveCivilianCar() {
    Count({4}, [this] { ShowCustomMissionText("Drive a civilian car"); });
}
void MissionManager::CheckDriverInfo() {
    Count({5},
          [this] { ShowCustomMissionText("Check " + std::to_string(actionUses) + " drivers info and take measures"); });
}
// The three follow methods differ only in the entry they count for: 6, 9 and 12, the same ones
// StartMission maps to follow ids 0, 1 and 2.
void MissionManager::FollowCarMission1() {
    Count({6}, [this] { ShowCustomMissionText("Get a simple citizen car"); });
}
void MissionManager::FollowCarMission2() {
    Count({9}, [this] { ShowCustomMissionText("Get a simple citizen car"); });
}
void MissionManager::FollowCarMission3() {
    Count({12}, [this] { ShowCustomMissionText("Get a simple citizen car"); });
}
void MissionManager::PoliceCarStolen() {
    Count({7, 10, 13}, [this] {
        // The cases are the actions still left after this one. In an entry with five actions the
        // first event leaves 4 and asks for a citizen car, and the fourth leaves 1 and asks for
        // the arrest.
        switch (actionUses) {
            case 4: ShowCustomMissionText("Get a simple citizen car"); break;
            case 3: ShowCustomMissionText("Get to the indicated destination"); break;
            case 2: ShowCustomMissionText("Smash the car until it stops"); break;
            case 1: ShowCustomMissionText("Tap the thief and arrest him"); break;
            default: break;
        }
    });
}
void MissionManager::StopCriminalCar() {
    Count({8}, [this] {
        ShowCustomMissionText("Check map and pull over " + std::to_string(actionUses) + " reported cars");
    });
}
void MissionManager::ArrestPedestrian() {
    Count({11}, [this] { ShowCustomMissionText("Arrest " + std::to_string(actionUses) + " pedestrians"); });
}
// Draws on the same counter as VictimAssault, so the entry's actions must cover the events of
// both. It leaves the message as it is.
void MissionManager::HostageTaken() {
    Count({14, 15, 16}, [] {});
}
void MissionManager::VictimAssault() {
    Count({14, 15, 16}, [this] { ShowCustomMissionText("Kill " + std::to_string(actionUses) + " enemies"); });
}
void MissionManager::MassShooting() {
    Count({17, 18, 19}, [] {});
}
void MissionManager::StolenBagMission() {
    bool done = false;
    Count({20}, [this, &done] {
        if (actionUses == 2) ShowCustomMissionText("Get to the indicated destination");
        else if (actionUses == 1)
            ShowCustomMissionText("Stop the thief!");
        // Noted inside the callback, which runs after the decrement but before MissionDone. Once
        // Count returns, actionUses has been refilled and would no longer be zero.
        done = actionUses <= 0;
    });
    // The thief and the victim leave with the completed mission.
    if (done && missionHelper) missionHelper->CancelBagStolenMission();
}
void MissionManager::HelicopterRings() {
    Count({21}, [this] { ShowCustomMissionText(std::to_string(actionUses) + " rings left"); });
}
void MissionManager::CheckParkedCar() {
    Count({25}, [this] { ShowCustomMissionText("Catch " + std::to_string(actionUses) + " irregular parked cars"); });
}

// ---------------------------------------------------------------- flow

void MissionManager::UpdateNewMission() {
    // Refills the counters of whichever entry is current, so callers that switch missions must set
    // currentMission first.
    if (Mission* m = Current()) {
        actionUses = m->actions;
        m->missionProgress = 0.0f;
    }
    // This half is a toggle: a call hides an announcement that is up and shows one that is not.
    // Callers that need a certain outcome set missionAnounced beforehand or move the panel
    // themselves afterwards.
    if (missionAnounced) {
        Slide(startMissionPanel, kAnnounceHidden);
        missionAnounced = false;
    } else {
        Slide(startMissionPanel, kAnnounceShown);
        ShowCustomMissionText("Mission details");
        missionAnounced = true;
    }
}

// Entries without a case keep the message already on screen. The count is read after
// UpdateNewMission has refilled it, so it is the full number of actions.
void MissionManager::CheckMissionTextUI() {
    const std::string n = std::to_string(actionUses);
    switch (currentMission) {
        case 0: ShowCustomMissionText("Pull Over the car"); break;
        case 1: ShowCustomMissionText("Check Driver Info"); break;
        case 2: ShowCustomMissionText("Return to Traffic"); break;
        case 3: ShowCustomMissionText("Pull over " + n + " cars"); break;
        case 4: ShowCustomMissionText("Drive a civilian car"); break;
        case 5: ShowCustomMissionText("Pull over and check info " + n + " drivers"); break;
        case 8: ShowCustomMissionText("Check map, pull over and check info " + n + " reported cars"); break;
        case 11: ShowCustomMissionText("Arrest " + n + " pedestrians"); break;
        case 20: ShowCustomMissionText("Get to the indicated destination"); break;
        default: break;
    }
}

void MissionManager::StartMission() {
    if (!Current()) return;
    if (AudioManager::instance) AudioManager::instance->Play("PoliceRadioMissionStart");
    UpdateNewMission();
    Show(missionPanel, false);
    Slide(missionScreen, kScreenShown);
    // UpdateNewMission may just have slid the announcement in, depending on its toggle. This slide
    // puts it away in both cases, and CheckMissionTextUI then replaces the "Mission details" text.
    Slide(startMissionPanel, kAnnounceHidden);
    CheckMissionTextUI();
    switch (currentMission) {
        case 6:
        case 9:
        case 12:
            // Entries 6, 9 and 12 become ids 0, 1 and 2, which pick the helper's pair of cars. The
            // id is stored before FollowMission so that the sequence starts with the right one.
            PlayerPrefs::SetInt(SaveKeys::CarFollowID, currentMission == 6 ? 0 : currentMission == 9 ? 1 : 2);
            if (missionHelper) missionHelper->FollowMission();
            break;
        case 7:
        case 10:
        case 13:
            if (missionHelper) missionHelper->StolenMission();
            if (uiManager) {
                // Teleporting the car is switched off for the stolen car entries; CancelMission
                // switches it on again for the same three.
                uiManager->canTeleportCar = false;
                uiManager->SeteleportButton(false);
            }
            break;
        case 14:
        case 15:
        case 16:
            if (missionHelper) missionHelper->SaveHostageMission();
            break;
        case 17:
        case 18:
        case 19:
            if (missionHelper) missionHelper->MassShootingMission();
            break;
        case 20:
            if (missionHelper) missionHelper->StolenBagMission();
            break;
        case 21:
            if (missionHelper) missionHelper->HelicopterRingMission();
            break;
        default: break;
    }
    Show(continueButton, false);
    Show(doubleRewardButton, true);
    Progression("START_MISSION");
}

// Reached from Count when no actions are left. The event, the panel and the saved index all need
// the finished mission, so they come while currentMission still names it.
void MissionManager::MissionDone() {
    Progression("MISSION DONE");
    Slide(missionScreen, kScreenHidden);
    const Mission* m = Current();
    if (m && m->showPanel) ShowMissionInterstitial();
    PlayerPrefs::SetInt(SaveKeys::CurrentMission, currentMission);
    UpdateNewMission();
    // An earlier countdown still running would write to the same label as the new one.
    if (wait_) StopSequence(wait_);
    wait_ = StartSequence(Wait3Sec());
    // Whichever way the toggle above went, the next UpdateNewMission call now slides the
    // announcement in.
    missionAnounced = false;
    Invoke("UpdateNewMission", &MissionManager::DelayedUpdateNewMission, 1.0f);
    if (mainMap) mainMap->CancelMission();
    // Without a result panel nothing would pay and bring the idle entry back: do it here.
    if (m && !m->showPanel) {
        StorePendingReward(moneyBonus * static_cast<float>(m->money), expBonus * static_cast<float>(m->exp),
                           kMissionPending);
        BackToGame();
    }
}

// Fills and opens the result panel, then stops game time behind it. The reward is only put aside
// here; BackToGame or a doubling credits it.
void MissionManager::ShowMissionInterstitial() {
    if (AudioManager::instance) {
        AudioManager::instance->PlayOnLoop("PoliceRadio");
        AudioManager::instance->PlayOnLoop(kResultMusic);
    }
    Show(missionCompletePanel, true);
    const Mission* m = Current();
    // The doubled figures come from the unrounded product, so they can be one higher than twice
    // the figures shown beside them.
    const int money = RewardMoney(), doubledMoney = RewardMoney(true);
    const int experience = RewardExp(), doubledExp = RewardExp(true);
    SetText(moneyText, std::to_string(money) + "$");
    SetText(doubleMoneyText, "$" + std::to_string(doubledMoney));
    SetText(experienceText, std::to_string(experience));
    SetText(doubleExperienceText, std::to_string(doubledExp));
    SetText(doubleFinalMoneyText, "GET $" + std::to_string(doubledMoney));
    SetText(totalExperienceText,
            std::to_string(Truncate(expBonus * static_cast<float>(PlayerPrefs::GetInt(SaveKeys::TotalExperience)))));
    SetText(ExpirienceSecondDoubleRewardText, "GET " + std::to_string(doubledExp) + " EXP");
    SetText(missionNameText, m ? m->header : std::string());
    // Spells out the sum behind the reward. The factor is rounded for display while the amount
    // uses the full value: 100 money at 1.3361 reads "$100 x 1.34 car bonus = $133".
    if (m)
        SetText(rewardReasonText, "$" + std::to_string(m->money) + " x " + Fixed2(moneyBonus) + " car bonus = $" +
                                      std::to_string(money) + "; " + std::to_string(m->exp) + " EXP x " +
                                      Fixed2(expBonus) + " rank/uniform bonus = " + std::to_string(experience) +
                                      " EXP (fractions dropped)");
    // Stored with the bonuses but without dropping fractions, so a later doubling can work from
    // the exact amount.
    StorePendingReward(m ? moneyBonus * static_cast<float>(m->money) : 0.0f,
                       m ? expBonus * static_cast<float>(m->exp) : 0.0f, kMissionPending);
    if (controlPanel) controlPanel->alpha = 0.0f;
    Time::SetTimeScale(0.0f);
    // The money offer comes first, the experience offer once money is doubled (as on the arrest panel):
    // with both hidden no button could ever reach the doubling.
    Show(doubleRewardButton, true);
    Show(doubleRewardSecondButton, false);
    doubleMoneyRewardWatched = false;
    doubleExpirienceRewardWatched = false;
    Show(continueButton, true);
    Show(doubledMoneyObj, false);
    Show(doubledExperienceObj, false);
}

// Holds back the continue control while the label counts "Miss out in 3...", then 2, then 1, and
// then swaps the two. The handle in wait_ lets BackToGame end it early.
Sequence MissionManager::Wait3Sec() {
    Show(waitText, true);
    Show(continueToWait, false);
    for (int left = 3; left > 0; --left) {
        SetText(waitText, "Miss out in " + std::to_string(left) + "...");
        // Real seconds, because the result panel has set the time scale to 0 and a wait in game
        // time would not end.
        co_await WaitRealSeconds(1.0f);
    }
    Show(waitText, false);
    Show(continueToWait, true);
}

void MissionManager::StopResultSounds() {
    if (!AudioManager::instance) return;
    AudioManager::instance->StopSound("PoliceRadio");
    AudioManager::instance->StopSound(kResultMusic);
}

void MissionManager::PopUpCheck() {
    // Only past the first mission, and only when the mission before this one paid well.
    if (currentMission <= 0 || currentMission > IdleMission()) return;
    // The check above keeps this index valid: for mission 4 it reads entry 3, and mission 0 has no
    // predecessor. An entry worth exactly 50 experience already counts.
    if (missionsList[static_cast<size_t>(currentMission - 1)].exp >= 50 && uiManager)
        uiManager->CongratulationPanelActivate(true);
}

void MissionManager::BackToGame() {
    Show(missionCompletePanel, false);
    Time::SetTimeScale(1.0f);
    // A doubled part was credited by its doubling; the rest arrives here, in the same commit as the clearing.
    CreditPendingReward(doubleMoneyRewardWatched ? 0 : 1, doubleExpirienceRewardWatched ? 0 : 1, kMissionPending);
    if (controlPanel) controlPanel->alpha = 1.0f;
    Show(continueToWait, false);
    if (wait_) StopSequence(wait_);
    wait_ = {};
    StopResultSounds();
    PopUpCheck();
    if (statManager) statManager->DoCheckRank();
    if (uiManager) uiManager->ActivateDeactivateMap(true);
    if (mainMap) mainMap->MissionDone();
    // Set last, because PopUpCheck above still needs the index of the finished mission.
    currentMission = IdleMission();
}

// The way back for a reward that has already been credited: it closes the panel and resumes the
// game as BackToGame does, but pays nothing itself.
void MissionManager::BackToGameAfterReward() {
    Show(missionCompletePanel, false);
    Time::SetTimeScale(1.0f);
    Show(continueToWait, false);
    if (controlPanel) controlPanel->alpha = 1.0f;
    StopResultSounds();
    PopUpCheck();
    // Sent while currentMission still names the finished mission.
    Progression("CONTINUE_WITH_DOUBLE_REWARDED");
    if (statManager) statManager->DoCheckRank();
    if (uiManager) uiManager->ActivateDeactivateMap(true);
    if (mainMap) mainMap->MissionDone();
    currentMission = IdleMission();
}

// Opens the failure panel and stops game time; no pending reward is stored. The failed mission
// stays current behind the panel, where Count refuses further events. An empty why gives "The
// mission failed: no reward is paid."
void MissionManager::ShowMissionFailedInterstitial(const std::string& message, const std::string& why) {
    if (AudioManager::instance) {
        AudioManager::instance->PlayOnLoop("PoliceRadio");
        AudioManager::instance->PlayOnLoop(kResultMusic);
    }
    const Mission* m = Current();
    SetText(missionFiledNameText, m ? m->header : std::string());
    Show(missionFailedPanel, true);
    SetText(failedMessage, message);
    SetText(failedReasonText, (why.empty() ? std::string("The mission failed") : why) + ": no reward is paid.");
    Time::SetTimeScale(0.0f);
    Progression("MISSION_FAILED");
}

void MissionManager::BackToGameWithoutReward() {
    Show(missionFailedPanel, false);
    // Undoes the mission's setup by its index, so it has to run before the index changes; it
    // leaves the idle entry current.
    CancelMission();
    Time::SetTimeScale(1.0f);
    if (controlPanel) controlPanel->alpha = 1.0f;
    StopResultSounds();
    PopUpCheck();
    Progression("CONTINUE_WITHOUT_REWARD");
    if (statManager) statManager->DoCheckRank();
    if (uiManager) uiManager->ActivateDeactivateMap(true);
    if (mainMap) mainMap->MissionDone();
    currentMission = IdleMission();
}

void MissionManager::RestartMission() {
    Show(missionFailedPanel, false);
    Time::SetTimeScale(1.0f);
    StopResultSounds();
    // On a phone the restart is requested by a flag and a rewarded video. Elsewhere the map starts
    // the mission straight away.
    if (OnPhone()) {
        RewardedVideos& ads = AdsManager::Instance();
        ads.restartMission = true;
        if (ads.IsRewardedVideoAvailable()) ads.ShowRewardVideo("RestartMission_REWARDED");
    } else {
        StartNewMission();
    }
    Progression("RESTART_MISSION");
}

void MissionManager::StartNewMission() {
    if (!mainMap) return;
    // The map object can be hidden at this point, so it is activated before it is asked to start
    // anything.
    mainMap->gameObject()->SetActive(true);
    mainMap->StartNewMission();
}

void MissionManager::CancelMission() {
    // The clean-up depends on the entry that is running, so this switch must come before
    // currentMission is set to idle below.
    switch (currentMission) {
        case 6:
        case 9:
        case 12:
            if (missionHelper) missionHelper->CancelFollowMissionCar();
            break;
        case 7:
        case 10:
        case 13:
            if (missionHelper) missionHelper->CancelPoliceStolenMission();
            if (uiManager) {
                uiManager->canTeleportCar = true;
                uiManager->SeteleportButton(true);
            }
            break;
        case 20:
            if (missionHelper) missionHelper->CancelBagStolenMission();
            break;
        case 21:
            if (missionHelper) missionHelper->CancelHelicopterRingMission();
            break;
        default: break;
    }
    Place(startMissionPanel, kAnnounceHidden);
    Place(missionScreen, kScreenHidden);
    // Cleared so that UpdateNewMission slides the announcement in, now with the counters of the
    // idle entry set just before it.
    missionAnounced = false;
    currentMission = IdleMission();
    UpdateNewMission();
    // The call switches the map on only when it is hidden now.
    if (mainMap && !mainMap->gameObject()->activeSelf() && uiManager) uiManager->ActivateDeactivateMap(true);
    if (mainMap) mainMap->CancelMission();
    // The helper's general cancel comes after the mission's own cancel above, the order its header
    // asks for.
    if (missionHelper) missionHelper->CancelMission();
}

void MissionManager::ShowCustomMissionText(const std::string& missionText) { SetText(messageText, missionText); }

void MissionManager::ShowMissionDescription() {
    Show(missionPanel, true);
    const Mission* m = Current();
    if (!m) return;
    SetText(descriptionText, m->missionDescription);
    // These are the base amounts from the catalogue, without bonuses, so the result panel may show
    // more.
    SetText(rewardText, std::to_string(m->money));
    SetText(rewardExpText, std::to_string(m->exp));
}

void MissionManager::CloseMissionDescription() { Show(missionPanel, false); }

// ---------------------------------------------------------------- doubling

namespace {
// On the phones a doubling plays a video, whose grant credits it: true when that way was taken, or when no
// video was ready and the panel's notice says so. Off the phones false: the caller grants at once.
bool DoubleByVideo(bool phone, SceneObject* notReady, bool RewardedVideos::*request, const char* placement) {
    if (!phone) return false;
    RewardedVideos& ads = AdsManager::Instance();
    if (!ads.IsRewardedVideoAvailable()) {
        Show(notReady, true);
        return true;
    }
    // The member pointer lets one function serve both doublings. The flag is raised before the
    // video starts, so it is already known what the video was watched for.
    ads.*request = true;
    ads.ShowRewardVideo(placement);
    return true;
}
}  // namespace

// On a phone this ends at the video or the notice. Elsewhere the pending money is doubled first,
// and then the panel is updated and the part marked as doubled, so BackToGame leaves it out.
void MissionManager::DoubleMyRewardMoney() {
    if (DoubleByVideo(OnPhone(), advertisingIsNotReady, &RewardedVideos::doubleMoney, "DoubleMoney_REWARDED")) return;
    DoublePendingMoney(kMissionPending);
    UpdateDoubleMoneyText();
}

void MissionManager::DoubleMyRewardExpirience() {
    if (DoubleByVideo(OnPhone(), advertisingIsNotReady, &RewardedVideos::doubleExperience, "DoubleExperience_REWARDED"))
        return;
    DoublePendingExperience(kMissionPending);
    UpdateDoubleExxperienceText();
}

// Shows the doubled total, marks the money as paid and moves the offer on to the experience. Once
// both parts are doubled, no offer is left and only continuing remains.
void MissionManager::UpdateDoubleMoneyText() {
    SetText(moneyText, "$" + std::to_string(RewardMoney(true)));
    Show(doubledMoneyObj, true);
    doubleMoneyRewardWatched = true;
    Show(doubleRewardButton, false);
    if (!doubleExpirienceRewardWatched) Show(doubleRewardSecondButton, true);
    if (doubleMoneyRewardWatched && doubleExpirienceRewardWatched) {
        Show(continueToWait, false);
        Show(doubleRewardButton, false);
        Show(doubleRewardSecondButton, false);
    }
    Show(continueButton, true);
    Progression("DOUBLE_MONEY_REWARD");
}

// Counterpart of UpdateDoubleMoneyText for the experience; it offers nothing further, since the
// money offer came first.
void MissionManager::UpdateDoubleExxperienceText() {
    SetText(experienceText, std::to_string(RewardExp(true)));
    Show(doubledExperienceObj, true);
    doubleExpirienceRewardWatched = true;
    Show(doubleRewardSecondButton, false);
    if (doubleMoneyRewardWatched && doubleExpirienceRewardWatched) {
        Show(continueToWait, false);
        Show(doubleRewardButton, false);
        Show(doubleRewardSecondButton, false);
    }
    Show(continueButton, true);
    Progression("DOUBLE_EXPERIENCE_REWARD");
}

void MissionManager::DoubleMyReward() {
    const Mission* m = Current();
    if (!m) return;
    const bool phone = OnPhone();
    RewardedVideos& ads = AdsManager::Instance();
    // Checked before anything changes: without a video the result panel stays open, game time
    // stays stopped and the stored reward is left as it was.
    if (phone && !ads.IsRewardedVideoAvailable()) {
        Show(advertisingIsNotReady, true);
        return;
    }
    Show(missionCompletePanel, false);
    Time::SetTimeScale(1.0f);
    // The whole offer doubles the base amounts, without the bonuses.
    StorePendingReward(static_cast<float>(m->money), static_cast<float>(m->exp), kMissionPending);
    // On a phone nothing is credited here, only requested through the flag. Elsewhere both parts
    // are paid twice at once: 100 money becomes 200, even with a car bonus of 1.5.
    if (phone) {
        ads.doubleReward = true;
        ads.ShowRewardVideo("DoubleReward_REWARDED");
    } else {
        CreditPendingReward(2, 2, kMissionPending);
    }
    Show(continueButton, true);
    Show(doubleRewardButton, false);
    if (statManager) statManager->DoCheckRank();
}

void MissionManager::AdvertisingPanelDisable() { Show(advertisingIsNotReady, false); }
