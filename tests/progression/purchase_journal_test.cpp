#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "content/content.h"
#include "core/save_keys.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"
#include "progression/garage_ui.h"
#include "progression/purchase_journal.h"
#include "progression/vehicle_list.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {
constexpr int kStartMoney = 1'000'000;

// What the store holds: the balance and the records, as one pair.
struct Stored {
    int money = 0;
    std::vector<CarsUpgrades> cars;
    bool operator==(const Stored&) const = default;
};

Stored Read(World& w) {
    Stored s;
    s.money = PlayerPrefs::GetInt(SaveKeys::TotalMoney);
    w.saveFile().Load(SaveKeys::CarUpgrades, s.cars);
    return s;
}

// The garage on a data folder, its vehicle shown.
struct GarageOn {
    World world;
    VehicleList* list = nullptr;
    GarageUI* ui = nullptr;
    explicit GarageOn(const std::string& folder) : world(WorldOptions{1.0 / 60.0, 1, folder}) {
        RegisterContent(world);
        world.LoadScene("garage");
        world.RunFrames(3);
        list = world.FindObjectOfType<VehicleList>();
        ui = world.FindObjectOfType<GarageUI>();
    }
};

// The driver: every paid change the garage sells, in one fixed order, each followed by a note of the
// store's state on the pipe (so the parent knows which states are legal).
void Drive(GarageOn& g, int notify) {
    auto step = [&] {
        const char c = 'x';
        if (write(notify, &c, 1) != 1) _exit(3);
    };
    step();
    for (int car = 1; car <= 4; ++car) {
        while (g.list->selectedCarID != car) {
            g.list->NextCar();
            g.world.RunFrames(2);
        }
        g.list->BuyCarButton();
        step();
        for (int kind = 0; kind < 4; ++kind)
            for (int level = 0; level < 4; ++level) {
                g.list->UpGradeCarSettings(kind);
                step();
            }
        for (int part = 1; part <= 3; ++part) {
            g.ui->RepairCarFunction(part);
            step();
        }
    }
}

// The states the driver passes through, from a run nobody interrupts.
std::vector<Stored> LegalStates(const std::string& folder, long long& microseconds) {
    std::vector<Stored> states;
    {
        GarageOn g(folder);
        PlayerPrefs::SetInt(SaveKeys::TotalMoney, kStartMoney);
    }
    GarageOn g(folder);
    // The same steps as Drive, recording after each instead of signalling.
    const auto start = std::chrono::steady_clock::now();
    states.push_back(Read(g.world));
    for (int car = 1; car <= 4; ++car) {
        while (g.list->selectedCarID != car) {
            g.list->NextCar();
            g.world.RunFrames(2);
        }
        g.list->BuyCarButton();
        states.push_back(Read(g.world));
        for (int kind = 0; kind < 4; ++kind)
            for (int level = 0; level < 4; ++level) {
                g.list->UpGradeCarSettings(kind);
                states.push_back(Read(g.world));
            }
        for (int part = 1; part <= 3; ++part) {
            g.ui->RepairCarFunction(part);
            states.push_back(Read(g.world));
        }
    }
    microseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    return states;
}
}  // namespace

TEST(PurchaseJournal, AKillAtAnyMomentLeavesMoneyAndRecordsBothOldOrBothNew) {
    TempFolder reference;
    long long runTime = 0;  // how long the whole run takes here: the kills fall anywhere inside it
    const std::vector<Stored> legal = LegalStates(reference.path().string(), runTime);
    ASSERT_GT(legal.size(), 10u);
    ASSERT_EQ(legal.front().money, kStartMoney);
    ASSERT_LT(legal.back().money, kStartMoney);  // the run did pay

    std::mt19937 random(20240611);
    for (int round = 0; round < 10; ++round) {
        TempFolder folder;
        const std::string data = folder.path().string();
        {
            GarageOn g(data);
            PlayerPrefs::SetInt(SaveKeys::TotalMoney, kStartMoney);
        }
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const long long microseconds = std::uniform_int_distribution<long long>(0, runTime)(random);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            Log::SetConsoleEnabled(false);
            GarageOn g(data);
            Drive(g, fds[1]);
            _exit(0);
        }
        close(fds[1]);
        // Once the driver is under way, kill it wherever it is.
        char c = 0;
        EXPECT_EQ(read(fds[0], &c, 1), 1);
        usleep(static_cast<useconds_t>(microseconds));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(fds[0]);

        GarageOn after(data);  // opening the garage recovers an interrupted change
        const Stored found = Read(after.world);
        EXPECT_FALSE(after.world.saveFile().HasKey(SaveKeys::PendingPurchase));
        bool isLegal = false;
        for (const Stored& s : legal) isLegal = isLegal || s == found;
        EXPECT_TRUE(isLegal) << "round " << round << ": killed after " << microseconds << " us, money " << found.money;
    }
}

TEST(PurchaseJournal, AnInterruptedPurchaseIsFinishedWhenThePaymentWentThroughAndUndoneWhenNot) {
    for (bool paid : {false, true}) {
        TestWorld w;
        PendingPurchase change;
        change.moneyBefore = 3000;
        change.moneyAfter = 500;
        change.carsBefore = {CarsUpgrades{}};
        change.carsAfter = change.carsBefore;
        change.carsAfter[0].byed = true;
        change.hadCurrentBefore = false;
        change.currentAfter = change.carsAfter[0];
        // As a crash after the records and before (or after) the payment leaves it.
        w.saveFile().Save(SaveKeys::PendingPurchase, change);
        w.saveFile().Save(SaveKeys::CarUpgrades, change.carsAfter);
        w.saveFile().Save(SaveKeys::CurrentCar, change.currentAfter);
        PlayerPrefs::SetInt(SaveKeys::TotalMoney, paid ? 500 : 3000);

        EXPECT_TRUE(RecoverPendingPurchase(w.saveFile()));
        std::vector<CarsUpgrades> cars;
        ASSERT_TRUE(w.saveFile().Load(SaveKeys::CarUpgrades, cars));
        EXPECT_EQ(cars, paid ? change.carsAfter : change.carsBefore);
        EXPECT_EQ(w.saveFile().HasKey(SaveKeys::CurrentCar), paid);
        EXPECT_FALSE(w.saveFile().HasKey(SaveKeys::PendingPurchase));
        EXPECT_EQ(PlayerPrefs::GetInt(SaveKeys::TotalMoney), paid ? 500 : 3000);
    }
}
