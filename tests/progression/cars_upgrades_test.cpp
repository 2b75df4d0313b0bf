/*
 * Checks the vehicle catalogue, the saved upgrade record of a vehicle and the coin bonus worked
 * out from both. Catalogue data goes through the shipped loader or is spoiled in memory, and the
 * tests look at what was kept, what was refused and what was logged. Records are then followed
 * into a save file and back, and finally into StatManager, which combines the saved record with
 * the catalogue. Shipped ids equal list positions, and several checks lean on that. Tests that
 * count log lines build a TestWorld of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/data_files.h"
#include "core/save_keys.h"
#include "platform/storage/save_file.h"
#include "progression/cars_upgrades.h"
#include "progression/stat_manager.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {
// EXPECT is used because ASSERT needs a void function. After a failed load the caller still gets a
// catalogue, so check its size before indexing.
CarsScriptebleObject LoadShippedCatalogue() {
    CarsScriptebleObject catalogue;
    EXPECT_TRUE(LoadCarsCatalogue(LoadDataFile, catalogue));
    return catalogue;
}

// Returns a reference into the tree, so edits land in root itself. The list must exist and i must
// be inside it, since neither is checked.
Value& CarAt(Value& root, size_t i) { return root.Find("cars")->items()[i]; }

// The eight integers all differ, so two fields swapped in writing or reading show up as a
// mismatch.
CarsUpgrades MakeWornRecord() {
    CarsUpgrades c;
    c.car_Index_IncreaseCoins = 3;
    c.car_Index_Torque = 1;
    c.car_Index_MaxSpeed = 4;
    c.car_Index_HorsePower = 2;
    c.byed = true;
    c.crashEngine = 40;
    c.crashSuspension = 75;
    c.crashBody = 0;
    c.carID = 6;
    return c;
}
}  // namespace

TEST(CarsCatalogue, TheShippedCatalogueHoldsEightVehiclesWithThePremiumAndMotorcycleRules) {
    TestWorld world;
    const CarsScriptebleObject catalogue = LoadShippedCatalogue();
    ASSERT_EQ(catalogue.cars.size(), 8u);
    for (size_t i = 0; i < catalogue.cars.size(); ++i) {
        const auto& car = catalogue.cars[i];
        SCOPED_TRACE(car.car_Name);
        // The id must equal the position; the broken-vehicle test below finds the missing entry by
        // this rule.
        EXPECT_EQ(car.car_ID, static_cast<int>(i));
        const bool premium = car.car_ID >= 5;
        EXPECT_EQ(car.car_Purchasing, premium);
        EXPECT_EQ(car.car_For_Buy, !premium);
        EXPECT_EQ(car.isMotorcycle(), car.car_ID == 7);
        EXPECT_FALSE(car.car_Model.empty());
        EXPECT_FALSE(car.car_GameplayCar.empty());
        EXPECT_GE(car.countOfUpgrades, 1);
        EXPECT_LE(car.countOfUpgrades, CarsScriptebleObject::kMaxUpgrades);
        // One cost per level plus level 0, so four upgrades need five entries. ASSERT, because the
        // lines below index this table.
        ASSERT_EQ(car.car_UpGrade_Costs.size(), static_cast<size_t>(car.countOfUpgrades) + 1);
        EXPECT_EQ(car.car_UpGrade_Costs[0], 0);
        // Starts at 1 because each level is compared with the one before it: both cost and coin
        // value must rise strictly.
        for (size_t level = 1; level < car.car_UpGrade_Costs.size(); ++level) {
            EXPECT_GT(car.car_UpGrade_Costs[level], car.car_UpGrade_Costs[level - 1]);
            EXPECT_GT(car.car_CoinIncrease_Values[level], car.car_CoinIncrease_Values[level - 1]);
        }
        // A value of 1.0 means no bonus, so even level 0 may not reduce a reward.
        EXPECT_GE(car.car_CoinIncrease_Values[0], 1.0f);
    }
    EXPECT_EQ(world.log.Count(LogLevel::Error), 0);
}

TEST(CarsCatalogue, ABrokenVehicleIsSkippedWithOneLineAndTheRestLoads) {
    // The row is both the position to spoil and the id expected to vanish. A plain function
    // pointer is enough for spoil because the lambdas capture nothing.
    struct Case {
        const char* what;
        size_t row;
        void (*spoil)(Value&);
        const char* line;
    };
    // In the first case row 3 takes id 1, which row 1 already holds. The later entry is dropped
    // and the earlier one stays, leaving ids 0, 1, 2, 4, 5, 6 and 7. The expected line carries the
    // vehicle's name when there is one; with an empty name or a non-object entry only the position
    // is given.
    const Case cases[] = {
        {"car_ID used twice", 3, [](Value& r) { CarAt(r, 3).Set("car_ID", 1); },
         R"(vehicles.json: cars[3] ("Highway Cruiser"): field "car_ID": 1 is used twice)"},
        {"level table too short", 2, [](Value& r) { CarAt(r, 2).Set("car_Torque_Values", Value::MakeArray()); },
         R"(vehicles.json: cars[2] ("Interceptor"): field "car_Torque_Values": expected 5 entries, one per level, got 0)"},
        {"five upgrade levels", 0, [](Value& r) { CarAt(r, 0).Set("countOfUpgrades", 5); },
         R"(vehicles.json: cars[0] ("Patrol Sedan"): field "countOfUpgrades": must be between 0 and 4, got 5)"},
        {"negative cost", 4,
         [](Value& r) {
             // The only negative cost sits at index 1, so the logged line has to name that element
             // and not just the field.
             Value costs = Value::MakeArray();
             for (int c : {0, -1, 2, 3, 4}) costs.Append(c);
             CarAt(r, 4).Set("car_UpGrade_Costs", costs);
         },
         R"(vehicles.json: cars[4] ("Patrol SUV"): field "car_UpGrade_Costs[1]": must be at least 0, got -1)"},
        {"no name", 5, [](Value& r) { CarAt(r, 5).Set("car_Name", ""); },
         R"(vehicles.json: cars[5]: field "car_Name": must not be empty)"},
        {"price as text", 6, [](Value& r) { CarAt(r, 6).Set("car_Coast", "cheap"); },
         R"(vehicles.json: cars[6] ("Armoured Van"): field "car_Coast": expected a whole number, got a string)"},
        {"premium flag as number", 7, [](Value& r) { CarAt(r, 7).Set("car_Purchasing", 1); },
         R"(vehicles.json: cars[7] ("Police Motorcycle"): field "car_Purchasing": expected true or false, got a whole number)"},
        {"not an object", 1, [](Value& r) { CarAt(r, 1) = Value("Sedan"); },
         "vehicles.json: cars[1]: expected an object, got a string"},
    };
    Value shipped;
    ASSERT_TRUE(LoadDataFile(kVehicleCatalogueFile, shipped));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld world;
        // Each case spoils its own copy. If the damage reached the shared tree, later cases would
        // log more than one error.
        Value root = shipped;
        c.spoil(root);
        CarsScriptebleObject catalogue;
        std::string error;
        // One bad vehicle does not fail the read: it is reported in the log, while the return
        // value and error are for the catalogue as a whole.
        ASSERT_TRUE(ReadCarsCatalogue(root, catalogue, error));
        EXPECT_EQ(world.log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(world.log.Contains(c.line, LogLevel::Error)) << c.line;
        // Every other vehicle is read as shipped, in its order.
        ASSERT_EQ(catalogue.cars.size(), 7u);
        for (const auto& car : catalogue.cars) EXPECT_NE(car.car_ID, static_cast<int>(c.row));
        // Strictly rising ids prove both that the order was kept and that no id is left twice.
        for (size_t i = 1; i < catalogue.cars.size(); ++i)
            EXPECT_GT(catalogue.cars[i].car_ID, catalogue.cars[i - 1].car_ID);
    }
}

TEST(CarsCatalogue, ACatalogueWithNoReadableVehicleIsRefusedAndTheOldOneKept) {
    TestWorld world;
    CarsScriptebleObject catalogue;
    // An entry placed beforehand shows whether a refused read has touched its target.
    catalogue.cars.resize(1);
    catalogue.cars[0].car_Name = "Kept";
    Value root = Value::MakeObject();
    // The list has one entry, so it is not empty, but a number is not a vehicle. This reaches the
    // refusal for nothing readable rather than the one for an empty list.
    root.Set("cars", Value::MakeArray()).Append(Value(7));
    std::string error;
    EXPECT_FALSE(ReadCarsCatalogue(root, catalogue, error));
    EXPECT_EQ(error, "no vehicle could be read");
    ASSERT_EQ(catalogue.cars.size(), 1u);
    EXPECT_EQ(catalogue.cars[0].car_Name, "Kept");
    // Here the loader succeeds but its object has no "cars" at all. LoadCarsCatalogue has no error
    // parameter, so the reason must appear in the log, with the file name.
    CarsScriptebleObject untouched;
    EXPECT_FALSE(LoadCarsCatalogue(
        [](std::string_view, Value& out) {
            out = Value::MakeObject();
            return true;
        },
        untouched));
    EXPECT_TRUE(untouched.cars.empty());
    EXPECT_TRUE(world.log.Contains(
        "The vehicle catalogue vehicles.json is wrong: \"cars\" must be a list of at least one vehicle",
        LogLevel::Error));
}

TEST(CarsCatalogue, AnIdMatchesTheLastEntryCarryingItAndUnknownIdsMapToTheFirst) {
    CarsScriptebleObject catalogue;
    catalogue.cars.resize(4);
    // Gives the ids 10, 10, 22 and 23, so 10 has two candidates and the later one, index 1, must
    // win.
    for (int i = 0; i < 4; ++i) catalogue.cars[static_cast<size_t>(i)].car_ID = i < 2 ? 10 : 20 + i;
    EXPECT_EQ(catalogue.IndexOfCar(10), 1);
    EXPECT_EQ(catalogue.IndexOfCar(23), 3);
    // Index 0 is also the answer for an unknown id, so it does not prove that the id was found.
    EXPECT_EQ(catalogue.IndexOfCar(99), 0);
}

TEST(CarsUpgrades, DefaultRecordsFollowTheCatalogueOrder) {
    TestWorld world;
    const CarsScriptebleObject catalogue = LoadShippedCatalogue();
    const std::vector<CarsUpgrades> records = DefaultCarsUpgrades(catalogue);
    ASSERT_EQ(records.size(), catalogue.cars.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // Apart from the id, a record must equal a freshly built one, and record i belongs to
        // catalogue entry i.
        CarsUpgrades expected;
        expected.carID = catalogue.cars[i].car_ID;
        EXPECT_EQ(records[i], expected);
    }
    // The loop compares defaults with defaults and would miss a changed one, so two are pinned to
    // literal values.
    EXPECT_EQ(records[0].crashEngine, 100);
    EXPECT_FALSE(records[0].byed);
}

TEST(CarsUpgrades, IsWrittenAsNineNamedPropertiesInOrder) {
    const Value v = SaveCodec<CarsUpgrades>::Write(MakeWornRecord());
    std::vector<std::string> names;
    for (const auto& [name, value] : v.members()) names.push_back(name);
    // These names are the save format, odd spellings included. Reading goes by name and falls back
    // to defaults, so a renamed property would silently lose its stored value.
    EXPECT_EQ(names, (std::vector<std::string>{"car_Index_IncreaseCoins", "car_Index_Torque", "car_Index_MaxSpeed",
                                               "car_Index_HorsePower", "byed", "crashEngine", "crashSuspension",
                                               "crashBody", "carID"}));
    EXPECT_EQ(v["byed"].kind(), Value::Kind::Bool);
    EXPECT_EQ(v["crashEngine"].AsInt(), 40);
    EXPECT_EQ(v["carID"].AsInt(), 6);
}

TEST(CarsUpgrades, RoundTripsThroughTheSaveFileAsAnArrayAndAlone) {
    TempFolder dir;
    const std::string path = dir.File("save.json");
    std::vector<CarsUpgrades> records(3);
    for (int i = 0; i < 3; ++i) records[static_cast<size_t>(i)].carID = i;
    // Only the middle record is worn, so a shifted or reordered array cannot pass.
    records[1] = MakeWornRecord();
    {
        // The writer goes out of scope before the file is opened again, so the values must come
        // from disk and not from its memory.
        SaveFile save(path);
        ASSERT_TRUE(save.Save(SaveKeys::CarUpgrades, records));
        ASSERT_TRUE(save.Save(SaveKeys::CurrentCar, records[1]));
    }
    SaveFile reopened(path);
    std::vector<CarsUpgrades> loaded;
    CarsUpgrades current;
    ASSERT_TRUE(reopened.Load(SaveKeys::CarUpgrades, loaded));
    ASSERT_TRUE(reopened.Load(SaveKeys::CurrentCar, current));
    EXPECT_EQ(loaded, records);
    EXPECT_EQ(current, MakeWornRecord());
}

TEST(CarsUpgrades, ReadingTakesPropertiesByNameAndKeepsDefaultsForTheRest) {
    Value v = Value::MakeObject();
    v.Set("carID", 4);
    v.Set("paintColour", "blue");  // not ours: skipped
    v.Set("crashBody", 12);
    v.Set("car_Index_Torque", "three");  // wrong type: default kept
    v.Set("byed", true);
    v.Set("crashEngine", 1e12);           // not an int: default kept
    // The worn record has torque level 1 and engine 40. Both are unreadable in the input, so the
    // result must show the defaults, not these leftovers.
    CarsUpgrades out = MakeWornRecord();  // what the target held before does not leak in
    ASSERT_TRUE(SaveCodec<CarsUpgrades>::Read(v, out));
    CarsUpgrades expected;
    expected.carID = 4;
    expected.crashBody = 12;
    expected.byed = true;
    EXPECT_EQ(out, expected);

    CarsUpgrades kept = MakeWornRecord();
    // A value that is not an object is refused before anything is reset, so here the old contents
    // do survive.
    EXPECT_FALSE(SaveCodec<CarsUpgrades>::Read(Value(3), kept));
    EXPECT_EQ(kept, MakeWornRecord());
}

TEST(StatManager, TheCoinBonusIsTheDrivenVehiclesValueAtItsCoinLevel) {
    struct Case {
        const char* what;
        bool saved;
        int carID, level;
        float expected;
        int warnings;
    };
    // Id 42 is unknown and falls back to entry 0, whose value at level 2 is 1.2. Level 9 lies past
    // a table of at most five entries, which gives 1.0 and a warning. The last case also gives 1.0
    // but must stay silent, so only the warning count separates the two.
    const Case cases[] = {
        {"interceptor at level 3", true, 2, 3, 1.4f, 0},
        {"motorcycle at level 0", true, 7, 0, 1.25f, 0},
        {"unknown vehicle uses the first entry", true, 42, 2, 1.2f, 0},
        {"level beyond the table", true, 0, 9, 1.0f, 1},
        {"nothing saved: the first vehicle at level 0", false, 0, 0, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld world;
        const CarsScriptebleObject catalogue = LoadShippedCatalogue();
        CarsUpgrades record;
        record.carID = c.carID;
        record.car_Index_IncreaseCoins = c.level;
        if (c.saved) {
            // Saved before the manager is spawned, so the record is there whenever the manager
            // reads it.
            ASSERT_TRUE(world.saveFile().Save(SaveKeys::CurrentCar, record));
        }
        StatManager& s = world.Spawn<StatManager>([&](StatManager& m) { m.carsSO = &catalogue; });
        EXPECT_FLOAT_EQ(s.ReturnCarCoinIncrease(), c.expected);
        if (c.saved) {
            // The fallback affects only the lookup: for the unknown vehicle the manager still
            // holds id 42.
            EXPECT_EQ(s.currentCar, record);
        }
        EXPECT_EQ(world.log.Count(LogLevel::Warning), c.warnings);
    }
}

TEST(StatManager, WithoutACatalogueRewardsGetNoVehicleBonus) {
    TestWorld world;
    // No setup callback, so carsSO keeps its initial value. The result is the neutral 1.0, with
    // one warning.
    StatManager& s = world.Spawn<StatManager>();
    EXPECT_EQ(s.ReturnCarCoinIncrease(), 1.0f);
    EXPECT_EQ(world.log.Count(LogLevel::Warning), 1);
}

TEST(CarsUpgrades, EachUpgradeKindNamesItsOwnLevel) {
    const CarsUpgrades c = MakeWornRecord();
    EXPECT_EQ(c.Level(UpgradeKind::IncreaseCoins), 3);
    EXPECT_EQ(c.Level(UpgradeKind::Torque), 1);
    EXPECT_EQ(c.Level(UpgradeKind::MaxSpeed), 4);
    EXPECT_EQ(c.Level(UpgradeKind::HorsePower), 2);
    CarsUpgrades raised;
    // On a non-const record Level returns a reference, so the increment must reach the field
    // itself and leave its neighbours alone.
    ++raised.Level(UpgradeKind::MaxSpeed);
    EXPECT_EQ(raised.car_Index_MaxSpeed, 1);
    EXPECT_EQ(raised.car_Index_Torque, 0);
}
