// A game killed (SIGKILL) at a random moment while it earns rewards through the real panels and the real
// store file, then started again on the same data folder, hundreds of times: after every start the
// totals must be those of whole rewards. A reward is never half credited (money without its experience),
// never lost when the kill came with its panel open, and never credited twice by a later start.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "content/content.h"
#include "content/result_panels_content.h"
#include "core/save_keys.h"
#include "missions/mission_manager.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/storage/preference_store.h"
#include "support/temp_folder.h"
#include "ui/ui_manager.h"

namespace {
constexpr int kRounds = 200;
constexpr int kLongestRunMs = 60;

// How a panel is left: each path is the player's buttons in order.
enum class Path { Continue, DoubleMoney, DoubleBoth, WatchAd, Close, Loss, LossMoneySaved, Mission, MissionDoubleBoth };
constexpr int kPaths = 9;

struct Totals {
    long long money = 0, experience = 0;
    bool operator==(const Totals&) const = default;
};
std::string Show(const Totals& t) { return "{" + std::to_string(t.money) + ", " + std::to_string(t.experience) + "}"; }

// The ledger line is written before a reward's first store write and "done" after its last one, each
// with one write(2), so a kill leaves at most the last line unfinished.
void Note(int fd, const std::string& line) {
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
}

// The child: a game start (the menu), then the play screen's panels, earning until it is killed.
[[noreturn]] void EarnUntilKilled(const std::string& folder, unsigned seed, const std::string& ledger) {
    Log::SetConsoleEnabled(false);
    const int fd = open(ledger.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (fd < 0) _exit(3);
    WorldOptions options;
    options.dataFolder = folder;
    World w(options);
    RegisterContent(w);
    w.LoadScene("Menu");
    UIManager* ui = nullptr;
    MissionManager* missions = nullptr;
    {
        World::BuildScope scope(w);
        SceneObject* core = w.CreateObject("GameCore");
        ui = core->AddComponent<UIManager>();
        BuildResultPanels(w, ui, w.CreateObject("HUD"));
        // A one-step task and the idle entry; its result panel is left like the others.
        missions = core->AddComponent<MissionManager>();
        missions->missionsList = {{"Task", "", 1, 0.0f, true, 0, 0}, {"Idle", "", 1, 0.0f, true, 0, 0}};
        missions->missionCompletePanel = w.CreateObject("MissionResult");
        missions->missionCompletePanel->SetActive(false);
    }
    // The ledger holds the amounts as credited: no rank or car bonus on top (the arrest panel takes its
    // bonuses from the mission manager).
    missions->moneyBonus = 1.0f;
    missions->expBonus = 1.0f;
    std::mt19937 random(seed);
    for (;;) {
        const auto path = static_cast<Path>(random() % kPaths);
        const int money = 1 + static_cast<int>(random() % 40);
        const int experience = 1 + static_cast<int>(random() % 40);
        Note(fd, std::to_string(static_cast<int>(path)) + " " + std::to_string(money) + " " +
                     std::to_string(experience) + "\n");
        const bool loss = path == Path::Loss || path == Path::LossMoneySaved;
        const bool mission = path == Path::Mission || path == Path::MissionDoubleBoth;
        if (mission) {
            missions->missionsList[0].money = money;
            missions->missionsList[0].exp = experience;
            missions->currentMission = 0;
            missions->StartMission();
            missions->PullOverFirstTime();  // done: the result panel opens
        } else if (loss) {
            ui->ShowEvacuatePanel(-money, -experience);
        } else {
            ui->ShowArrestPanel(money, experience, "CITIZEN ARRESTED");
        }
        Note(fd, "shown\n");
        switch (path) {
            case Path::Continue: ui->BackToGame(); break;
            case Path::DoubleMoney:
                ui->DoubleMyRewardMoney();
                ui->BackToGame();
                break;
            case Path::DoubleBoth:
                ui->DoubleMyRewardExpirience();
                ui->DoubleMyRewardMoney();
                ui->BackToGame();
                break;
            case Path::WatchAd: ui->WatchArrestAd(); break;
            case Path::Close: ui->CloseArrestPanel(); break;
            case Path::Loss: ui->ExitEvacuatePanel(); break;
            case Path::LossMoneySaved:
                ui->AfterSaveMoney();
                ui->ExitEvacuatePanel();
                break;
            case Path::Mission: missions->BackToGame(); break;
            case Path::MissionDoubleBoth:
                missions->DoubleMyRewardMoney();
                missions->DoubleMyRewardExpirience();
                missions->BackToGame();
                break;
        }
        Note(fd, "done\n");
    }
}

struct Reward {
    Path path;
    long long money, experience;
    bool shown = false, done = false;
};

std::vector<Reward> ReadLedger(const std::string& ledger) {
    std::ifstream in(ledger);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);  // a torn line
    std::vector<Reward> rewards;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "shown") rewards.back().shown = true;
        else if (line == "done")
            rewards.back().done = true;
        else {
            int path = 0;
            long long money = 0, experience = 0;
            std::istringstream(line) >> path >> money >> experience;
            rewards.push_back({static_cast<Path>(path), money, experience});
        }
    }
    return rewards;
}

