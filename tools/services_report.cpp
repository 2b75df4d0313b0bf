/*
 * Builds two report objects, one from the rewarded video manager and its ad client, the other from
 * the analytics and attribution clients. RegisterServicesReportSections must run first to hand
 * both builders to StateReport, which then calls them with the world whenever a report is built.
 * Each call reads the live state again; nothing is cached here.
 */
#include "tools/services_report.h"

#include "core/rewarded_videos.h"
#include "platform/base/value.h"
#include "platform/scene/game_time.h"
#include "platform/scene/world.h"
#include "platform/services/ad_client.h"
#include "platform/services/analytics_client.h"
#include "services/ads_manager.h"
#include "tools/state_report.h"

Value DescribeAds(World& w) {
    Value v = Value::MakeObject();
    // The cast gives null both when there is no instance and when the instance is of another type.
    // Either way "present" is false and the report stops after "timeScale".
    auto* ads = dynamic_cast<AdsManager*>(RewardedVideos::instance);
    v.Set("present", ads != nullptr);
    v.Set("timeScale", static_cast<double>(w.time.timeScale));
    if (!ads) return v;
    AdClient& client = w.ads();
    v.Set("started", ads->serviceStarted());
    v.Set("ready", ads->IsRewardedVideoAvailable());
    v.Set("playing", ads->playing());
    v.Set("secondsLeft", static_cast<double>(client.secondsLeft()));
    v.Set("overlayShown", ads->overlay && ads->overlay->activeInHierarchy());
    v.Set("lastPlacement", ads->lastRequested());
    v.Set("lastGrant", ads->lastGranted());
    v.Set("grants", ads->grantCount());
    v.Set("failures", ads->failures());
    v.Set("closedEarly", ads->closedEarly());
    // The key "mode" appears only while the world's client is a LocalAdClient; with another client
    // it is absent, not null.
    if (auto* local = dynamic_cast<LocalAdClient*>(&client)) v.Set("mode", LocalAdModeName(local->mode()));
    Value pending = Value::MakeArray();
    const std::pair<const char*, bool> flags[] = {
        {"freeCoins", ads->freeCoins},       {"doubleReward", ads->doubleReward},
        {"arrestDouble", ads->arrestDouble}, {"restartMission", ads->restartMission},
        {"doubleMoney", ads->doubleMoney},   {"doubleExperience", ads->doubleExperience},
        {"repairCar", ads->repairCar},       {"saveMoney", ads->saveMoney},
        {"saveExp", ads->saveExp},
    };
    // Set flags are listed in table order: with repairCar and freeCoins set, "pending" is
    // ["freeCoins", "repairCar"]. With none set it is an empty array.
    for (const auto& [name, set] : flags)
        if (set) pending.Append(name);
    v.Set("pending", std::move(pending));
    v.Set("repairIndex", ads->repairIndex);
    v.Set("upgradeIndex", ads->upgradeIndex);
    return v;
}

Value DescribeAnalytics(World& w) {
    Value v = Value::MakeObject();
    AnalyticsClient& analytics = w.analytics();
    v.Set("initialized", analytics.initialized());
    v.Set("sent", static_cast<long long>(analytics.sent()));
    Value events = Value::MakeArray();
    for (const ProgressionEvent& e : analytics.recent()) {
        Value event = Value::MakeObject();
        event.Set("status", ProgressionStatusName(e.status));
        event.Set("level1", e.level1);
        event.Set("level2", e.level2);
        event.Set("level3", e.level3);
        events.Append(std::move(event));
    }
    v.Set("events", std::move(events));
    v.Set("attributionConnects", w.attribution().connects());
    return v;
}

void RegisterServicesReportSections() {
    // AddSection replaces a section of the same name, so registering twice does not duplicate
    // these.
    StateReport::AddSection("ads", DescribeAds);
    StateReport::AddSection("analytics", DescribeAnalytics);
}
