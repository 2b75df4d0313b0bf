/*
 * Runs the garage scene against prepared storage: balance, upgrade records and current car are
 * written first, then the scene loads and builds itself from them. The tests call the vehicle list
 * and garage UI methods directly and compare the live records, the balance and the stored current
 * car. The merge test needs no scene, and the last test starts from the menu instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content.h"
#include "core/save_keys.h"
#include "core/scene_management.h"
#include "platform/storage/player_prefs.h"
#include "platform/storage/save_file.h"
#include "platform/ui/ui.h"
#include "progression/garage_ui.h"
#include "progression/vehicle_list.h"
#include "support/test_world.h"
#include "tools/tools.h"

namespace {
// Fields not named here keep the defaults of CarsUpgrades, so two records built with the same
// arguments compare equal.
CarsUpgrades Record(int carID, int torque = 0, bool owned = false) {
    CarsUpgrades r;
    r.carID = carID;
    r.car_Index_Torque = torque;
    r.byed = owned;
    return r;
}

// The garage scene as the game builds it, after its vehicle has arrived on the turntable.
struct Garage {
    TestWorld world;
    VehicleList* list = nullptr;
    GarageUI* ui = nullptr;

    explicit Garage(int money = 0, std::vector<CarsUpgrades> saved = {}, const CarsUpgrades* current = nullptr) {
        RegisterContent(world);
        RegisterTools();
        PlayerPrefs::SetInt(SaveKeys::TotalMoney, money);
        // An empty list writes no key at all, so the scene starts as it would on a store without
        // records.
        if (!saved.empty()) world.saveFile().Save(SaveKeys::CarUpgrades, saved);
        if (current) world.saveFile().Save(SaveKeys::CurrentCar, *current);
        world.LoadScene("garage");
        world.RunFrames(3);
        list = world.FindObjectOfType<VehicleList>();
        ui = world.FindObjectOfType<GarageUI>();
    }
    int Money() const { return PlayerPrefs::GetInt(SaveKeys::TotalMoney); }
    void Show(int index) {
        // The index must be one that NextCar reaches, or this loop never ends. The selection is
        // read again only after two frames have run.
        while (list->selectedCarID != index) {
            list->NextCar();
            world.RunFrames(2);
        }
    }
};
}  // namespace

// The defaults decide which cars exist and in what order; the saved list only supplies values. Car
// 2 is saved first yet lands at index 2, car 1 ends with torque 2 rather than 1, and cars 0 and 3
// keep their defaults.
TEST(VehicleList, AStoredListMergesWithANewerCatalogueByCarID) {
    const std::vector<CarsUpgrades> defaults = {Record(0), Record(1), Record(2), Record(3)};
    // Car 3 is new in the catalogue, car 9 is gone from it, car 1 was saved twice (the last one counts).
    const std::vector<CarsUpgrades> saved = {Record(2, 3, true), Record(9, 2, true), Record(1, 1), Record(1, 2, true)};
    const std::vector<CarsUpgrades> merged = MergeCarUpgrades(defaults, saved);
    const std::vector<CarsUpgrades> expected = {Record(0), Record(1, 2, true), Record(2, 3, true), Record(3)};
    EXPECT_EQ(merged, expected);
}

TEST(VehicleList, BuyingNeedsTheWholePriceAndAnExactBalanceIsEnough) {
    struct Case {
        int money;
        bool bought;
    };
    for (Case c : {Case{2499, false}, Case{2500, true}}) {
        Garage g(c.money);
        g.Show(1);  // City Hatchback, 2500
        g.list->BuyCarButton();
        EXPECT_EQ(g.list->carsUpgrades[1].byed, c.bought) << c.money;
        EXPECT_EQ(g.Money(), c.bought ? 0 : c.money);
        // The fixture was given no current car, yet the load must succeed. A refused purchase
        // leaves car 0 stored as current although car 1 is on show.
        CarsUpgrades current;
        ASSERT_TRUE(g.world.saveFile().Load(SaveKeys::CurrentCar, current));
        EXPECT_EQ(current.carID, c.bought ? 1 : 0);
        if (!c.bought) {
            EXPECT_EQ(g.ui->refusalText->text, "Not enough money");
        }
    }
}

// Going from level 3 to 4 costs the last price: 1000 - 900 = 100. The second call finds the top
// level and must leave both level and balance alone.
TEST(VehicleList, TheLastUpgradeStepCostsItsPriceAndAFurtherOneDoesNothing) {
    // Interceptor: four levels, costs 0, 100, 250, 500, 900.
    CarsUpgrades interceptor = Record(2, 0, true);
    interceptor.car_Index_MaxSpeed = 3;
    Garage g(1000, {interceptor}, &interceptor);
    // The upgrade call names a kind but no car, so it acts on the one shown. The stored current
    // car must therefore have opened the garage on index 2.
    ASSERT_EQ(g.list->selectedCarID, 2);
    g.list->UpGradeCarSettings(static_cast<int>(UpgradeKind::MaxSpeed));
    EXPECT_EQ(g.list->carsUpgrades[2].car_Index_MaxSpeed, 4);
    EXPECT_EQ(g.Money(), 100);
    EXPECT_EQ(g.ui->costTexts[2]->text, "MAX");
    g.list->UpGradeCarSettings(static_cast<int>(UpgradeKind::MaxSpeed));
    EXPECT_EQ(g.list->carsUpgrades[2].car_Index_MaxSpeed, 4);
    EXPECT_EQ(g.Money(), 100);
    CarsUpgrades current;
    ASSERT_TRUE(g.world.saveFile().Load(SaveKeys::CurrentCar, current));
    EXPECT_EQ(current.car_Index_MaxSpeed, 4);
}

// The price depends on the band: up to 30 costs 400, 31 to 70 costs 200, and 71 sells nothing
// although its label still reads 200$.
TEST(GarageUI, RepairPricesFollowTheCondition) {
    struct Case {
        int condition;
        int price;
        const char* text;
        bool usable;
    };
    for (Case c :
         {Case{5, 400, "REPAIR\n400$", true}, Case{30, 400, "REPAIR\n400$", true}, Case{31, 200, "REPAIR\n200$", true},
          Case{70, 200, "REPAIR\n200$", true}, Case{71, 0, "REPAIR\n200$", false}}) {
        CarsUpgrades car = Record(0);
        car.crashEngine = c.condition;
        Garage g(1000, {car}, &car);
        EXPECT_EQ(g.ui->repairCostTexts[0]->text, c.text) << c.condition;
        EXPECT_EQ(g.ui->repairButtons[0]->interactable, c.usable) << c.condition;
        // The handler is called directly, bypassing the button's interactable flag, so the 71 row
        // shows that the repair itself declines and charges nothing.
        g.ui->RepairEngineButton();
        EXPECT_EQ(g.Money(), 1000 - c.price) << c.condition;
        EXPECT_EQ(g.list->carsUpgrades[0].crashEngine, c.usable ? 100 : c.condition);
    }
}

// Condition 20 falls in the 400 band, so 399 is one short. Neither the live record nor the stored
// current car may change.
TEST(GarageUI, ARepairTheWalletCannotPayChangesNothing) {
    CarsUpgrades car = Record(0);
    car.crashBody = 20;
    Garage g(399, {car}, &car);
    g.ui->RepairBodyButton();
    EXPECT_EQ(g.Money(), 399);
    EXPECT_EQ(g.list->carsUpgrades[0].crashBody, 20);
    CarsUpgrades saved;
    ASSERT_TRUE(g.world.saveFile().Load(SaveKeys::CurrentCar, saved));
    EXPECT_EQ(saved.crashBody, 20);
}

// All three conditions must be at least 31. Each failing row has one part too low, so good values
// elsewhere cannot make up for it.
TEST(GarageUI, OnlyAVehicleWithEveryConditionAboveThirtyGoesOnPatrol) {
    struct Case {
        int engine;
        int suspension;
        int body;
        bool goes;
    };
    for (Case c :
         {Case{30, 100, 100, false}, Case{31, 31, 31, true}, Case{100, 30, 100, false}, Case{100, 100, 12, false}}) {
        CarsUpgrades car = Record(0);
        car.crashEngine = c.engine;
        car.crashSuspension = c.suspension;
        car.crashBody = c.body;
        Garage g(0, {car}, &car);
        g.ui->GoTo(static_cast<int>(GarageUI::MenuState::Play));
        g.world.RunSeconds(1.5);
        EXPECT_EQ(g.world.activeSceneName(), c.goes ? "GameScene" : "garage")
            << c.engine << " " << c.suspension << " " << c.body;
        // The ui pointer was found in the garage scene, so it is read only where that scene is
        // still the active one.
        if (!c.goes) {
            EXPECT_TRUE(g.ui->needToRepairCarPanel->activeSelf());
            EXPECT_EQ(g.ui->currentState, static_cast<int>(GarageUI::MenuState::Garage));
        }
    }
}

TEST(SceneFlow, StartPatrolOnAFreshStoreOpensTheGarageAndWithAChosenCarTheCity) {
    for (bool chosen : {false, true}) {
        TestWorld world;
        RegisterContent(world);
        // The record is not marked as owned: having a current car stored is what sends the player
        // straight to the city.
        if (chosen) world.saveFile().Save(SaveKeys::CurrentCar, Record(0));
        PlayerPrefs::SetInt(SaveKeys::FirstTime, 1);  // past the first visit's officer selection
        world.LoadScene("Menu");
        world.RunFrames(2);
        Button* play = nullptr;
        // The range-for keeps the vector returned by the lambda alive until the loop ends.
        for (Button* b : [&] {
                 std::vector<Button*> all;
                 world.FindObjectsOfType(all);
                 return all;
             }())
            if (b->gameObject()->name == "PlayButton") play = b;
        ASSERT_NE(play, nullptr);
        play->Click();
        world.RunSeconds(1.5);
        EXPECT_EQ(world.activeSceneName(), chosen ? "GameScene" : "garage");
    }
}