// The totals after each of the reward's writes, as the next start finds them once it has credited what
// was pending: first the panel open with nothing credited, last the panel left.
std::vector<Totals> Outcomes(const Reward& r, Totals t) {
    const Totals once{t.money + r.money, t.experience + r.experience};
    const Totals both{t.money + 2 * r.money, t.experience + 2 * r.experience};
    const Totals lost{std::max(0LL, t.money - r.money), std::max(0LL, t.experience - r.experience)};
    switch (r.path) {
        case Path::Continue:
        case Path::Close:
        case Path::Mission: return {once};
        case Path::MissionDoubleBoth: return {once, {t.money + 2 * r.money, t.experience + r.experience}, both};
        case Path::DoubleMoney: return {once, {t.money + 2 * r.money, t.experience + r.experience}};
        case Path::DoubleBoth: return {once, {t.money + r.money, t.experience + 2 * r.experience}, both};
        case Path::WatchAd: return {once, both};
        case Path::Loss: return {lost};
        case Path::LossMoneySaved: return {lost, {t.money, lost.experience}};
    }
    return {};
}

// A game start on the folder, as every run begins, and the totals it leaves.
Totals StartAndRead(const std::string& folder) {
    WorldOptions options;
    options.dataFolder = folder;
    World w(options);
    RegisterContent(w);
    w.LoadScene("Menu");
    EXPECT_FALSE(w.prefs().writesFailing()) << "the test must play on the file";
    return {w.prefs().GetInt(SaveKeys::TotalMoney), w.prefs().GetInt(SaveKeys::TotalExperience)};
}
}  // namespace

TEST(RewardCrash, KilledAtRandomMomentsTheGameCreditsEveryRewardWholeAndOnce) {
    TempFolder dir;
    const std::string folder = dir.File("data");
    const std::string ledger = dir.File("ledger");
    LogCapture log;
    Totals totals{30, 30};
    std::filesystem::create_directories(folder);
    {
        auto store = PreferenceStore::OpenFile(folder + "/preferences.db");
        store->SetInt(SaveKeys::TotalMoney, 30);
        store->SetInt(SaveKeys::TotalExperience, 30);
    }
    std::mt19937 random(20240611);
    int killedWithPanelOpen = 0, rewardsEarned = 0;
    for (int round = 0; round < kRounds; ++round) {
        const unsigned seed = static_cast<unsigned>(random());
        const int runMs = static_cast<int>(random() % kLongestRunMs);
        std::filesystem::remove(ledger);  // a child killed before it starts its own must not read the last one
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) EarnUntilKilled(folder, seed, ledger);
        const timespec pause{0, static_cast<long>(runMs) * 1'000'000L};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the game ended before the kill, status " << status;

        // What the earned rewards must have made of the totals.
        const std::vector<Reward> rewards = ReadLedger(ledger);
        std::vector<Totals> acceptable{totals};
        for (const Reward& r : rewards) {
            const std::vector<Totals> outcomes = Outcomes(r, acceptable.back());
            if (r.done) {
                acceptable = {outcomes.back()};
                ++rewardsEarned;
            } else if (r.shown) {
                acceptable = outcomes;  // killed with the panel open: credited at the start, whatever was doubled
                ++killedWithPanelOpen;
            } else {
                acceptable.push_back(outcomes.front());  // killed while the panel opened
            }
        }
        const Totals found = StartAndRead(folder);
        std::string allowed;
        for (const Totals& t : acceptable) allowed += " " + Show(t);
        if (!rewards.empty()) {
            const Reward& last = rewards.back();
            allowed += "; the last reward: path " + std::to_string(static_cast<int>(last.path)) + ", " +
                       std::to_string(last.money) + " money, " + std::to_string(last.experience) + " experience" +
                       (last.done    ? ", left"
                        : last.shown ? ", its panel open"
                                     : ", its panel opening");
        }
        ASSERT_NE(std::find(acceptable.begin(), acceptable.end(), found), acceptable.end())
            << "round " << round << " (seed " << seed << ", killed after " << runMs << " ms, " << rewards.size()
            << " rewards in the ledger): the start found " << Show(found) << ", whole rewards give" << allowed;
        ASSERT_EQ(StartAndRead(folder), found) << "round " << round << ": a second start credited again";
        totals = found;
    }
    std::cout << kRounds << " kills: " << rewardsEarned << " rewards earned whole, " << killedWithPanelOpen
              << " kills with a panel open\n";
}
