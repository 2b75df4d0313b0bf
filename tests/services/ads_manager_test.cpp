/*
 * Drives AdsManager through the life of a rewarded video in a headless world: asking, playing,
 * ending, and the grant or refusal that follows. A Phone wires the manager to a LocalAdClient
 * whose mode decides how a video turns out and to RecordingGrants, which turns the grant calls
 * into text that the tests compare. Some tests call OnRewarded directly to check only the choice
 * of grant; the others go through ShowRewardVideo and let frames run. The recurring checks are
 * that a video stops game time, that its end sets the time scale back to 1, and that a reward
 * comes only from a video watched to its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/device.h"
#include "platform/scene/game_time.h"
#include "platform/services/ad_client.h"
#include "services/ads_manager.h"
#include "support/test_world.h"

namespace {
// Writes down which grant ran, with its argument.
struct RecordingGrants final : AdRewardGrants {
    // Grants are joined by commas in the order they ran, so one comparison checks which ran, how
    // often, in what order and with which argument. An empty string means that no grant ran.
    std::string calls;
    void Note(const std::string& s) { calls += (calls.empty() ? "" : ",") + s; }
    void FreeCoins() override { Note("FreeCoins"); }
    void DoubleReward(bool arrest) override { Note(arrest ? "DoubleReward(arrest)" : "DoubleReward(mission)"); }
    void RestartMission() override { Note("RestartMission"); }
    void DoubleMoney(bool mission) override { Note(mission ? "DoubleMoney(mission)" : "DoubleMoney(panel)"); }
    void DoubleExperience(bool mission) override { Note(mission ? "DoubleExp(mission)" : "DoubleExp(panel)"); }
    void RepairCar(int part) override { Note("RepairCar(" + std::to_string(part) + ")"); }
    void SaveMoney() override { Note("SaveMoney"); }
    void SaveExperience() override { Note("SaveExperience"); }
    void Respawn() override { Note("Respawn"); }
    void UpgradeCar(int kind) override { Note("UpgradeCar(" + std::to_string(kind) + ")"); }
    void TeleportCar() override { Note("TeleportCar"); }
};

// One world with a started ads service. The manager keeps a pointer to this object's grants
// member, so a Phone has to stay where it was built.
struct Phone {
    explicit Phone(LocalAdMode mode = LocalAdMode::Ready, DevicePlatform platform = DevicePlatform::Android) {
        world.device().SetPlatform(platform);
        // The world takes ownership of the client, so the raw pointer is fetched before the move.
        // Tests use it to change the mode or to close a video midway. The second argument is the
        // length of a video: 2 seconds.
        auto owned = std::make_unique<LocalAdClient>(mode, 2.0f);
        client = owned.get();
        world.SetAdClient(std::move(owned));
        // The grants are attached in the setup callback, which runs before the component wakes, so
        // the manager has its receiver from the start.
        ads = &world.Spawn<AdsManager>([this](AdsManager& a) { a.grants = &grants; }, "Services");
        world.AdvanceGameSeconds(AdsManager::kStartDelay + 0.1);  // the service starts
    }
    TestWorld world;
    RecordingGrants grants;
    LocalAdClient* client = nullptr;
    AdsManager* ads = nullptr;
};
}  // namespace

// The flags of the first four placements win over the reported name; the rest go by name alone.
TEST(AdsManager, GrantsByFlagFirstThenByName) {
    // A null flag means that only the reported name can choose the grant. The same name can give
    // three results: DoubleMoney_REWARDED yields DoubleReward(mission) with doubleReward set,
    // DoubleMoney(mission) with doubleMoney set, and DoubleMoney(panel) with no flag.
    struct Case {
        const char* name;
        bool AdsManager::*flag;
        const char* granted;
    };
    const Case cases[] = {
        {"FreeCoins_REWARDED", nullptr, "FreeCoins"},
        {"SomethingElse", &AdsManager::freeCoins, "FreeCoins"},
        {"DoubleMoney_REWARDED", &AdsManager::doubleReward, "DoubleReward(mission)"},
        {"SomethingElse", &AdsManager::arrestDouble, "DoubleReward(arrest)"},
        {"ArrestDouble_REWARDED", nullptr, "DoubleReward(arrest)"},
        {"Respawn_REWARDED", &AdsManager::restartMission, "RestartMission"},
        {"DoubleMoney_REWARDED", &AdsManager::doubleMoney, "DoubleMoney(mission)"},
        {"DoubleMoney_REWARDED", nullptr, "DoubleMoney(panel)"},
        {"DoubleExperience_REWARDED", nullptr, "DoubleExp(panel)"},
        {"SaveMoney_REWARDED", nullptr, "SaveMoney"},
        {"SaveExperience_REWARDED", nullptr, "SaveExperience"},
        {"Respawn_REWARDED", nullptr, "Respawn"},
        {"TeleportCar_REWARDED", nullptr, "TeleportCar"},
        // A name that matches nothing grants nothing; flags of later placements do not select a grant.
        {"SomethingElse", &AdsManager::doubleMoney, ""},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.granted);
        // A new Phone for each row keeps flags and recorded calls of one case out of the next.
        Phone phone;
        if (c.flag) phone.ads->*c.flag = true;
        phone.ads->OnRewarded(c.name);
        EXPECT_EQ(phone.grants.calls, c.granted);
        // Clearing is checked only where something was granted. The row with doubleMoney and an
        // unknown name grants nothing, so it makes no claim about its flag.
        if (c.flag && *c.granted) {
            EXPECT_FALSE(phone.ads->*c.flag) << "the grant clears its flag";
        }
        // The reported name is logged even when it matches no grant.
        EXPECT_TRUE(phone.world.log.Contains(std::string("Reward Placement: ") + c.name, LogLevel::Info));
    }
}

// The two indexes rest at different values: repairIndex goes back to 0, upgradeIndex to -1. Both
// rewards are reported directly, without a video, and the recorded text also fixes their order.
TEST(AdsManager, RepairAndUpgradeGrantTheirIndexAndResetIt) {
    Phone phone;
    phone.ads->repairIndex = 2;
    phone.ads->OnRewarded("RepairCar_REWARDED");
    phone.ads->upgradeIndex = 3;
    phone.ads->OnRewarded("UpgradeCar_REWARDED");
    EXPECT_EQ(phone.grants.calls, "RepairCar(2),UpgradeCar(3)");
    EXPECT_EQ(phone.ads->repairIndex, 0);
    EXPECT_EQ(phone.ads->upgradeIndex, -1);
    // A panel grant keeps the panel that asked stopped.
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST(AdsManager, AWatchedVideoHoldsTheGameThenGrantsAndGivesItBack) {
    Phone phone;
    // Availability is asserted first, because without a ready video the request would only log and
    // the later checks would fail for the wrong reason.
    ASSERT_TRUE(phone.ads->IsRewardedVideoAvailable());
    phone.ads->freeCoins = true;
    phone.ads->ShowRewardVideo("FreeCoins_REWARDED");
    EXPECT_TRUE(phone.world.log.Contains("Show Rewarded: FreeCoins_REWARDED", LogLevel::Info));
    EXPECT_TRUE(phone.ads->playing());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // An overlay is optional here: a manager without one passes, but one that exists must be
    // visible while the video plays.
    EXPECT_TRUE(phone.ads->overlay == nullptr || phone.ads->overlay->activeSelf());
    // RunSeconds is used because game time stands still during the video, so AdvanceGameSeconds
    // would make no progress. The first step ends at 1.0 s of a 2 s video, the second at 2.5 s,
    // past its end.
    phone.world.RunSeconds(1.0);
    EXPECT_EQ(phone.grants.calls, "") << "nothing before the video's end";
    phone.world.RunSeconds(1.5);
    EXPECT_EQ(phone.grants.calls, "FreeCoins");
    EXPECT_FALSE(phone.ads->playing());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(phone.ads->grantCount(), 1);
}

TEST(AdsManager, AVideoClosedEarlyGrantsNothingAndLeavesItsRequestPending) {
    Phone phone(LocalAdMode::CloseEarly);
    phone.ads->freeCoins = true;
    phone.ads->ShowRewardVideo("FreeCoins_REWARDED");
    phone.world.RunSeconds(3.0);
    EXPECT_EQ(phone.grants.calls, "");
    // The request flag is cleared by a grant, not by the end of a video, so it outlives the early
    // close and decides the next reward.
    EXPECT_TRUE(phone.ads->freeCoins);
    EXPECT_EQ(phone.ads->closedEarly(), 1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // The next watched video, whatever its name, grants the pending coins first.
    phone.client->SetMode(LocalAdMode::Ready);
    phone.ads->ShowRewardVideo("Respawn_REWARDED");
    phone.world.RunSeconds(3.0);
    EXPECT_EQ(phone.grants.calls, "FreeCoins");
}

TEST(AdsManager, ThePlayerClosingTheOverlayEndsTheVideoWithoutAReward) {
    Phone phone;
    phone.ads->ShowRewardVideo("TeleportCar_REWARDED");
    phone.world.RunSeconds(0.5);
    // No frame runs between this call and the checks, so the close has to stop the video and
    // restart game time before it returns.
    phone.client->CloseEarly();
    EXPECT_FALSE(phone.ads->playing());
    EXPECT_EQ(phone.grants.calls, "");
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(AdsManager, AFailedVideoGivesTheGameBackAndGrantsNothing) {
    Phone phone(LocalAdMode::Fail);
    Time::SetTimeScale(0.0f);  // a panel held the game when it asked
    phone.ads->ShowRewardVideo("DoubleMoney_REWARDED");
    // The time scale becomes 1 although it was 0 before the request: a failure does not restore
    // the earlier value. The checks follow with no frame between, so the failure has to be handled
    // within ShowRewardVideo.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(phone.ads->failures(), 1);
    EXPECT_EQ(phone.grants.calls, "");
    EXPECT_EQ(phone.world.log.Count(LogLevel::Warning), 1);
}

TEST(AdsManager, WithoutAReadyVideoOnlyLogs) {
    Phone phone(LocalAdMode::NotReady);
    EXPECT_FALSE(phone.ads->IsRewardedVideoAvailable());
    phone.ads->ShowRewardVideo("FreeCoins_REWARDED");
    EXPECT_TRUE(phone.world.log.Contains("Rewarded Ad Not Loaded Yet!", LogLevel::Info));
    EXPECT_FALSE(phone.ads->playing());
}

TEST(AdsManager, OffThePhonesNothingIsShownOrStarted) {
    // The client itself is ready, so every refusal below comes from the platform. The Phone
    // constructor has already run past the start delay, which shows that the service was not
    // merely waiting.
    Phone desktop(LocalAdMode::Ready, DevicePlatform::Other);
    EXPECT_FALSE(desktop.ads->serviceStarted());
    EXPECT_FALSE(desktop.ads->IsRewardedVideoAvailable());
    desktop.ads->ShowRewardVideo("FreeCoins_REWARDED");
    EXPECT_FALSE(desktop.client->playing());
    EXPECT_FALSE(desktop.world.log.Contains("Show Rewarded: FreeCoins_REWARDED", LogLevel::Info));
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(AdsManager, TheFirstGatewaySurvivesAndASecondRemovesItself) {
    Phone phone;
    EXPECT_EQ(RewardedVideos::instance, phone.ads);
    auto& second = phone.world.Spawn<AdsManager>("Services2");
    // The second manager removes itself while this frame runs; the shared instance must still
    // point to the first one afterwards.
    phone.world.RunFrames(1);
    EXPECT_EQ(RewardedVideos::instance, phone.ads);
    EXPECT_TRUE(second.isDestroyed());
    EXPECT_TRUE(phone.ads->gameObject()->isPersistent());
}

TEST(AdsManager, PauseAndResumeReachTheService) {
    Phone phone;
    phone.ads->ShowRewardVideo("FreeCoins_REWARDED");
    phone.world.SetApplicationPaused(true);
    // Three seconds would be enough to finish the 2 s video, so it can still be playing only if
    // the pause stopped its clock.
    phone.world.RunSeconds(3.0);
    EXPECT_TRUE(phone.ads->playing()) << "a paused application does not watch its video";
    phone.world.SetApplicationPaused(false);
    phone.world.RunSeconds(3.0);
    EXPECT_EQ(phone.grants.calls, "FreeCoins");
}
